#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// The program's command line: one record of everything it asks for, read
// once by the process entry and handed whole to the engine thread.
namespace kr::engine {

struct LaunchOptions {
    std::filesystem::path assets;
    std::filesystem::path data_dir;
    // For the boot script, in the earlier game's own form ("-mission", ...).
    std::vector<std::string> game_args;
    bool sound = true;
    bool console_echo = true;
    bool windowed = false;
    std::optional<std::filesystem::path> import_dir;
    std::optional<std::string> mission;
    // As written: HOST[:PORT] entries separated by commas.
    std::optional<std::string> master_servers;
    std::optional<std::uint16_t> port;
    bool assets_given = false;
    bool debug = false;
    bool dedicated = false;
    bool net_stats = false;
    bool master = false;
    bool port_mapping = false;
};

inline constexpr std::string_view kUsageLine =
    "usage: korvel [--assets DIR] [--import VARNATH_DIR] [--data DIR] [--windowed] [--no-sound] "
    "[--quiet] [--mission MISSION] [--debug] [--dedicated [--port N]] [--connect HOST[:PORT]] "
    "[--net-stats] [--master-server HOST[:PORT][,...]] [--port-mapping] [--master [--port N]] "
    "[game args] [-- game args]";
inline constexpr std::string_view kDeveloperOptionsLine =
    "(game args: the earlier game's options, such as -prefs FILE; developer switches: the "
    "environment variables KR_LOAD_STATS, KR_GPU_TIMING and KR_TEST_INPUT)";

// What "-h" and "--help" print: the usage line, a line feed and the
// developer-options line.
std::string usage_text();

// How parsing ended when it did not give options: a help request (exit 0)
// or a command-line error (exit 2), with the text to show.
struct CommandLineStop {
    bool help = false;
    std::string text;
};

// The defaults before the command line: the asset root (which honours
// KR_ASSETS, whose non-empty presence also marks the assets as given) and
// the per-user data directory.
LaunchOptions default_launch_options();

// Reads the arguments after the program path over `defaults`. An option's
// value is the next argument unless that begins with "--": then the value is
// missing, and the stop's text is the option's error and the usage. A dedicated
// run then gets "-dedicated" and its mission as "-mission" MISSION at the
// end of its game arguments, and no sound.
Result<LaunchOptions, CommandLineStop> parse_launch_options(std::span<const std::string> args,
                                                            LaunchOptions defaults);

// Whether the command line asks for a server role: any argument that is
// exactly "--dedicated" or "--master", wherever it stands.
bool server_mode(std::span<const std::string> args);

}  // namespace kr::engine
