#include "engine/host/host.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "gameplay/client_play.h"
#include "net/client.h"
#include "net/server.h"
#include "platform/os_info.h"
#include "platform/panic.h"
#include "shell/banlist.h"
#include "shell/settings_convert.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/memory_network.h"
#include "support/recording_audio.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HostTest : public test::TempDirTest {
protected:
    fs::path assets() const { return dir_ / "assets"; }
    fs::path user() const { return dir_ / "user"; }

    // Both folders lie under the test's temporary directory, so cases share no files. Echo is off;
    // the tests read console lines from the host's log instead.
    HostStartOptions options(std::vector<std::string> args = {}) const {
        HostStartOptions o;
        o.assets = assets();
        o.user_dir = user();
        o.game_args = std::move(args);
        o.console_echo = false;
        return o;
    }
    // The missions folder is enough to make host_create accept the directory; it may stay empty.
    void make_assets() const { fs::create_directories(assets() / "missions"); }

    // Returns null after recording a failure, because gtest's fatal ASSERT macros cannot be used
    // in a function that returns a value. Callers therefore have to assert the pointer before
    // using it.
    std::unique_ptr<HostContext> create(std::vector<std::string> args = {}) {
        make_assets();
        auto audio = std::make_unique<test::RecordingAudio>();
        // The pointer is taken before the move below hands the device to the host; afterwards the
        // local unique_ptr is null.
        audio_ = audio.get();
        auto host = host_create(options(std::move(args)), std::move(audio));
        if (!host) {
            ADD_FAILURE() << host.error();
            return nullptr;
        }
        // The result is turned into an rvalue so that the unique_ptr inside can be moved out, as
        // it cannot be copied.
        return std::move(host).value();
    }

    test::RecordingAudio* audio_ = nullptr;
};

// The check wants a real directory: first the name missions is absent, then it exists as a plain
// file, and both give the same text. The error starts with the asset path so that a user can see
// which directory was tried.
TEST_F(HostTest, AnAssetDirectoryWithoutAMissionsFolderIsRefusedWithTheDirectoryInFront) {
    fs::create_directories(assets());
    {
        SCOPED_TRACE("no missions");
        const auto host = host_create(options(), nullptr);
        ASSERT_FALSE(host.ok());
        EXPECT_EQ(host.error(), assets().string() +
                                    ": no game data (missions/) found; point --assets at the "
                                    "asset directory");
    }
    {
        SCOPED_TRACE("a plain file named missions");
        write(assets() / "missions", "not a folder");
        const auto host = host_create(options(), nullptr);
        ASSERT_FALSE(host.ok());
        EXPECT_EQ(host.error(), assets().string() +
                                    ": no game data (missions/) found; point --assets at the "
                                    "asset directory");
    }
    // Nothing was started in the user folder.
    EXPECT_FALSE(fs::exists(user() / "logs"));
}

TEST_F(HostTest, ANewHostReadsThroughTheAssetStoreWithTheUsersFilesOverIt) {
    make_assets();
    // a.ron exists only in the asset directory and b.ron only in the user folder, so each
    // successful read proves one of the two layers. c.ron is in neither and must be reported as
    // absent.
    write(assets() / "missions" / "a.ron", "base");
    fs::create_directories(user() / "missions");
    write(user() / "missions" / "b.ron", "own");
    const auto host = create();
    ASSERT_TRUE(host);
    EXPECT_EQ(assets::read_asset_file(host->data.assets, "missions/a.ron"), "base");
    EXPECT_EQ(assets::read_asset_file(host->data.assets, "missions/b.ron"), "own");
    EXPECT_FALSE(assets::asset_exists(host->data.assets, "missions/c.ron"));
}

