/*
 * Boots a host through the legacy boot script with a given argument list, then reads the outcome
 * back from the settings store, the console log, the recorded audio calls and the server state.
 * One host lives for a whole test, so tests that boot it repeatedly clear what the last run left
 * before starting the next. The log doubles as the record of order: positions of lines in it prove
 * which boot stage came first. Later tests skip the script and call single stages directly, namely
 * the client start, the sound lists, the menu states and the random seed.
 */
#include "engine/console/boot_script.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "menu/menu_action.h"
#include "menu/menu_state.h"
#include "platform/panic.h"
#include "shell/legacy_args.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"
#include "support/recording_audio.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// A host over the development asset set with a user data directory of its
// own, whose settings.ron a test may write before the boot.
class BootScript : public test::DevAssetHost {
protected:
    BootScript() {
        // The running test's name goes into the directory name, so no two tests of this fixture
        // share a settings.ron even under the same root.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        user_ = *root_ / ("user_" + std::string(info->name()));
        // An earlier run that ended early may have left this directory behind; its settings.ron
        // would otherwise be read as a layer of this boot.
        fs::remove_all(user_);
        fs::create_directories(user_);
        host.user.dir = user_;
        // The cast is unchecked and relies on the base fixture having put a RecordingAudio into
        // the host. The host keeps ownership; audio_ is only a view for reading calls and setting
        // results.
        audio_ = static_cast<test::RecordingAudio*>(host.audio.get());
        // What the game data registered at the fixture's load is not the boot's.
        audio_->calls.clear();
    }
    ~BootScript() override {
        // The overload taking an error code is used because a destructor must not throw when the
        // directory cannot be removed.
        std::error_code ec;
        fs::remove_all(user_, ec);
    }

    // Has to run before boot(), which reads the file as one of its layers.
    void write_settings(const shell::Settings& settings) {
        write_file(user_ / "settings.ron", shell::save_settings_file(settings, "test"));
    }
    static void write_file(const fs::path& path, const std::string& text) {
        // Binary mode keeps the text byte for byte on every platform. The temporary stream is
        // flushed and closed at the end of the statement, so the file is complete when the boot
        // opens it.
        std::ofstream(path, std::ios::binary) << text;
    }

    bool boot(Texts args) {
        // Replaces the arguments of an earlier boot but leaves the rest of the host as it was. The
        // result is false when the arguments asked for the help and nothing was started.
        host.console.game_args = std::move(args);
        return legacy_boot_script(host);
    }

    std::string setting(const char* key) const {
        // Gives the value as text whatever form it is stored in, so an integer 6 and a text 6
        // compare alike. Tests that care about the stored form use find_setting_value instead.
        return shell::get_setting_string(host.user.vars, key);
    }

