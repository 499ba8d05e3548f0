/*
 * Feeds argument lists to parse_launch_options and compares what comes back: either filled
 * LaunchOptions or a CommandLineStop with its help flag and full text. The cases go through the
 * local parse, which supplies fixed folders, so a result depends on the arguments alone. A refusal
 * is checked as a whole text, the error line followed by the usage, which ties these tests to the
 * exact wording. The last two tests leave the parser: one reads the defaults taken from the
 * environment, the other the quick look for a server role in the raw arguments.
 */
#include "engine/launch_options.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace kr::engine {
namespace {

using Texts = std::vector<std::string>;

// Fixed defaults, so that no case depends on the machine's folders.
LaunchOptions defaults() {
    // No case passes these two folder names itself, so finding one in a result shows that the
    // option was not given.
    LaunchOptions options;
    options.assets = "default-assets";
    options.data_dir = "default-data";
    return options;
}

Result<LaunchOptions, CommandLineStop> parse(const Texts& args) {
    return parse_launch_options(args, defaults());
}

// This has no newline at its end. Help gives exactly this text, and the other stops put their
// error line and a newline in front of it.
const std::string kUsage =
    "usage: korvel [--assets DIR] [--import VARNATH_DIR] [--data DIR] [--windowed] [--no-sound] "
    "[--quiet] [--mission MISSION] [--debug] [--dedicated [--port N]] [--connect HOST[:PORT]] "
    "[--net-stats] [--master-server HOST[:PORT][,...]] [--port-mapping] [--master [--port N]] "
    "[game args] [-- game args]\n"
    "(game args: the earlier game's options, such as -prefs FILE; developer switches: the "
    "environment variables KR_LOAD_STATS, KR_GPU_TIMING and KR_TEST_INPUT)";

TEST(LaunchOptions, HelpIsTheUsageLineAndTheDeveloperLine) {
    for (const char* arg : {"-h", "--help"}) {
        SCOPED_TRACE(arg);
        // Help stops the parse where it stands: the option before it does not matter, and the
        // unknown one after it is not reported.
        const auto parsed = parse({"--windowed", arg, "--bogus"});
        ASSERT_FALSE(parsed.ok());
        EXPECT_TRUE(parsed.error().help);
        EXPECT_EQ(parsed.error().text, kUsage);
    }
}

TEST(LaunchOptions, BadAndUnknownArgumentsStopWithTheirText) {
    struct Case {
        Texts args;
        const char* error;
    };
    // A null error stands for an unknown option, whose text is built from the last argument, so
    // the bad option has to come last in its row. The row with "x" passes a game argument first
    // and shows that option names are case-sensitive. "-1" has one dash, so it is taken as the
    // value and then fails as a number. 18446744073709551616 is 2^64, one more than 64 bits hold,
    // and is refused rather than lowered to the highest port.
    const Case kCases[] = {
        {{"--fullscreen"}, nullptr},
        {{"x", "--Dedicated"}, nullptr},
        {{"--assets"}, "--assets needs a directory"},
        {{"--import"}, "--import needs the Varnath folder"},
        {{"--data"}, "--data needs a directory"},
        {{"--mission"}, "--mission needs a mission (kr1_1)"},
        {{"--connect"}, "--connect needs HOST[:PORT]"},
        {{"--master-server"}, "--master-server needs HOST[:PORT][,HOST[:PORT]...]"},
        {{"--port"}, "--port needs a number"},
        {{"--port", "-1"}, "--port needs a number"},
        {{"--port", "12a"}, "--port needs a number"},
        {{"--port", ""}, "--port needs a number"},
        {{"--port", "+"}, "--port needs a number"},
        {{"--port", "18446744073709551616"}, "--port needs a number"},
        {{"--dedicated", "--port"}, "--port needs a number"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args.back());
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.ok());
        EXPECT_FALSE(parsed.error().help);
        // A value left out or refused shows the usage as an unknown option
        // does.
        const std::string expected =
            (c.error ? std::string(c.error) : "unknown option " + c.args.back()) + "\n" + kUsage;
        EXPECT_EQ(parsed.error().text, expected);
    }
}