TEST_F(HostTest, ANewHostHoldsTheStartValues) {
    const auto host = create({"-dedicated", "x"});
    ASSERT_TRUE(host);
    // The server state sits in an optional because it can be lent out; a new host has to hold it
    // from the start.
    ASSERT_TRUE(host->rules.server_state.has_value());
    EXPECT_EQ(host->rules.match.rules_random_state, 0x5208dd0du);
    EXPECT_EQ(host->timers.clock_ms, 0u);
    EXPECT_EQ(host->timers.next_id, 1u);
    EXPECT_EQ(host->link.local_counter, 0u);
    EXPECT_EQ(host->legacy.return_screen, 255);
    EXPECT_EQ(host->frame.display.title, "Korvel");
    EXPECT_EQ(host->frame.display.desktop, (DisplayMode{1920, 1080}));
    EXPECT_EQ(host->frame.display.window, (DisplayMode{800, 600}));
    // Only the lowest bit is checked, since random_pick_seed forces that bit on and the rest
    // depends on the seed it was given.
    EXPECT_EQ(host->menu.random_pick_state & 1u, 1u);
    EXPECT_EQ(host->console.game_args, (std::vector<std::string>{"-dedicated", "x"}));
    EXPECT_EQ(host->frame.interpolation, 1.0f);
    EXPECT_FALSE(host->console.booted);
    EXPECT_FALSE(host->session.block.server);
    EXPECT_FALSE(host->session.block.client);
    EXPECT_EQ(host->frame.platform_name, platform::built_os_name());
#if defined(__linux__)
    // The comparison above would follow any change in built_os_name, so on Linux the literal name
    // is pinned as well.
    EXPECT_EQ(host->frame.platform_name, "linux");
#endif
}

// One line is written per import, then one per warning, in that order. Several source files of one
// import are joined with " + ", and warnings differ from imports by their level as well as their
// text.
TEST(HostNotes, UserFileImportsAndWarningsBecomeSavesLines) {
    HostContext host;
    host.console.log.echo = false;
    const std::vector<shell::UserFileImport> imports = {
        {{"game/client/prefs.cs", "game/server/prefs.cs"}, "settings.ron"},
        {{"game/client/players.cs"}, "players.ron"},
    };
    const std::vector<std::string> warnings = {"hiscores.cs: not read"};
    log_user_file_notes(host.console.log, imports, warnings);
    ASSERT_EQ(host.console.log.lines.size(), 3u);
    EXPECT_EQ(host.console.log.lines[0].text,
              "saves: imported game/client/prefs.cs + game/server/prefs.cs into settings.ron "
              "(the old file stays as a backup)");
    EXPECT_EQ(host.console.log.lines[0].level, LogLevel::normal);
    EXPECT_EQ(host.console.log.lines[1].text,
              "saves: imported game/client/players.cs into players.ron (the old file stays as "
              "a backup)");
    EXPECT_EQ(host.console.log.lines[2].text, "saves: hiscores.cs: not read");
    EXPECT_EQ(host.console.log.lines[2].level, LogLevel::warning);
}

// The seed is cut to its low 32 bits and then the lowest bit is set. 0x1234567800000002 loses its
// upper half to become 2, and setting the bit gives 3; a missing seed and 0 both end as 1, so the
// result is never zero. 0xFFFFFFFF already fits and is odd, so it passes unchanged.
TEST(HostSeeds, RandomPickSeedKeepsTheLowBitsWithTheLowestSet) {
    EXPECT_EQ(random_pick_seed(std::nullopt), 1u);
    EXPECT_EQ(random_pick_seed(0), 1u);
    EXPECT_EQ(random_pick_seed(0x1234567800000002ull), 3u);
    EXPECT_EQ(random_pick_seed(0xFFFFFFFFull), 0xFFFFFFFFu);
}

// The whole first argument has to match, ignoring case. "-tests" fails for its extra letter,
// "test" for the missing dash, and "-test" in second place does not count. An empty argument list
// must be accepted too and gives an ordinary server.
TEST_F(HostTest, OnlyAFirstArgumentOfExactlyDashTestInAnyCaseMakesATestServer) {
    struct Case {
        std::vector<std::string> args;
        bool test;
    };
    const Case kCases[] = {
        {{"-test"}, true},
        {{"-TEST"}, true},
        {{"-Test", "-x"}, true},
        {{"-x", "-test"}, false},
        {{"-tests"}, false},
        {{"test"}, false},
        {{}, false},
    };
    for (const auto& c : kCases) {
        // front() on an empty vector is undefined, so the case without arguments gets its own
        // label.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        const auto host = create(c.args);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->rules.test_server, c.test);
    }
}

