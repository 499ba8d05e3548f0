/*
 * Checks how the earlier game's command line is turned into a LegacyArgs. legacy_command_line
 * walks the arguments in order and sorts them into flags, single values, lists, setting overrides,
 * error messages and unknown arguments; a problem adds a message and does not stop the walk.
 * Option names match in any case, while values stay as typed. The help table is checked
 * separately, down to its size and columns.
 */
#include "shell/legacy_args.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

using Overrides = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;

// The braced lists in the tests are temporaries that are gone when the result is examined, so a
// LegacyArgs must own its strings and not point into the arguments.
LegacyArgs parse(const Texts& args) {
    return legacy_command_line(args);
}

// The number is read as far as it goes after leading white space and a sign: "+3x" gives 3 and
// then 7, "none" gives 0. Any value but 0 gets 4 added, so -1 becomes 3. Both steps stop at the
// 32-bit limits: 2147483644 + 4 would be one too many and stays at 2147483647, while the lowest
// value ends at -2147483648 + 4.
TEST(LegacyArgs, LogModeKeepsZeroAndMovesOtherModesUpByFour) {
    struct Case {
        Texts args;
        std::optional<std::int32_t> mode;
    };
    const Case kCases[] = {
        {{"-log", "1"}, 5},
        {{"-LOG", "1"}, 5},
        {{"-Log", "2"}, 6},
        {{"-log", "0"}, 0},
        {{"-log", "none"}, 0},
        {{"-log", " \t\n+3x"}, 7},
        {{"-log", "-1"}, 3},
        {{"-log", "-0"}, 0},
        {{"-log", "1", "-log", "2"}, 6},
        // Far beyond 32 bits: the nearest end of the range, not a wrapped mode.
        {{"-log", "99999999999999999999"}, 2147483647},
        {{"-log", "2147483644"}, 2147483647},
        {{"-log", "-99999999999999999999"}, -2147483644},
        {{"-log"}, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(parse(c.args).log_mode, c.mode);
    }
}

TEST(LegacyArgs, OptionWithoutValueAddsItsUsageError) {
    struct Case {
        const char* option;
        const char* error;
    };
    const Case kCases[] = {
        {"-log", "Error: Missing Command Line argument. Usage: -log <Mode: 0,1,2>"},
        {"-game", "Error: Missing Command Line argument. Usage: -game <B, TB, S or TS>"},
        {"-prefs", "Error: Missing Command Line argument. Usage: -prefs <path/settings.ron>"},
        {"-mission", "Error: Missing Command Line argument. Usage: -mission <mission_name>"},
        {"-CONNECT", "Error: Missing Command Line argument. Usage: -connect <ip_address>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.option);
        // The option comes last, so no value can follow it. The flag in front of it must still
        // count, and the option itself is reported as an error, not as unknown.
        const LegacyArgs args = parse({"-dedicated", c.option});
        EXPECT_EQ(args.errors, Texts{c.error});
        EXPECT_TRUE(args.dedicated);
        EXPECT_FALSE(args.mission || args.game || args.connect || args.log_mode);
        EXPECT_TRUE(args.prefs_files.empty());
        EXPECT_TRUE(args.unknown_args.empty());
    }
}

TEST(LegacyArgs, GameModeOutsideTheFourIsReportedAndKept) {
    constexpr const char* kMustBe =
        "Error:  -game argument must be B, TB, S, or TS (for Battlemode, Team Battlemode, "
        "Scrum, or Team Scrum).";
    struct Case {
        const char* mode;
        bool accepted;
    };
    // An empty string is still a value, so it gets the message about the four modes and not the
    // usage error. Neither part of a mode nor its full name is accepted.
    const Case kCases[] = {{"ts", true}, {"Tb", true},  {"s", true}, {"B", true},
                           {"T", false}, {"bs", false}, {"", false}, {"Scrum", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        const LegacyArgs args = parse({"-game", c.mode});
        // The refused mode is stored too, so game being set does not show that it is valid; errors
        // has to be looked at as well.
        EXPECT_EQ(args.game, std::optional<std::string>(c.mode));
        EXPECT_EQ(args.errors, c.accepted ? Texts{} : Texts{kMustBe});
    }
}

TEST(LegacyArgs, ValueIsTheNextArgumentAsTyped) {
    // The option name is matched without case, the value never lower-cased,
    // and a value that looks like an option is a value all the same.
    const LegacyArgs args =
        parse({"-MISSION", "-dedicated", "-Connect", "Host.Example:28001", "-mission", "Kr1_5",
               "-prefs", "A.cs", "-PREFS", "b/Settings.ron"});
    // A repeated -mission replaces the earlier value, whereas each -prefs below adds a file to the
    // list in the order given.
    EXPECT_EQ(args.mission, "Kr1_5");
    EXPECT_EQ(args.connect, "Host.Example:28001");
    // This -dedicated was used up as the value of -MISSION, so it must not set the flag as well.
    EXPECT_FALSE(args.dedicated);
    EXPECT_EQ(args.prefs_files, (Texts{"A.cs", "b/Settings.ron"}));
    EXPECT_TRUE(args.errors.empty());
    EXPECT_TRUE(args.unknown_args.empty());
}

TEST(LegacyArgs, DisplayArgumentsBecomeOverridesInOrder) {
    const LegacyArgs args = parse({"-windowed", "-OpenGL", "-fullscreen", "-voodoo2", "-autovideo",
                                   "-monitortwo", "-MonitorOne", "-automonitor"});
    // Nothing is merged: both full_screen entries stay, and applying them in order lets the later
    // argument win. Device names come out in a fixed spelling, "Voodoo2" for -voodoo2, and
    // -autovideo clears the device with an empty value.
    EXPECT_EQ(args.setting_overrides, (Overrides{{"video.full_screen", "0"},
                                                 {"video.display_device", "OpenGL"},
                                                 {"video.full_screen", "1"},
                                                 {"video.display_device", "Voodoo2"},
                                                 {"video.display_device", ""},
                                                 {"video.monitor_num", "2"},
                                                 {"video.monitor_num", "1"},
                                                 {"video.monitor_num", "0"}}));
    EXPECT_TRUE(args.errors.empty());
}

TEST(LegacyArgs, FlagsAcceptedArgumentsAndUnknownOnes) {
    const LegacyArgs args = parse({"-test", "-nosound", "/help", "-Console", "--help", "-HELP",
                                   "-Dedicated", "Stray", "-nosound"});
    // Of the three spellings only -HELP sets this; /help and --help land among the unknown
    // arguments, which keep their case and order.
    EXPECT_TRUE(args.help);
    EXPECT_TRUE(args.dedicated);
    EXPECT_EQ(args.errors, (Texts{"no support yet", "no support yet"}));
    EXPECT_EQ(args.unknown_args, (Texts{"/help", "--help", "Stray"}));
    EXPECT_TRUE(args.setting_overrides.empty());
}

TEST(LegacyArgs, NothingGivenIsAllEmpty) {
    const LegacyArgs args = parse({});
    EXPECT_FALSE(args.help || args.dedicated);
    // log_mode is unset here and not 0, which is what an explicit "-log 0" gives.
    EXPECT_FALSE(args.mission || args.game || args.connect || args.log_mode);
    EXPECT_TRUE(args.errors.empty() && args.unknown_args.empty() && args.prefs_files.empty() &&
                args.setting_overrides.empty());
}

TEST(LegacyArgs, HelpTableIsElevenAlignedLines) {
    const std::string_view table = legacy_help_table();
    EXPECT_EQ(table.size(), 688u);
    // The loop below relies on this. Without a final newline find() would return npos, end + 1
    // would wrap to 0 and the walk would start over for ever.
    ASSERT_EQ(table.back(), '\n');
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = table.find('\n', start);
        const std::string_view line = table.substr(start, end - start);
        SCOPED_TRACE(std::string(line));
        // Every description starts in the 26th column.
        ASSERT_GT(line.size(), 25u);
        EXPECT_EQ(line[24], ' ');
        EXPECT_NE(line[25], ' ');
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 11u);
    EXPECT_TRUE(table.starts_with("  -log <logmode>         Logging behavior\n"));
    // The last line carries on a description, so it has no option of its own and is padded with 25
    // spaces to keep the column.
    EXPECT_TRUE(
        table.ends_with("                         TB=Team Battlemode, S=Scrum, or TS=Team "
                        "Scrum)\n"));
}

}  // namespace
}  // namespace kr::shell