TEST(LaunchOptions, PortsSaturateAtTheHighestPort) {
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    // A number that fits 64 bits but not a port is lowered to 65535, as 70000 is; the last row is
    // the largest such number, 2^64 - 1. A leading plus is accepted, and leading zeros do not make
    // the number octal: "0028001" is 28001.
    const Case kCases[] = {
        {"70000", 65535},
        {"+28000", 28000},
        {"0", 0},
        {"0028001", 28001},
        {"18446744073709551615", 65535},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse({"--port", c.text});
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->port, std::optional<std::uint16_t>(c.port));
    }
}

TEST(LaunchOptions, OptionsSetTheirFields) {
    // --assets is given twice with other options between, to show that repeating an option is no
    // error. The roles are left out, because they exclude one another and --dedicated would move
    // the mission out of its field.
    const auto parsed =
        parse({"--assets", "a1", "--import", "varnath", "--windowed", "--no-sound", "--quiet",
               "--mission", "kr1_2", "--debug", "--net-stats", "--master-server", "m1:1,m2",
               "--port-mapping", "--assets", "a2", "--data", "d"});
    ASSERT_TRUE(parsed.ok());
    const LaunchOptions& o = *parsed;
    EXPECT_EQ(o.assets, "a2");  // the later one wins
    EXPECT_TRUE(o.assets_given);
    EXPECT_EQ(o.import_dir, std::optional<std::filesystem::path>("varnath"));
    EXPECT_EQ(o.data_dir, "d");
    EXPECT_TRUE(o.windowed);
    EXPECT_FALSE(o.sound);
    EXPECT_FALSE(o.console_echo);
    EXPECT_EQ(o.mission, std::optional<std::string>("kr1_2"));
    EXPECT_TRUE(o.debug);
    EXPECT_TRUE(o.net_stats);
    // The list is kept as one text; the parser does not split it at the comma.
    EXPECT_EQ(o.master_servers, std::optional<std::string>("m1:1,m2"));
    EXPECT_TRUE(o.port_mapping);
    EXPECT_FALSE(o.dedicated);
    EXPECT_FALSE(o.master);
    EXPECT_TRUE(o.game_args.empty());
}

TEST(LaunchOptions, AValueIsTheNextArgumentUnlessThatIsAnOption) {
    // One dash is no option: the value is taken as it is.
    const auto parsed = parse({"--data", "-windowed"});
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->data_dir, "-windowed");
    EXPECT_FALSE(parsed->windowed);
    EXPECT_EQ(parsed->assets, "default-assets");
    EXPECT_FALSE(parsed->assets_given);
}

// An option in the place of a value means the value was left out: the run
// stops with the option's error and the usage, as the operator did not get
// what was asked for.
TEST(LaunchOptions, AnOptionWhereAValueBelongsIsAMissingValue) {
    struct Case {
        Texts args;
        const char* error;
    };
    // Even "--" in the place of a value counts as an option, so "x" is not taken as the folder.
    // The missing value is reported ahead of whatever the second option would have done: --bogus
    // is not called unknown, and --help does not turn the stop into a help answer.
    const Case kCases[] = {
        {{"--dedicated", "--mission", "--data", "dir"}, "--mission needs a mission (kr1_1)"},
        {{"--data", "--windowed"}, "--data needs a directory"},
        {{"--assets", "--", "x"}, "--assets needs a directory"},
        {{"--port", "--master"}, "--port needs a number"},
        {{"--master-server", "--port-mapping"},
         "--master-server needs HOST[:PORT][,HOST[:PORT]...]"},
        {{"--connect", "--bogus"}, "--connect needs HOST[:PORT]"},
        {{"--import", "--help"}, "--import needs the Varnath folder"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.ok());
        EXPECT_FALSE(parsed.error().help);
        EXPECT_EQ(parsed.error().text, std::string(c.error) + "\n" + kUsage);
    }
}