TEST_F(HostTest, TheUserDataImportIsLoggedOnceTheLogIsOpen) {
    // The old-style file has to be in place before create, because the import runs while the host
    // is being created.
    fs::create_directories(user() / "game" / "client");
    write(user() / "game" / "client" / "progress.cs",
          "$krProgress::count = 1;\n$krProgress::name0 = \"Ace\";\n$krProgress::level0 = 3;\n");
    const auto host = create();
    ASSERT_TRUE(host);
    ASSERT_FALSE(host->console.log.lines.empty());
    for (const ConsoleLine& line : host->console.log.lines) {
        SCOPED_TRACE(line.text);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        // It covers all lines present, so a line from another source logged during creation would
        // fail here.
        EXPECT_EQ(line.text.rfind("user data: ", 0), 0u);
    }
    EXPECT_EQ(host->console.log.lines.front().level, LogLevel::normal);
    // The lines reached the log file too, and the import did its work.
    host->console.log.file.reset();
    const std::string log = read(user() / "logs" / "console.log");
    EXPECT_NE(log.find("user data: "), std::string::npos);
    // The imported file ends up under legacy with its relative path kept, so the user's old data
    // is not lost.
    EXPECT_TRUE(fs::exists(user() / "legacy" / "game" / "client" / "progress.cs"));
}

// Without the booted flag the shut-down skips the save and does not leave a game, which is why the
// hooks see no calls. The audio output is still closed, once here against twice for a booted host.
TEST_F(HostTest, AHostThatNeverBootedWritesNoFilesOnShutDownButClosesTheAudio) {
    auto host = create();
    ASSERT_TRUE(host);
    test::RecordingHost hooks;
    shutdown_and_save(*host, hooks);
    EXPECT_FALSE(fs::exists(user() / "settings.ron"));
    EXPECT_FALSE(fs::exists(user() / "banlist.ron"));
    EXPECT_EQ(audio_->calls_to("close_output").size(), 1u);
    EXPECT_TRUE(hooks.calls.empty());
    for (const ConsoleLine& line : host->console.log.lines) {
        EXPECT_NE(line.text, "Saving settings");
    }
}

TEST_F(HostTest, ABootedHostSavesSettingsAndBansThatReadBack) {
    auto host = create();
    ASSERT_TRUE(host);
    // Stands in for a completed boot; with the flag off the shut-down below would write neither
    // file.
    host->console.booted = true;
    shell::set_setting_string(host->user.vars, "player.name", "Ace");
    shell::Ban ban;
    ban.guid = "1234";
    ban.ip = "192.0.2.7";
    ban.until = 1900000000;
    host->user.files.bans.bans.push_back(ban);
    test::RecordingHost hooks;
    shutdown_and_save(*host, hooks);

    ASSERT_FALSE(host->console.log.lines.empty());
    bool saving = false;
    for (const ConsoleLine& line : host->console.log.lines) {
        saving = saving || (line.text == "Saving settings" && line.level == LogLevel::normal);
    }
    EXPECT_TRUE(saving);

    // The files are read back through the shell's own loaders, so the test checks that saved
    // values survive the round trip and does not depend on the exact layout of the text.
    const auto settings = shell::load_settings_file(read(user() / "settings.ron"));
    ASSERT_TRUE(settings.ok()) << settings.error();
    const shell::Vars vars = shell::settings_to_vars(*settings);
    EXPECT_EQ(shell::get_setting_string(vars, "player.name"), "Ace");

    const auto bans = shell::read_banlist_file(read(user() / "banlist.ron"));
    ASSERT_TRUE(bans.ok()) << bans.error();
    EXPECT_EQ(bans->bans, host->user.files.bans.bans);

    // The output is closed once before the game is left and once after the
    // server stops; the game is left through the rules' reset.
    EXPECT_EQ(audio_->calls_to("close_output").size(), 2u);
    EXPECT_EQ(audio_->calls_to("stop_all").size(), 1u);
    // Leaving the game works on the server state, and it must be back in its place when the
    // shut-down returns.
    ASSERT_TRUE(host->rules.server_state.has_value());
}

