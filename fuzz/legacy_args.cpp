// Arbitrary bytes as a command line, the arguments cut at every NUL byte:
// reading may not crash, each argument is used at most once (as an option, a
// value or an unknown argument), and the unknown arguments are input
// arguments as typed, in their order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "nul_split.h"
#include "shell/legacy_args.h"

using kr::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> args = kr::fuzz::split_at_nul(text);
    const kr::shell::LegacyArgs parsed = kr::shell::legacy_command_line(args);

    const std::size_t used = parsed.prefs_files.size() + parsed.setting_overrides.size() +
                             parsed.errors.size() + parsed.unknown_args.size();
    require(used <= args.size());
    std::size_t next = 0;
    for (const std::string& unknown : parsed.unknown_args) {
        while (next < args.size() && args[next] != unknown) {
            ++next;
        }
        require(next < args.size());
        ++next;
    }
    for (const auto* value : {&parsed.mission, &parsed.game, &parsed.connect}) {
        require(!*value || std::find(args.begin(), args.end(), **value) != args.end());
    }
    return 0;
}
