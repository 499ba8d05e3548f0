#include "engine/launch_options.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "assets/layout.h"
#include "platform/ip_text.h"
#include "platform/user_dir.h"

namespace kr::engine {

namespace {

// A valid number past the 16 bits of a port is taken as the highest port.
std::optional<std::uint16_t> parse_port_option(std::string_view text) {
    const std::optional<std::uint64_t> value =
        platform::parse_unsigned_decimal(text, std::numeric_limits<std::uint64_t>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(*value, 0xFFFF));
}

Err<CommandLineStop> stop(std::string text) {
    return err(CommandLineStop{false, std::move(text)});
}

// An option without a value sets its field.
struct FlagOption {
    std::string_view name;
    bool LaunchOptions::*field;
    bool value;
};

constexpr FlagOption kFlags[] = {
    {"--windowed", &LaunchOptions::windowed, true},
    {"--no-sound", &LaunchOptions::sound, false},
    {"--quiet", &LaunchOptions::console_echo, false},
    {"--debug", &LaunchOptions::debug, true},
    {"--dedicated", &LaunchOptions::dedicated, true},
    {"--net-stats", &LaunchOptions::net_stats, true},
    {"--port-mapping", &LaunchOptions::port_mapping, true},
    {"--master", &LaunchOptions::master, true},
};

// An option with a value: false from `apply` refuses the value, and `error`
// is the text for a refused or missing one.
struct ValueOption {
    std::string_view name;
    std::string_view error;
    bool (*apply)(LaunchOptions& options, const std::string& value);
};

constexpr ValueOption kValueOptions[] = {
    {"--assets", "--assets needs a directory",
     [](LaunchOptions& o, const std::string& v) {
         o.assets = assets::text_to_path(v);
         o.assets_given = true;
         return true;
     }},
    {"--import", "--import needs the Varnath folder",
     [](LaunchOptions& o, const std::string& v) {
         o.import_dir = assets::text_to_path(v);
         return true;
     }},
    {"--data", "--data needs a directory",
     [](LaunchOptions& o, const std::string& v) {
         o.data_dir = assets::text_to_path(v);
         return true;
     }},
    {"--mission", "--mission needs a mission (kr1_1)",
     [](LaunchOptions& o, const std::string& v) {
         o.mission = v;
         return true;
     }},
    {"--port", "--port needs a number",
     [](LaunchOptions& o, const std::string& v) {
         const std::optional<std::uint16_t> port = parse_port_option(v);
         if (port) {
             o.port = port;
         }
         return port.has_value();
     }},
    {"--connect", "--connect needs HOST[:PORT]",
     [](LaunchOptions& o, const std::string& v) {
         o.game_args.push_back("-connect");
         o.game_args.push_back(v);
         return true;
     }},
    {"--master-server", "--master-server needs HOST[:PORT][,HOST[:PORT]...]",
     [](LaunchOptions& o, const std::string& v) {
         o.master_servers = v;
         return true;
     }},
};

// Two roles on one command line, or a mission for the master server: only
// one of them would run, and the operator would not learn which was left
// out.
std::optional<std::string> role_conflict(const LaunchOptions& options) {
    std::vector<std::string_view> roles;
    if (options.master) {
        roles.push_back("--master");
    }
    if (options.dedicated) {
        roles.push_back("--dedicated");
    }
    if (options.import_dir) {
        roles.push_back("--import");
    }
    if (roles.size() >= 2) {
        return std::string(roles[0]) + " and " + std::string(roles[1]) +
               " are two roles: give one of them";
    }
    if (options.master && options.mission) {
        return std::string("--mission is for a game server: --master runs no mission");
    }
    return std::nullopt;
}

}  // namespace

std::string usage_text() {
    return std::string(kUsageLine) + "\n" + std::string(kDeveloperOptionsLine);
}

LaunchOptions default_launch_options() {
    LaunchOptions options;
    options.assets = assets::find_asset_root();
    options.data_dir = platform::user_data_dir();
    const std::optional<std::string> env_assets = platform::process_env("KR_ASSETS");
    options.assets_given = env_assets && !env_assets->empty();
    return options;
}

Result<LaunchOptions, CommandLineStop> parse_launch_options(std::span<const std::string> args,
                                                            LaunchOptions defaults) {
    LaunchOptions options = std::move(defaults);
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const FlagOption& f) { return f.name == arg; });
        if (flag != std::end(kFlags)) {
            options.*flag->field = flag->value;
            continue;
        }
        const auto valued = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                         [&](const ValueOption& v) { return v.name == arg; });
        if (valued != std::end(kValueOptions)) {
            // A value left out or one the option cannot take stops the run
            // with the usage, which shows what the option wants. An option
            // in the value's place means the value was left out: taken as
            // the value, it would run with the wrong settings (and its own
            // value would turn into a game argument). A directory whose name
            // begins with "--" is given as "./--name".
            if (at + 1 >= args.size() || args[at + 1].starts_with("--") ||
                !valued->apply(options, args[at + 1])) {
                return stop(std::string(valued->error) + "\n" + usage_text());
            }
            ++at;
        } else if (arg == "-h" || arg == "--help") {
            return err(CommandLineStop{true, usage_text()});
        } else if (arg == "--") {
            options.game_args.insert(options.game_args.end(), args.begin() + at + 1, args.end());
            break;
        } else if (arg.starts_with("--")) {
            return stop("unknown option " + arg + "\n" + usage_text());
        } else {
            options.game_args.push_back(arg);
        }
    }
    if (std::optional<std::string> conflict = role_conflict(options)) {
        return stop(*conflict + "\n" + usage_text());
    }
    if (options.dedicated) {
        options.game_args.push_back("-dedicated");
        if (options.mission) {
            options.game_args.push_back("-mission");
            options.game_args.push_back(*std::exchange(options.mission, std::nullopt));
        }
        options.sound = false;
    }
    return options;
}

bool server_mode(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg == "--dedicated" || arg == "--master";
    });
}

}  // namespace kr::engine