TEST_F(HostTest, AFailedSaveIsAConsoleErrorAndShutDownGoesOn) {
    auto host = create();
    ASSERT_TRUE(host);
    host->console.booted = true;
    // A folder where the file should go: the replace cannot succeed.
    fs::create_directories(user() / "settings.ron" / "x");
    test::RecordingHost hooks;
    shutdown_and_save(*host, hooks);
    bool reported = false;
    for (const ConsoleLine& line : host->console.log.lines) {
        reported = reported || (line.level == LogLevel::error &&
                                line.text.rfind("saves: write settings.ron: ", 0) == 0);
    }
    EXPECT_TRUE(reported);
    // The ban list is still written after the settings failed, so one bad file does not cost the
    // user the other.
    EXPECT_TRUE(fs::exists(user() / "banlist.ron"));
}

// Three remote clients over an in-memory network, connected to the host's
// server through the real handshake.
TEST_F(HostTest, ShutDownTellsEveryRemoteClientServerShutDownAndDropsTheEndpoints) {
    auto host = create();
    ASSERT_TRUE(host);
    // Pins the session clock at 100000 ms, which host_session_time reports as 100 s. Clients and
    // server are polled with this same time, so no time passes between the handshake and the
    // shut-down and timeouts cannot interfere.
    host->session.block.fixed_clock_ms = 100000.0;
    const net::NetTime now = host_session_time(host->session);
    EXPECT_EQ(now, 100s);

    auto network = std::make_shared<test::MemoryNetwork>();
    const auto server_address = net::SocketAddress::v4(10, 0, 0, 1, 28000);
    net::NetServerConfig config;
    // The clients below are constructed with the same number, 77.
    config.build = 77;
    host->session.block.server = std::make_unique<net::NetServer>(
        std::make_unique<test::MemoryTransport>(network, server_address), config, 7);

    std::vector<std::unique_ptr<net::NetClient>> clients;
    for (std::uint8_t i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<net::NetClient>(
            std::make_unique<test::MemoryTransport>(network,
                                                    net::SocketAddress::v4(10, 0, 1, i + 1, 5000)),
            77, 0, 100 + i));
        ASSERT_TRUE(clients.back()->connect(server_address, std::vector<std::uint8_t>{1}, now));
    }
    // The handshake takes several messages each way, so both sides are polled in turn. The clients
    // go first in each round so that the server finds their packets waiting. The number of rounds
    // is fixed, so a handshake that stalls fails the count below and does not hang the test.
    for (int round = 0; round < 10; ++round) {
        for (auto& client : clients) {
            client->poll(now);
        }
        host->session.block.server->poll(now);
        for (const net::ServerEvent& event : host->session.block.server->take_events()) {
            // A connection request stays pending until it is accepted by its id; here the test
            // does that in place of the host.
            if (const auto* r = std::get_if<net::ServerEvent::ConnectionRequest>(&event.detail)) {
                (void)host->session.block.server->accept_pending(r->pending_id, now);
            }
        }
    }
    ASSERT_EQ(host->session.block.server->connection_count(), 3u);
    for (auto& client : clients) {
        ASSERT_EQ(client->state(), net::ClientState::Connected);
        // Throws away the events of connecting, so that what is taken after the shut-down holds
        // only what the shut-down caused.
        client->take_events();
    }

    // The whole shut-down of a booted host: the files, then the stop.
    host->console.booted = true;
    test::RecordingHost hooks;
    shutdown_and_save(*host, hooks);
    EXPECT_TRUE(fs::exists(user() / "settings.ron"));
    EXPECT_TRUE(fs::exists(user() / "banlist.ron"));
    EXPECT_FALSE(host->session.block.server);
    EXPECT_FALSE(host->session.block.client);
    // The server object is gone by now, so its farewell must already have been sent before it was
    // destroyed. The network outlives it through the shared pointer, and one poll per client has
    // to bring the message in. If no Disconnected event arrives, reason stays empty and the
    // comparison fails.
    for (auto& client : clients) {
        client->poll(now);
        std::string reason;
        for (const net::ClientEvent& event : client->take_events()) {
            if (const auto* d = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                reason = d->reason.text();
            }
        }
        EXPECT_EQ(reason, "Server shut down");
    }
}

