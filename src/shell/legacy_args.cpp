/*
 * Walks the arguments once from left to right, comparing each in lower case with a chain of option
 * names and collecting the outcome in one LegacyArgs. Two lambdas share that result and the index
 * i: take_value steps over an option and its value, override_setting records a settings pair and
 * steps over one argument. Every branch has to move i forward, since nothing else ends the loop.
 * Problems become text in errors, and reading goes on with the next argument.
 */
#include "shell/legacy_args.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/ascii.h"

namespace kr::shell {

namespace {

// The log mode's number: leading C white space, an optional sign, the digits
// up to the first other byte; 0 without digits. A number beyond 32 bits
// stops at the nearest end of the range instead of wrapping into a mode of
// the other sign.
std::int32_t leading_decimal(std::string_view text) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The sum kMax + 1 is formed in 64 bits, and the clamp comes before the cast, so the narrowing
    // cannot change the number.
    return static_cast<std::int32_t>(
        std::clamp(leading_integer(text, kMax + 1).value_or(0), kMin, kMax));
}

// -log N keeps 0 as it is and moves every other mode up by four.
std::int32_t log_mode_of(std::string_view text) {
    const std::int32_t n = leading_decimal(text);
    // Text without digits ends here too: -log abc gives 0, while -log 2 gives 6 and -log -3 gives
    // 1.
    if (n == 0) {
        return 0;
    }
    // Adding 4 to anything above 2147483643 would overflow a signed integer, which is undefined,
    // so such modes all become the maximum.
    if (n > std::numeric_limits<std::int32_t>::max() - 4) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return n + 4;
}

// The whole value has to match: "Tb" passes, "tbx" does not.
bool is_game_mode_letter(std::string_view mode) {
    for (const std::string_view m : {"b", "tb", "s", "ts"}) {
        if (equals_ignore_ascii_case(mode, m)) {
            return true;
        }
    }
    return false;
}

constexpr std::string_view kMissingPrefix = "Error: Missing Command Line argument. Usage: ";

}  // namespace

LegacyArgs legacy_command_line(std::span<const std::string> args) {
    LegacyArgs out;
    std::size_t i = 0;
    // The value of the option at i, consuming it; none (with the usage error)
    // when the option is the last argument.
    const auto take_value = [&](std::string_view usage) -> std::optional<std::string> {
        // The index moves on even without a value; otherwise the loop would meet the same option
        // again and never end.
        if (i + 1 >= args.size()) {
            out.errors.push_back(std::string(kMissingPrefix) + std::string(usage));
            ++i;
            return std::nullopt;
        }
        // A copy, because the arguments are read-only and callers move the value into the result.
        // Stepping by two keeps the value from being read as an option: "-mission -dedicated" sets
        // the mission to "-dedicated" and leaves dedicated false.
        std::string value = args[i + 1];
        i += 2;
        return value;
    };
    const auto override_setting = [&](std::string_view key, std::string_view value) {
        // Pairs are appended without looking for an earlier one of the same key, so "-windowed
        // -fullscreen" leaves both "0" and "1", in that order.
        out.setting_overrides.emplace_back(std::string(key), std::string(value));
        ++i;
    };
    while (i < args.size()) {
        const std::string& arg = args[i];
        const std::string word = to_ascii_lower(arg);
        if (word == "-log") {
            // A missing value leaves an earlier one in place: "-log 1 -log" keeps mode 5 and adds
            // one error.
            if (auto value = take_value("-log <Mode: 0,1,2>")) {
                out.log_mode = log_mode_of(*value);
            }
        } else if (word == "-help") {
            out.help = true;
            ++i;
        } else if (word == "-test" || word == "-console") {
            // Accepted without effect; the branch keeps these two out of unknown_args.
            ++i;
        } else if (word == "-game") {
            if (auto value = take_value("-game <B, TB, S or TS>")) {
                // A value outside the four modes adds an error but is still stored below, so game
                // can hold other text. The check has to come before the move, which gives the
                // value away.
                if (!is_game_mode_letter(*value)) {
                    out.errors.emplace_back(
                        "Error:  -game argument must be B, TB, S, or TS (for Battlemode, Team "
                        "Battlemode, Scrum, or Team Scrum).");
                }
                out.game = std::move(*value);
            }
        } else if (word == "-prefs") {
            if (auto value = take_value("-prefs <path/settings.ron>")) {
                out.prefs_files.push_back(std::move(*value));
            }
        } else if (word == "-opengl") {
            override_setting("video.display_device", "OpenGL");
        } else if (word == "-voodoo2") {
            override_setting("video.display_device", "Voodoo2");
        } else if (word == "-autovideo") {
            override_setting("video.display_device", "");
        } else if (word == "-nosound") {
            out.errors.emplace_back("no support yet");
            ++i;
        } else if (word == "-mission") {
            if (auto value = take_value("-mission <mission_name>")) {
                out.mission = std::move(*value);
            }
        } else if (word == "-connect") {
            if (auto value = take_value("-connect <ip_address>")) {
                out.connect = std::move(*value);
            }
        } else if (word == "-windowed") {
            override_setting("video.full_screen", "0");
        } else if (word == "-fullscreen") {
            override_setting("video.full_screen", "1");
        } else if (word == "-dedicated") {
            out.dedicated = true;
            ++i;
        } else if (word == "-monitorone") {
            override_setting("video.monitor_num", "1");
        } else if (word == "-monitortwo") {
            override_setting("video.monitor_num", "2");
        } else if (word == "-automonitor") {
            override_setting("video.monitor_num", "0");
        } else {
            // Only the argument itself is consumed, so for an unknown option with a value, such as
            // "-foo bar", both words end up here.
            out.unknown_args.push_back(arg);
            ++i;
        }
    }
    return out;
}

std::string_view legacy_help_table() {
    // The adjacent literals join into one string with static storage, so the returned view stays
    // valid for the whole run.
    return "  -log <logmode>         Logging behavior\n"
           "  -help                  Display this help message\n"
           "  -fullscreen            Starts game in full screen mode\n"
           "  -windowed              Starts game in windowed mode\n"
           "  -prefs <file>          Apply a settings file (settings.ron form, or an old prefs "
           "file)\n"
           "  -connect <address>     Connects to a game at <address>\n"
           "  -dedicated             Launch dedicated server\n"
           "  -mission <mission>     Load the mission (optionally, supply one of\n"
           "                         GREEN, BLUE, or RED to cycle between mission sets)\n"
           "  -game                  Use specified rule set.  Values: B=Battlemode,\n"
           "                         TB=Team Battlemode, S=Scrum, or TS=Team Scrum)\n";
}

}  // namespace kr::shell