    // "{level} {text}" of every console line, in order.
    Texts log() const {
        Texts out;
        for (const ConsoleLine& line : host.console.log.lines) {
            // The level's number leads the text, so a line logged with the right words at the
            // wrong level does not match.
            out.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
        }
        return out;
    }
    bool logged(const std::string& line) const {
        const Texts all = log();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    std::size_t position_of(const std::string& line) const {
        const Texts all = log();
        // A line that is absent gives the size of the log, not an error. Callers therefore check
        // the result against log().size() before they trust an order. With duplicates the first
        // one counts.
        return static_cast<std::size_t>(std::find(all.begin(), all.end(), line) - all.begin());
    }
    std::size_t lines_containing(const std::string& part) const {
        std::size_t n = 0;
        for (const ConsoleLine& line : host.console.log.lines) {
            // Counts lines, not occurrences: a line holding the part twice adds one.
            n += line.text.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    fs::path user_;
    test::RecordingAudio* audio_ = nullptr;
};

TEST_F(BootScript, NoArgumentsWritesTheDefaultsAndStartsTheClient) {
    EXPECT_TRUE(boot({}));
    const Texts expected_order = {
        "0 --------- Initializing MOD: Common ---------",
        "0 --------- Initializing MOD: Korvel ---------",
        "0 \n--------- Initializing Korvel: Server ---------",
        "0 --------- Initializing Korvel: Client ---------",
        "0 OpenAL Driver Init:",
    };
    std::size_t previous = 0;
    for (const std::string& line : expected_order) {
        SCOPED_TRACE(line);
        const std::size_t at = position_of(line);
        // A missing line would get the log's size as its position and so pass the order check
        // below; this assertion is what catches it.
        ASSERT_LT(at, log().size());
        EXPECT_GE(at, previous);
        previous = at;
    }
    EXPECT_EQ(lines_containing("Dedicated"), 0u);

    EXPECT_EQ(setting("server.port"), "28000");
    EXPECT_EQ(setting("server.display_on_master"), "Always");
    EXPECT_EQ(setting("server.name"), "Korvel Server");
    EXPECT_EQ(setting("server.connection_error"),
              "You do not have the correct version of Korvel or the game data needed to connect "
              "to this server, please contact the server operator to obtain the latest version "
              "of this game.");
    EXPECT_EQ(setting("server.max_bots"), "6");
    EXPECT_EQ(setting("server.bot.0"), "GoldHeavyTank");
    EXPECT_EQ(setting("server.bot_name.3"), "Ri [Bot]");
    EXPECT_EQ(setting("server.bot_team.5"), "BlueTeam");
    // The defaults given as texts are stored typed: whole numbers as
    // integers, the rest as floats.
    const auto* hdr = shell::find_setting_value(host.user.vars, "graphics.hdr");
    const auto* bloom = shell::find_setting_value(host.user.vars, "graphics.bloom");
    // Both pointers are null when the key is not set, so the test stops here rather than
    // dereference them.
    ASSERT_TRUE(hdr && bloom);
    EXPECT_EQ(*hdr, shell::SettingValue(shell::IntForm{1}));
    EXPECT_EQ(*bloom, shell::SettingValue(shell::FloatForm{0.7f}));
    EXPECT_EQ(setting("input.mouse_sensitivity"), "0.25");

    // The server state is held through a pointer that the next line follows, hence the assertion.
    ASSERT_TRUE(host.rules.server_state);
    EXPECT_FALSE(host.rules.server_state->dedicated);
    EXPECT_TRUE(host.console.boot.requested_mission.empty());
    EXPECT_TRUE(host.console.boot.connect_address.empty());
    EXPECT_EQ(host.console.log.log_mode, 0u);
    // The client's start: the key bindings' move map, the sound lists and
    // the mouse coupling.
    EXPECT_TRUE(host.console.boot.interface_sounds_registered &&
                host.console.boot.music_list_registered);
    EXPECT_TRUE(host.console.boot.dialogs_capture_mouse);
    EXPECT_FALSE(host.console.action_maps.maps.empty());
    EXPECT_FALSE(audio_->calls_to("register_definitions").empty());
    // The test host brings its own sockets: no real master is added.
    EXPECT_FALSE(shell::has_setting(host.user.vars, "net.default_masters_added"));
}

TEST_F(BootScript, LaterLayersWinInOrder) {
    // settings.ron over the defaults, the display arguments and preference
    // files over settings.ron, later arguments over earlier ones.
    shell::Settings file;
    // The file differs from the defaults on purpose: the default is 6 bots, so a 3 can only have
    // come from settings.ron.
    file.server.max_bots = 3;
    file.video.full_screen = true;
    write_settings(file);
    // Preference files use the script variable names; $pref::Server::MaxBots lands in the setting
    // server.max_bots.
    write_file(user_ / "a.cs", "$pref::Server::MaxBots = 9;\n");
    write_file(user_ / "b.cs", "$pref::Server::MaxBots = 4;\n");
    const std::string a = (user_ / "a.cs").string();
    const std::string b = (user_ / "b.cs").string();

    struct Case {
        Texts args;
        const char* max_bots;
        const char* full_screen;
    };
    // In the last row b.cs first sets 4, then -windowed turns full screen off, then a.cs sets 9.
    // The result is 9 and 0: the display argument between the two files neither stops the second
    // one nor is undone by it.
    const Case kCases[] = {
        {{}, "3", "1"},
        {{"-windowed"}, "3", "0"},
        {{"-windowed", "-fullscreen"}, "3", "1"},
        {{"-fullscreen", "-WINDOWED"}, "3", "0"},
        {{"-prefs", a}, "9", "1"},
        {{"-prefs", a, "-prefs", b}, "4", "1"},
        {{"-prefs", b, "-windowed", "-prefs", a}, "9", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Emptied so that a value from the previous row cannot pass for one of this row.
        // settings.ron stays on disk and supplies the 3 and the full screen again at each boot.
        host.user.vars = {};
        EXPECT_TRUE(boot(c.args));
        EXPECT_EQ(setting("server.max_bots"), c.max_bots);
        EXPECT_EQ(setting("video.full_screen"), c.full_screen);
    }
}

TEST_F(BootScript, ArgumentsReachTheHostAndTheServerState) {
    struct Case {
        Texts args;
        std::string mission;
        std::string connect;
        std::uint8_t game_mode;
        std::uint32_t log_mode;
        const char* display_device;
    };
    // Each row lists the full result, so a row also proves that its argument leaves the other
    // values at their defaults.
    const Case kCases[] = {
        // A mission set is kept as typed, without a look-up.
        {{"-mission", "GREEN"}, "GREEN", "", 0, 0, "OpenGL"},
        {{"-mission", "moon"}, "moon", "", 0, 0, "OpenGL"},
        // A mission name is resolved against the asset directory.
        {{"-mission", "KR1_5"}, "missions/kr1_5.ron", "", 0, 0, "OpenGL"},
        // A name that does not resolve stays as typed.
        {{"-mission", "NoSuchMap"}, "NoSuchMap", "", 0, 0, "OpenGL"},
        {{"-game", "ts"}, "", "", 3, 0, "OpenGL"},
        {{"-game", "S"}, "", "", 2, 0, "OpenGL"},
        {{"-game", "Tb"}, "", "", 1, 0, "OpenGL"},
        {{"-connect", "192.0.2.7:28001"}, "", "192.0.2.7:28001", 0, 0, "OpenGL"},
        {{"-log", "1"}, "", "", 0, 5, "OpenGL"},
        // The boot preferences name OpenGL; a display argument beats them.
        {{"-voodoo2"}, "", "", 0, 0, "Voodoo2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The boot adds to what the host already holds, so the values a row compares are put back
        // by hand. log_mode is not among them: the row after -log 1 expects 0 again, so the boot
        // has to set it itself.
        host.user.vars = {};
        host.console.boot.requested_mission.clear();
        host.console.boot.connect_address.clear();
        host.client.pending_join.reset();
        host.rules.server_state->legacy_game_mode = 0;
        host.console.log.lines.clear();
        EXPECT_TRUE(boot(c.args));
        EXPECT_EQ(host.console.boot.requested_mission, c.mission);
        EXPECT_EQ(host.console.boot.connect_address, c.connect);
        // The client joins the -connect server as the local player.
        EXPECT_EQ(host.client.pending_join != nullptr, !c.connect.empty());
        // The argument's case does not matter here: ts, S and Tb give 3, 2 and 1, and without
        // -game the value stays at the 0 set above.
        EXPECT_EQ(host.rules.server_state->legacy_game_mode, c.game_mode);
        EXPECT_EQ(host.console.log.log_mode, c.log_mode);
        EXPECT_EQ(setting("video.display_device"), c.display_device);
        // None of these is an error the player sees at boot.
        EXPECT_EQ(lines_containing("Error"), 0u);
    }
}

TEST_F(BootScript, ErrorsComeFirstAndUnknownArgumentsLast) {
    // Holds one sample of each kind: two unknown arguments, a -game value outside the four modes,
    // an option without support, and a -prefs that is last and so has no value to take.
    EXPECT_TRUE(boot({"--help", "-game", "x", "-nosound", "/help", "-prefs"}));
    const Texts all = log();
    const std::size_t must_be = position_of(
        "2 Error:  -game argument must be B, TB, S, or TS (for Battlemode, Team Battlemode, "
        "Scrum, or Team Scrum).");
    const std::size_t no_support = position_of("2 no support yet");
    const std::size_t missing =
        position_of("2 Error: Missing Command Line argument. Usage: -prefs <path/settings.ron>");
    const std::size_t common = position_of("0 --------- Initializing MOD: Common ---------");
    // Checking the last of the three errors is enough. An earlier one that was absent would sit at
    // the log's size and fail its own comparison with the next.
    ASSERT_LT(missing, all.size());
    EXPECT_LT(must_be, no_support);
    EXPECT_LT(no_support, missing);
    EXPECT_LT(missing, common);
    // The unknown arguments end the boot's lines, as typed.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "2 %Error: Unkown command line argument: --help");
    EXPECT_EQ(all.back(), "2 %Error: Unkown command line argument: /help");
    // The mode that is none of the four reads as Battlemode.
    EXPECT_EQ(host.rules.server_state->legacy_game_mode, 0);
}

TEST_F(BootScript, HelpLogsTheTableAndStartsNothing) {
    // The help stands between other arguments, in capitals, to show that its position and case do
    // not matter: what comes before and after it is still parsed, but the boot returns false.
    EXPECT_FALSE(boot({"-dedicated", "-HELP", "-mission", "kr1_5", "-bogus"}));
    EXPECT_TRUE(
        logged("2 Korvel command line options:\n" + std::string(shell::legacy_help_table())));
    // Every start stage announces itself with an Initializing line, so a count of zero means that
    // none was reached.
    EXPECT_EQ(lines_containing("Initializing"), 0u);
    EXPECT_EQ(lines_containing("Dedicated"), 0u);
    EXPECT_EQ(log().back(), "2 %Error: Unkown command line argument: -bogus");
    // A client start would have left at least its close_output call here.
    EXPECT_TRUE(audio_->calls.empty());
    EXPECT_FALSE(host.session.block.server);
    EXPECT_TRUE(host.rules.server_state->mission_name.empty());
    // The arguments before the help still apply.
    EXPECT_TRUE(host.rules.server_state->dedicated);
    EXPECT_EQ(host.console.boot.requested_mission, "missions/kr1_5.ron");
}

TEST_F(BootScript, DedicatedWithoutMissionSaysSo) {
    EXPECT_TRUE(boot({"-dedicated"}));
    const std::size_t server = position_of("0 \n--------- Initializing Korvel: Server ---------");
    const std::size_t dedicated = position_of("0 \n--------- Starting Dedicated Server ---------");
    const std::size_t none = position_of("0 No mission specified (use --mission MISSION)");
    // Only the last position is checked against the size; the two comparisons after it then fail
    // if either earlier line is absent.
    ASSERT_LT(none, log().size());
    EXPECT_LT(server, dedicated);
    EXPECT_LT(dedicated, none);
    EXPECT_EQ(lines_containing("Client"), 0u);
    EXPECT_TRUE(host.rules.server_state->dedicated);
    // A dedicated server skips the client start entirely, so the audio host is never touched.
    EXPECT_TRUE(audio_->calls.empty());
    // Without a mission the server stage is initialized but no session server is created.
    EXPECT_FALSE(host.session.block.server);
}

TEST_F(BootScript, DedicatedStartsTheMissionOnTheServer) {
    EXPECT_TRUE(boot({"-dedicated", "-mission", "kr1_5"}));
    EXPECT_FALSE(logged("0 No mission specified (use --mission MISSION)"));
    EXPECT_EQ(lines_containing("Client"), 0u);
    ASSERT_TRUE(host.rules.server_state);
    EXPECT_TRUE(host.rules.server_state->dedicated);
    // Compared with a filled optional, so a value that was never set fails just as false does.
    EXPECT_EQ(host.rules.server_state->multiplayer, std::optional<bool>(true));
    EXPECT_EQ(host.rules.server_state->mission_name, "missions/kr1_5.ron");
    // A network game: the server's port is open, on loopback in this test.
    ASSERT_TRUE(host.session.block.server);
    EXPECT_TRUE(server_local_address(host.session.block));
}

TEST_F(BootScript, ClientOpensOpenAlInAnyCaseAndLogsTheDriverAnswers) {
    struct Case {
        const char* driver;
        bool open_result;
        bool opened;
        bool failure_line;
    };
    // The rows part three outcomes: a driver that opens, one that is tried and fails, and one that
    // is never tried. Only the second logs the failure line, and the driver's answers are queried
    // and logged in all of them.
    const Case kCases[] = {
        {"OpenAL", true, true, false},
        {"openal", false, true, true},
        {"DirectSound", true, false, false},
        {"", true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.driver);
        // The calls, the log and the results are set anew for each row because the loop counts
        // calls and takes positions from the start of the log.
        audio_->calls.clear();
        audio_->open_output_result = c.open_result;
        audio_->string_result = "Ans";
        host.console.log.lines.clear();
        shell::set_setting_value(host.user.vars, "audio.driver", shell::TextForm{c.driver});
        // The trailing x shows that only the leading number of a text counts, which gives the gain
        // 0.5.
        shell::set_setting_value(host.user.vars, "audio.master_volume", shell::TextForm{"0.5x"});
        shell::set_setting_value(host.user.vars, "audio.music_volume", shell::FloatForm{0.25f});
        // Called directly, without the boot script, so the settings written above are not overlaid
        // by defaults or arguments.
        start_client(host);

        EXPECT_EQ(audio_->calls_to("open_output").size(), c.opened ? 1u : 0u);
        EXPECT_EQ(logged("2    Failed to initialize driver."), c.failure_line);
        // The output is closed before the driver is chosen.
        ASSERT_FALSE(audio_->calls.empty());
        EXPECT_EQ(audio_->calls.front(), "close_output()");
        const std::size_t init = position_of("0 OpenAL Driver Init:");
        const Texts all = log();
        // Makes the fixed offsets after the driver header valid and also catches an absent header,
        // whose position would be the log's size.
        ASSERT_LT(init + 6, all.size());
        EXPECT_EQ(all[init - 1], "0 ");
        EXPECT_EQ(all[init + 1], "0 " + std::string(c.driver));
        const std::size_t vendor = position_of("0    Vendor: Ans");
        ASSERT_LT(vendor + 4, all.size());
        EXPECT_EQ(all[vendor + 1], "0    Version: Ans");
        EXPECT_EQ(all[vendor + 2], "0    Renderer: Ans");
        EXPECT_EQ(all[vendor + 3], "0    Extensions: Ans");
        EXPECT_EQ(all[vendor + 4], "0 ");
        EXPECT_EQ(audio_->calls_to("get_string"),
                  (Texts{"get_string(\"AL_VENDOR\")", "get_string(\"AL_VERSION\")",
                         "get_string(\"AL_RENDERER\")", "get_string(\"AL_EXTENSIONS\")"}));
        // The master gain from the leading number, then channels 1 to 8.
        EXPECT_EQ(audio_->calls_to("set_listener_gain"), Texts{"set_listener_gain(1, 0.5)"});
        const Texts volumes = audio_->calls_to("set_channel_volume");
        // Channels count from 1 and the vector from 0, so volumes[3] is channel 4, the one that
        // takes the music volume of 0.25. The first and last channels get 0 because only the music
        // volume was set.
        ASSERT_EQ(volumes.size(), 8u);
        EXPECT_EQ(volumes.front(), "set_channel_volume(1, 0)");
        EXPECT_EQ(volumes[3], "set_channel_volume(4, 0.25)");
        EXPECT_EQ(volumes.back(), "set_channel_volume(8, 0)");
        EXPECT_FALSE(host.rules.server_state->dedicated);
    }
}

TEST_F(BootScript, ClientOfALocalGameTakesAnyFreePort) {
    struct Case {
        std::optional<bool> solo_campaign;
        std::optional<std::uint16_t> port;
    };
    // Only a solo_campaign that is set to false asks for port 0, which lets the system pick a free
    // one. Unset and true both leave the request empty.
    const Case kCases[] = {{std::nullopt, std::nullopt}, {false, 0}, {true, std::nullopt}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.solo_campaign));
        // Without the reset the third row would still see the 0 that the second row requested.
        host.session.block.requested_port.reset();
        host.rules.server_state->solo_campaign = c.solo_campaign;
        start_client(host);
        EXPECT_EQ(host.session.block.requested_port, c.port);
    }
}

TEST_F(BootScript, SoundListsRegisterUnderTheirClassNames) {
    register_boot_sounds(host.data, host.console.log, host.audio.get(), "interface");
    const Texts calls = audio_->calls_to("register_definitions");
    ASSERT_FALSE(calls.empty());
    // rfind with position 0 matches only at the start, so this tests a prefix. The rest of the
    // call, the list of definitions, depends on the asset data and is left open.
    EXPECT_EQ(calls.front().rfind("register_definitions(\"SoundDescDef\", \"AudioGui\", [", 0), 0u);
    std::size_t sounds = 0;
    for (const std::string& call : calls) {
        sounds += call.rfind("register_definitions(\"SoundDef\", ", 0) == 0 ? 1 : 0;
    }
    EXPECT_GT(sounds, 0u);
    // Cleared so that front() below is the first call of the music list and not one of the
    // interface list.
    audio_->calls.clear();
    register_boot_sounds(host.data, host.console.log, host.audio.get(), "music");
    const Texts music = audio_->calls_to("register_definitions");
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(music.front().rfind("register_definitions(\"MusicDef\", \"Lush\", [", 0), 0u);
    EXPECT_TRUE(log().empty());
}

TEST_F(BootScript, UnreadableSoundListRegistersNothing) {
    const fs::path empty = user_ / "no_assets";
    fs::create_directories(empty / "data");
    // The text breaks off inside a nested value, so parsing fails although the file itself can be
    // opened.
    write_file(empty / "data" / "sounds.ron", "(interface: [Broken(");
    host.data.asset_dir = empty;
    register_boot_sounds(host.data, host.console.log, host.audio.get(), "interface");
    EXPECT_TRUE(audio_->calls.empty());
    // Exactly one line: the failure is reported once, and no partial list reaches the audio host.
    ASSERT_EQ(host.console.log.lines.size(), 1u);
    EXPECT_EQ(host.console.log.lines[0].level, LogLevel::error);
    EXPECT_EQ(host.console.log.lines[0].text.rfind("data file: ", 0), 0u);
}

TEST_F(BootScript, MenuStatesOpenOnTheirScreensWithTheRoundLengthOfTheBoot) {
    // States with another round length and mode are put in place first, so the checks below can
    // only pass if the second call replaces them whole.
    host.menu.states = create_menu_states(1.0f);
    host.menu.states->mode = menu::MenuMode::InGame;
    host.rules.server_state->round_length_s = 300.0f;
    create_menu_states(host.menu, host.rules);
    ASSERT_TRUE(host.menu.states);
    using menu::Screen;
    EXPECT_EQ(host.menu.states->shell.screen_stack, std::vector<Screen>{Screen::PlayerSelect});
    EXPECT_EQ(host.menu.states->in_game.screen_stack, std::vector<Screen>{Screen::Pause});
    EXPECT_EQ(host.menu.states->results.screen_stack, std::vector<Screen>{Screen::Results});
    EXPECT_EQ(host.menu.states->saved_round_length, 300.0f);
    EXPECT_EQ(host.menu.states->mode, menu::MenuMode::Shell);
    EXPECT_EQ(host.menu.states->last_gui, 255);

    // While the server state is lent out the rules do not hold it, so building the menu states
    // from them must panic instead of reading a round length that is not there.
    lend_server_state(host.rules, hooks, [&](gameplay::ServerState&, gameplay::HostHooks&) {
        EXPECT_THROW(create_menu_states(host.menu, host.rules), platform::Panic);
    });
}

TEST(BootRandomSeed, MillisecondsWrapAtThirtyTwoBitsAndStopAtTheEpoch) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    using Clock = std::chrono::system_clock;
    struct Case {
        Clock::duration since_epoch;
        std::uint32_t seed;
    };
    // The rows before the epoch must give 0 and not a wrapped number. Where the clock's tick is
    // coarser than a nanosecond, the cast of -1 ns already truncates to zero, which gives the same
    // seed.
    const Case kCases[] = {
        {Clock::duration::zero(), 0},
        {std::chrono::duration_cast<Clock::duration>(milliseconds(1234)), 1234},
        // 4294968 s is 4294968000 ms, 704 past 2^32; the 999 ms after it add.
        {std::chrono::duration_cast<Clock::duration>(seconds(4294968) + milliseconds(999)),
         704 + 999},
        {std::chrono::duration_cast<Clock::duration>(nanoseconds(-1)), 0},
        {std::chrono::duration_cast<Clock::duration>(seconds(-86400)), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.since_epoch.count());
        EXPECT_EQ(boot_random_seed(Clock::time_point(c.since_epoch)), c.seed);
    }
}

}  // namespace
}  // namespace kr::engine