// Both endpoints are null here, as on a host that never opened a session, so stop_server has to
// cope with null pointers.
TEST_F(HostTest, StopServerWithoutEndpointsDoesNothing) {
    auto host = create();
    ASSERT_TRUE(host);
    stop_server(host->session);
    EXPECT_FALSE(host->session.block.server);
}

// Records each step the tick hands out, in one log shared with the menus'
// side, so a test sees the tick's order.
struct RecordingSteps : HostStepParts {
    std::vector<std::string>& log;
    const HostTimers& timers;
    std::set<ClientId> remote;
    RecordingSteps(std::vector<std::string>& l, const HostTimers& t) : log(l), timers(t) {}

    void poll_connections() override { log.push_back("poll " + std::to_string(timers.clock_ms)); }
    // Answers from the set that the test fills and writes nothing to the log, so asking the
    // question does not disturb the expected order.
    bool remote_session_live(ClientId id) override { return remote.contains(id); }
    void finish_loading_lighting() override {
        log.push_back("lighting " + std::to_string(timers.clock_ms));
    }
    void finish_solo_game() override {
        log.push_back("solo end " + std::to_string(timers.clock_ms));
    }
    void game_step() override { log.push_back("game " + std::to_string(timers.clock_ms)); }
    void send_network_output() override {
        log.push_back("send " + std::to_string(timers.clock_ms));
    }
};

// Writes into the same log as RecordingSteps, so events handed to the menus appear between the
// tick's steps in their true order. Connection events are logged by kind number: Connected is 0
// and Entered is 1.
struct LoggingSink : HostEventSink {
    std::vector<std::string>& log;
    explicit LoggingSink(std::vector<std::string>& l) : log(l) {}
    void connection_event(const ConnectionEvent& event) override {
        log.push_back("menus " + std::to_string(event.kind()));
    }
    void local_message(const gameplay::GameMessage&) override { log.push_back("message"); }
};

// Builds the context without host_create, so no files are touched and the constructor has to
// supply the server state, the event sink and the audio device itself.
class HostTickTest : public ::testing::Test {
protected:
    HostTickTest() {
        host.console.log.echo = false;
        host.rules.server_state = gameplay::new_server_state();
        host.client_side = &sink;
        auto a = std::make_unique<test::RecordingAudio>();
        audio = a.get();
        host.audio = std::move(a);
    }

    // The order of these members matters: steps and sink bind references to log and to
    // host.timers, and members are built in the order they are declared. Moving log or host below
    // them would bind references to objects not yet constructed.
    std::vector<std::string> log;
    HostContext host;
    test::RecordingHost hooks;
    RecordingSteps steps{log, host.timers};
    LoggingSink sink{log};
    test::RecordingAudio* audio = nullptr;
};

