// Arbitrary bytes as the program's command line, the arguments cut at every
// NUL byte: reading may not crash; a stop is help exactly when help was
// asked for and an error otherwise, with one line of text; options that come
// back carry only what the arguments gave, and a dedicated run ends its game
// arguments with its role and mission and plays no sound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/launch_options.h"
#include "fuzz_require.h"
#include "nul_split.h"

using kr::fuzz::require;

namespace {

constexpr std::string_view kUnknown = "unknown option ";

bool has(const std::vector<std::string>& args, std::string_view text) {
    return std::find(args.begin(), args.end(), text) != args.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> args = kr::fuzz::split_at_nul(text);
    kr::engine::LaunchOptions defaults;
    defaults.assets = "/defaults/assets";
    defaults.data_dir = "/defaults/data";
    const auto parsed = kr::engine::parse_launch_options(args, defaults);
    require(kr::engine::server_mode(args) == (has(args, "--dedicated") || has(args, "--master")));
    if (!parsed.ok()) {
        const kr::engine::CommandLineStop& stop = parsed.error();
        require(!stop.text.empty());
        if (stop.help) {
            require(has(args, "-h") || has(args, "--help"));
            require(stop.text == kr::engine::usage_text());
        } else if (stop.text.starts_with(kUnknown)) {
            // The unknown argument as typed, then the usage.
            const std::string tail = "\n" + kr::engine::usage_text();
            require(stop.text.size() > kUnknown.size() + tail.size() && stop.text.ends_with(tail));
            require(has(args, stop.text.substr(kUnknown.size(),
                                               stop.text.size() - kUnknown.size() - tail.size())));
        } else {
            // One line; a value missing before the next option comes with
            // the usage after it.
            std::string_view line = stop.text;
            const std::string tail = "\n" + kr::engine::usage_text();
            if (line.ends_with(tail)) {
                line.remove_suffix(tail.size());
            }
            require(!line.empty() && line.find_first_of("\r\n") == std::string_view::npos);
        }
        return 0;
    }
    const kr::engine::LaunchOptions& options = *parsed;
    require(options.assets == defaults.assets || has(args, "--assets"));
    require(options.data_dir == defaults.data_dir || has(args, "--data"));
    require(!options.import_dir || has(args, "--import"));
    require(!options.port || has(args, "--port"));
    require(!options.master_servers || has(args, "--master-server"));
    require(options.game_args.size() <= args.size() + 2);
    if (options.dedicated) {
        // The mission has moved into the game arguments.
        require(!options.sound && !options.mission);
        const auto& game = options.game_args;
        const bool with_mission = game.size() >= 3 && game[game.size() - 3] == "-dedicated" &&
                                  game[game.size() - 2] == "-mission" && has(args, game.back());
        require(with_mission || (!game.empty() && game.back() == "-dedicated"));
    } else {
        require(!options.mission || has(args, *options.mission));
    }
    return 0;
}
