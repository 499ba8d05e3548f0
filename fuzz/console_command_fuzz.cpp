// Arbitrary text as a console line: parsing may not crash, a blank line is
// no command, the keys of set and get pass the key check unchanged, and every
// refusal has a message. The line then runs on a host without a game, which
// must not crash either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/console/console_commands.h"
#include "engine/console/console_input.h"
#include "engine/host/host.h"
#include "fuzz_require.h"
#include "ron/reader.h"

namespace {

using kr::fuzz::require;
namespace console = kr::engine::console;

bool key_checks_as_itself(const std::string& key) {
    const kr::Result<std::string> checked = kr::engine::check_setting_key(key);
    return checked.ok() && checked.value() == key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto command = kr::engine::parse_console_line(line);
    require(command.has_value() == !kr::ron::trim_white_space(line).empty());
    if (!command) {
        return 0;
    }
    if (const auto* set = std::get_if<console::Set>(&*command)) {
        require(key_checks_as_itself(set->key));
    } else if (const auto* get = std::get_if<console::Get>(&*command)) {
        require(key_checks_as_itself(get->key));
    } else if (const auto* invalid = std::get_if<console::Invalid>(&*command)) {
        require(!invalid->message.empty());
    } else if (const auto* kick = std::get_if<console::Kick>(&*command)) {
        require(!kick->player.empty());
    } else if (const auto* ban = std::get_if<console::Ban>(&*command)) {
        require(!ban->player.empty());
    }

    static kr::engine::HostContext* host = [] {
        auto* h = new kr::engine::HostContext();
        h->console.log.echo = false;
        return h;
    }();
    // Keep the host small whatever ran before.
    host->user.vars.entries.clear();
    host->console.log.lines.clear();
    (void)kr::engine::run_console_command(*host, line);
    return 0;
}