// Covers the order inside a tick: poll, queued events, timers that fall due, game step, network
// output. The clock jumps to each timer's own time while it runs, then to the end of the tick.
TEST_F(HostTickTest, OneTickRunsItsStepsInOrder) {
    host.timers.clock_ms = 1000;
    queue_host_event(host.link,
                     {HostEvent::Connection{{ConnectionEvent::Connected{}}}, std::nullopt});
    // Filed out of order on purpose of the check: from 1000 the delays 20, 1 and 33 fall at 1020,
    // 1001 and 1033. The tick ends at 1032, so it runs 1001 and then 1020 and leaves 1033 for the
    // next tick.
    file_host_timer(host.timers, 20, HostTimerKind::solo_game_end);
    file_host_timer(host.timers, 1, HostTimerKind::loading_lighting);
    file_host_timer(host.timers, 33, HostTimerKind::loading_lighting);
    host_tick(host, hooks, steps);
    const std::vector<std::string> expected = {
        "poll 1000", "menus 0", "lighting 1001", "solo end 1020", "game 1032", "send 1032",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(host.timers.clock_ms, 1032u);
    EXPECT_EQ(host.tick_stats.steps, 1u);
    EXPECT_GE(host.tick_stats.last_script_ms, 0.0);
    EXPECT_GE(host.tick_stats.last_sim_ms, 0.0);
    // After a single tick the running total must equal the last value; the times themselves vary,
    // so above they are only required not to be negative.
    EXPECT_EQ(host.tick_stats.total_script_ms, host.tick_stats.last_script_ms);

    log.clear();
    host_tick(host, hooks, steps);
    EXPECT_EQ(log,
              (std::vector<std::string>{"poll 1032", "lighting 1033", "game 1064", "send 1064"}));
}

// The clock starts at 0 and each tick adds 32 ms, so eight ticks give 256.
TEST_F(HostTickTest, EightTicksCountEightStepsAndMoveTheClockByTwoHundredFiftySix) {
    for (int i = 0; i < 8; ++i) {
        host_tick(host, hooks, steps);
    }
    EXPECT_EQ(host.tick_stats.steps, 8u);
    EXPECT_EQ(host.timers.clock_ms, 256u);
}

// Exactly one side may age the lines. The first tick adds 32 ms; once frame.aged says that the
// frame loop does it, the second tick leaves the age at 32. Without the flag the lines would age
// twice as fast.
TEST_F(HostTickTest, MessageLinesAgeByATickUnlessTheFrameLoopAgesThem) {
    gameplay::push_message_line(host.client.client_play, "hello", false);
    ASSERT_EQ(host.client.client_play.message_lines.size(), 1u);
    host_tick(host, hooks, steps);
    EXPECT_EQ(host.client.client_play.message_lines[0].age_ms, 32u);
    host.frame.aged = true;
    host_tick(host, hooks, steps);
    EXPECT_EQ(host.client.client_play.message_lines[0].age_ms, 32u);
}

TEST_F(HostTickTest, AudioUpkeepTextsBecomeConsoleWarnings) {
    audio->messages = {"device lost"};
    host_tick(host, hooks, steps);
    ASSERT_EQ(host.console.log.lines.size(), 1u);
    EXPECT_EQ(host.console.log.lines[0].text, "audio: device lost");
    EXPECT_EQ(host.console.log.lines[0].level, LogLevel::warning);
}

TEST_F(HostTickTest, ARemoteClientsEventRunsOnlyWhileTheSessionLayerKnowsIt) {
    queue_host_event(host.link, {HostEvent::Connection{{ConnectionEvent::Entered{}}}, 0x40000000});
    queue_host_event(host.link, {HostEvent::Connection{{ConnectionEvent::Entered{}}}, 0x40000001});
    // Only the second of the two queued ids is live, so the event for 0x40000000 is dropped when
    // the queue is run and "menus 1" appears once, not twice.
    steps.remote = {0x40000001};
    host_tick(host, hooks, steps);
    EXPECT_EQ(std::count(log.begin(), log.end(), "menus 1"), 1);
}

TEST_F(HostTickTest, ARulesTimerGoesToTheRulesWithTheStateCarriedBack) {
    const auto id = file_host_timer(host.timers, 10, HostTimerKind::rules_event);
    host.rules.match.rules_random_state = 12345;
    host_tick(host, hooks, steps);
    // The rules know no event under the id and do nothing, but the state went
    // out and came back with the random state.
    EXPECT_FALSE(host_timer_due(host.timers, id));
    ASSERT_TRUE(host.rules.server_state.has_value());
    // The random state travels from the match into the server state's random_seed when the state
    // comes back, which is how 12345 gets here.
    EXPECT_EQ(host.rules.server_state->random_seed, 12345u);
}

TEST_F(HostTickTest, StartingALocalGamePlaysTheMissionAloneAndJoinsThePlayer) {
    // The flags start out true so that the checks below prove the start cleared them. This
    // reference is used only before the start; afterwards the test goes through the optional
    // again, once it has checked that a state is there.
    gameplay::ServerState& state = *host.rules.server_state;
    state.solo_campaign = true;
    state.target_practice = true;
    state.rotation = {"missions/a.mis", "missions/b.mis"};
    shell::set_setting_string(host.user.vars, "player.name", "Ace");
    shell::set_setting_string(host.user.vars, "player.tank", "2");
    host_start_server(host, hooks, "missions/c.mis");

    ASSERT_TRUE(host.rules.server_state.has_value());
    EXPECT_FALSE(gameplay::flag_set(host.rules.server_state->solo_campaign));
    EXPECT_FALSE(gameplay::flag_set(host.rules.server_state->target_practice));
    // Comparing with an optional that holds false tells an explicit false from a value that was
    // never set, which a plain truth test would not.
    EXPECT_EQ(host.rules.server_state->multiplayer, std::optional<bool>(false));
    EXPECT_EQ(host.legacy.return_screen, 5);
    EXPECT_EQ(host.link.client_end, 1u);
    EXPECT_EQ(host.link.server_end, 2u);
    const auto player = local_match_player(host.link, host.rules);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, std::optional<std::string>("Ace"));
}