// Only one role runs: a second one, or a mission the master would not run,
// stops the start instead of being left out without a word.
TEST(LaunchOptions, TwoRolesOrAMissionForTheMasterStop) {
    struct Case {
        Texts args;
        const char* error;
    };
    // The text names the roles in a fixed order, master, dedicated, import, whatever their order
    // on the command line: "--import v --dedicated" is reported as "--dedicated and --import".
    const Case kCases[] = {
        {{"--dedicated", "--master"}, "--master and --dedicated are two roles: give one of them"},
        {{"--master", "--import", "v"}, "--master and --import are two roles: give one of them"},
        {{"--import", "v", "--dedicated"},
         "--dedicated and --import are two roles: give one of them"},
        {{"--master", "--mission", "kr1_1"},
         "--mission is for a game server: --master runs no mission"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.error);
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.ok());
        EXPECT_FALSE(parsed.error().help);
        EXPECT_EQ(parsed.error().text, std::string(c.error) + "\n" + kUsage);
    }
    // The master's own port and a game argument after "--" are no second role.
    EXPECT_TRUE(parse({"--master", "--port", "28100", "--", "--dedicated"}).ok());
}

TEST(LaunchOptions, GameArgumentsKeepTheirOrder) {
    struct Case {
        Texts args;
        Texts game_args;
        bool master;
    };
    // --connect becomes the one-dash argument followed by its value. The "--" itself is dropped
    // from the list, and a "--master" behind it is a plain text that leaves the role off, as the
    // false in that row checks.
    const Case kCases[] = {
        // One dash is no option; --connect gives the same two arguments.
        {{"-connect", "10.0.0.1:28000"}, {"-connect", "10.0.0.1:28000"}, false},
        {{"--connect", "10.0.0.1:28000"}, {"-connect", "10.0.0.1:28000"}, false},
        {{"x", "-", "y"}, {"x", "-", "y"}, false},
        // After "--" everything is a game argument, options included.
        {{"x", "--", "--master", "--bogus"}, {"x", "--master", "--bogus"}, false},
        {{"--master", "--"}, {}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const auto parsed = parse(c.args);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->game_args, c.game_args);
        EXPECT_EQ(parsed->master, c.master);
    }
}

TEST(LaunchOptions, TheDedicatedRoleAddsItsArgumentsLastAndHasNoSound) {
    // "-game TS" comes last on the command line but first in the result, since the role's own
    // arguments are added once the others are collected. The mission moves into them and its field
    // is left empty, so it is not held in two places.
    const auto parsed = parse({"--dedicated", "--mission", "kr1_1", "-game", "TS"});
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->game_args, (Texts{"-game", "TS", "-dedicated", "-mission", "kr1_1"}));
    EXPECT_FALSE(parsed->mission.has_value());
    EXPECT_FALSE(parsed->sound);
    EXPECT_TRUE(parsed->dedicated);

    // With no mission given, "-dedicated" is added alone, without a "-mission" that lacks its
    // value. The port stays in its own field and does not become a game argument.
    const auto without_mission = parse({"-x", "--dedicated", "--port", "28005"});
    ASSERT_TRUE(without_mission.ok());
    EXPECT_EQ(without_mission->game_args, (Texts{"-x", "-dedicated"}));
    EXPECT_EQ(without_mission->port, std::optional<std::uint16_t>(28005));
}

TEST(LaunchOptions, OnlyANonEmptyKrAssetsMarksTheAssetsAsGiven) {
    const test::ScopedEnv assets("KR_ASSETS", "");
    EXPECT_FALSE(default_launch_options().assets_given);
    // default_launch_options reads the environment at each call, so the same process gets a
    // different answer after this change.
    test::set_env_variable("KR_ASSETS", "/some/assets");
    const LaunchOptions given = default_launch_options();
    EXPECT_TRUE(given.assets_given);
    EXPECT_EQ(given.assets, std::filesystem::path("/some/assets"));
}

TEST(LaunchOptions, ServerModeIsAnyArgumentNamingAServerRole) {
    // server_mode compares whole arguments and does not follow the parser's rules. A "--master"
    // after "--" counts here although parse makes it a game argument, and "--dedicated" in the
    // place of a folder counts although parse would stop there. A longer or one-dash spelling does
    // not match.
    EXPECT_TRUE(server_mode(Texts{"korvel", "x", "--", "--master"}));
    EXPECT_TRUE(server_mode(Texts{"korvel", "--data", "--dedicated"}));
    EXPECT_FALSE(server_mode(Texts{"korvel", "--dedicated=1", "-dedicated", "--masters"}));
}

}  // namespace
}  // namespace kr::engine
