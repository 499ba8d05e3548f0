#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The earlier game's command-line arguments: "-mission NAME", "-dedicated",
// "-windowed" and the rest. Reading them never fails; every problem becomes a
// line the boot logs.
namespace kr::shell {

struct LegacyArgs {
    // One per -prefs value, in argument order.
    std::vector<std::string> prefs_files;
    // (settings key, value text) of the display arguments, in argument order.
    std::vector<std::pair<std::string, std::string>> setting_overrides;
    // In the order they arose.
    std::vector<std::string> errors;
    // Exactly as typed.
    std::vector<std::string> unknown_args;
    // The last value of each single-valued option.
    std::optional<std::string> mission;
    std::optional<std::string> game;
    std::optional<std::string> connect;
    std::optional<std::int32_t> log_mode;
    bool help = false;
    bool dedicated = false;
};

// Options are matched with ASCII case ignored; an option's value is the next
// argument as typed, even one that begins with a minus sign.
LegacyArgs legacy_command_line(std::span<const std::string> args);

// The eleven lines -help shows after "{product} command line options:\n",
// each ending in a line feed.
std::string_view legacy_help_table();

}  // namespace kr::shell