TEST_F(HostTickTest, LeavingTheGameEndsTheSessionAndResetsTheMatch) {
    shell::set_setting_string(host.user.vars, "player.name", "Ace");
    host_start_server(host, hooks, "missions/c.mis");
    ASSERT_TRUE(local_match_player(host.link, host.rules));
    // A timer 5000 ms ahead is still pending when the game is left, so the reset has something to
    // cancel.
    const auto round = file_host_timer(host.timers, 5000, HostTimerKind::rules_event);
    host.rules.server_state->round_timer = round;

    leave_game(host, hooks);
    EXPECT_FALSE(host.link.player_session);
    EXPECT_FALSE(host.link.client_end);
    EXPECT_FALSE(host.link.server_end);
    EXPECT_TRUE(host.link.local_sessions.empty());
    EXPECT_TRUE(host.rules.match.connection_players.empty());
    EXPECT_TRUE(host.rules.server_state->players.empty());
    EXPECT_FALSE(host.rules.server_state->round_timer);
    // The rules' reset cancels it through the host interface.
    EXPECT_NE(
        std::find(hooks.calls.begin(), hooks.calls.end(), "cancel_event " + std::to_string(round)),
        hooks.calls.end());
    EXPECT_EQ(host.legacy.return_screen, 255);
    EXPECT_EQ(audio->calls_to("stop_all").size(), 1u);
    // The music plays on here because music_stop was not set; the dedicated server case sets it
    // and expects one stop.
    EXPECT_TRUE(audio->calls_to("stop_music").empty());
    EXPECT_FALSE(host.quit_requested);
}

// With the dedicated flag on, leaving the game also requests the end of the program, which the
// ordinary case above must not do. The time scale is compared as an integer setting, so both its
// form and its value count.
TEST_F(HostTickTest, LeavingADedicatedServersGameEndsTheProgram) {
    host.rules.server_state->dedicated = true;
    host.music_stop = true;
    leave_game(host, hooks);
    EXPECT_TRUE(host.quit_requested);
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::IntForm{1}));
    EXPECT_EQ(audio->calls_to("stop_music").size(), 1u);
}

// While the callback runs, the server state is out on loan, and starting or leaving a game would
// need it as well. Both calls must panic at once; after the callback the state has to be back in
// the host even though panics were thrown and caught inside it.
TEST_F(HostTickTest, StartingOrLeavingWhileTheStateIsLentStopsTheEngineThread) {
    lend_server_state(host.rules, hooks, [&](gameplay::ServerState&, gameplay::HostHooks&) {
        EXPECT_THROW(host_start_server(host, hooks, "missions/c.mis"), platform::Panic);
        EXPECT_THROW(leave_game(host, hooks), platform::Panic);
    });
    EXPECT_TRUE(host.rules.server_state.has_value());
}

TEST_F(HostTickTest, AHostedGameJoinsTheLocalPlayerWithTheRulesArguments) {
    shell::set_setting_string(host.user.vars, "player.name", "Ace");
    // The join arguments are supplied through the hooks' settings, separately from the host's own
    // variables set above.
    hooks.settings["player.name"] = "Ace";
    hooks.settings["player.team"] = "";
    hooks.settings["player.tank"] = "1";
    HostClientSide client_side(host, hooks);
    host.local_games.start_hosted_game(hooks, client_side, "missions/c.mis", false, true);
    // A hosted game marks the state as multiplayer, where host_start_server in the earlier test
    // leaves it explicitly false.
    EXPECT_EQ(host.rules.server_state->multiplayer, std::optional<bool>(true));
    const auto player = local_match_player(host.link, host.rules);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, std::optional<std::string>("Ace"));
}

}  // namespace
}  // namespace kr::engine
