// Arbitrary bytes as the earlier game's start-up and key-bound console
// functions on a fresh host of the development asset set: up to the first
// 0xFF byte the game arguments (cut at NUL bytes) that the boot script reads,
// then records of an action byte, a length byte and the action's value text,
// each carried out as the input routing would. Nothing may crash; the boot
// fails exactly when help was asked for; the settings store stays one the
// settings code can trust; and a screenshot path stays in the screenshots
// folder whatever the values say.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/console/boot_script.h"
#include "engine/console/legacy_commands.h"
#include "gameplay/key_binds.h"
#include "host_harness.h"
#include "nul_split.h"
#include "platform/ascii.h"
#include "vars_checks.h"

namespace {

using kr::fuzz::require;

// The number of BindAction variants, Unknown the last.
constexpr std::uint8_t kBindActions = 43;

bool asks_for_help(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return kr::equals_ignore_ascii_case(arg, "-help");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto cut = std::find(input.begin(), input.end(), std::uint8_t{0xFF});
    const std::string arg_text(input.begin(), cut);

    kr::fuzz::FuzzHost fuzz_host(kr::fuzz::harness_network(), true);
    kr::engine::HostContext& host = fuzz_host.host;
    host.console.game_args = kr::fuzz::split_at_nul(arg_text);
    const bool booted = kr::engine::legacy_boot_script(host);
    require(booted || asks_for_help(host.console.game_args));
    kr::fuzz::require_trusted_store(host.user.vars);

    std::span<const std::uint8_t> rest(cut == input.end() ? input.end() : cut + 1, input.end());
    while (!rest.empty()) {
        const auto action = static_cast<kr::gameplay::BindAction>(rest[0] % kBindActions);
        const std::size_t length =
            rest.size() > 1 ? std::min<std::size_t>(rest[1], rest.size() - 2) : 0;
        const std::size_t start = std::min<std::size_t>(2, rest.size());
        const std::string value(rest.begin() + start, rest.begin() + start + length);
        rest = rest.subspan(start + length);
        kr::engine::legacy_console_command(host, action, value);
        if (host.console.key_functions.pending_screenshot) {
            require(host.console.key_functions.pending_screenshot->starts_with(
                        "screenshots/screenshot_") &&
                    host.console.key_functions.pending_screenshot->find("..") == std::string::npos);
        }
        require(host.legacy.dialogs.size() <= 64);
    }
    kr::fuzz::require_trusted_store(host.user.vars);
    // Whatever the console functions queued runs in the next tick. The boot's
    // own lines are the earlier game's, some of them several lines long.
    fuzz_host.lines_checked = host.console.log.lines.size();
    fuzz_host.tick();
    return 0;
}
