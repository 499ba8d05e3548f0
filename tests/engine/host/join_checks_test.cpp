// A client host joins a real server host over loopback: both tick as the
// game does, and what the client's menus are told when a check fails is the
// text the player reads.

#include "engine/host/join_checks.h"

#include <array>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_mods.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "gameplay/fingerprint.h"
#include "gameplay/server_start.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// A limit in real time for one join. It only decides how long a stuck test runs; a join that works
// ends as soon as its result is seen.
constexpr auto kSocketWait = std::chrono::seconds(10);

// Binary mode keeps line ends as they are, so a file that is read and written back differs only by
// what the test adds.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before a host reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The player's machine: its own copy of the development asset set, which a
// test may change before the host reads it.
struct ClientMachine {
    fs::path root;
    // The hooks and parts below are built with a reference to the host, so it has to be declared
    // before them.
    HostContext host;
    HostRulesHooks hooks{host};
    HostParts parts{host, hooks};
    test::MenuSink sink;

    // The name goes into the folder's name, which keeps one test's copy apart from another's.
    explicit ClientMachine(const std::string& name)
        : root(test::make_dev_asset_dir("join_" + name, "assets")) {
        fs::create_directories(root / "user");
    }
    ~ClientMachine() { test::remove_dev_asset_dir(root); }

    // What the boot does, over the folder as the test left it.
    void boot(std::vector<assets::ModRecord> mods = {}) {
        host.console.log.echo = false;
        host.audio = std::make_unique<test::RecordingAudio>();
        host.data.asset_dir = root / "assets";
        host.user.dir = root / "user";
        // The index is built from the mod list before the list is moved into it on the next line;
        // the other way round it would see an empty list.
        host.data.assets = assets::build_asset_index(host.data.asset_dir, root / "user", mods);
        host.data.assets.mods = std::move(mods);
        host.rules.server_state = gameplay::new_server_state();
        // The host and its menu sink point at each other: the host reports connection events to
        // the sink, where the tests read them.
        host.client_side = &sink;
        sink.host = &host;
        // Takes the place of the usual way of opening sockets, so that the client binds to
        // loopback only. A bind error is passed on as the result.
        host.session.block.transport_factory =
            [](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
            return std::unique_ptr<net::Transport>(std::move(*pair));
        };
        // Comes last because reading the game data needs the asset index and folders set above.
        hooks.reload_game_data();
    }

    // Gives the reason of the first drop among the events; nullopt means that the sink has not
    // been told of one.
    std::optional<std::string> dropped_reason() const {
        for (const ConnectionEvent& event : sink.events) {
            if (const auto* dropped = std::get_if<ConnectionEvent::Dropped>(&event.detail)) {
                return dropped->reason;
            }
        }
        return std::nullopt;
    }
};

class JoinChecks : public test::DevAssetHost {
protected:
    void start_server() {
        hooks.set_setting(gameplay::SettingKey::max_players, "8");
        lend_server_state_or_stop(host.rules, hooks,
                                  [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                      gameplay::createServer(state, h, true, "missions/kr1_5.ron");
                                  });
        // A failed ASSERT leaves only this helper, not the calling test, which would go on without
        // a server.
        ASSERT_TRUE(host.session.block.server);
    }

    // Ticks both hosts until the client is dropped (its reason) or the server
    // holds it as loaded (none).
    std::optional<std::string> join(ClientMachine& client) {
        HostParts server_parts(host, hooks);
        // The port is asked of the running server instead of being fixed, so the test works with
        // whichever one it was given.
        const auto port = server_local_address(host.session.block)->port;
        join_remote_server(client.host.link, client.host.client, client.host.loading,
                           client.host.user, {"127.0.0.1:" + std::to_string(port), "", "Remy"});
        const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
        while (std::chrono::steady_clock::now() < deadline) {
            // Both hosts run by turns on this one thread, so a message sent in one tick is
            // answered in a later one and the loop has to go round many times.
            host_tick(host, hooks, server_parts);
            host_tick(client.host, client.hooks, client.parts);
            // The drop is looked at before the server's list, so a refused client is never
            // reported as having joined.
            if (const auto reason = client.dropped_reason()) {
                return reason;
            }
            for (const auto& [id, remote] : host.session.block.clients) {
                // The server's own view is used: a client counts as joined once the server has
                // marked it as loaded, not when it merely has a connection.
                if (remote.loaded) {
                    return std::nullopt;
                }
            }
            std::this_thread::yield();
        }
        ADD_FAILURE() << "the join neither failed nor finished";
        // A text and not nullopt, because nullopt would tell the caller that the join had worked.
        return "time-out";
    }
};

TEST_F(JoinChecks, AClientWithTheSameGameLoadsTheMissionAndTellsItsMenus) {
    start_server();
    ClientMachine client("same");
    client.boot();
    EXPECT_EQ(join(client), std::nullopt);
    EXPECT_TRUE(client.host.mission.loaded);
    EXPECT_TRUE(client.host.session.block.client);
    const std::uint32_t defs = gameplay::definition_fingerprint(client.host.data.defs).count;
    // The progress the menus show: every definition, then every object.
    std::uint32_t progress = 0;
    std::optional<std::uint32_t> total;
    std::uint32_t objects = 0;
    for (const ConnectionEvent& event : client.sink.events) {
        if (const auto* piece = std::get_if<ConnectionEvent::DefinitionProgress>(&event.detail)) {
            ++progress;
            // The numbers must run 1, 2, 3 and on without a gap or a repeat, and carry the same
            // total throughout; the count after the loop shows that the last one equals that
            // total.
            EXPECT_EQ(piece->number, progress);
            EXPECT_EQ(piece->count, defs);
        } else if (const auto* t = std::get_if<ConnectionEvent::ObjectTotal>(&event.detail)) {
            total = t->count;
        } else if (std::holds_alternative<ConnectionEvent::ObjectLoaded>(event.detail)) {
            ++objects;
        }
    }
    EXPECT_EQ(progress, defs);
    ASSERT_TRUE(total);
    EXPECT_GT(*total, 0u);
    // The total announced for the mission has to match the number of single object events, or a
    // progress bar based on it would stop short or overrun.
    EXPECT_EQ(objects, *total);
    EXPECT_EQ(client.host.session.block.client->connection()->config().timeout,
              std::chrono::seconds(10));
    // The server's game messages reached the receiver: the mission's title
    // for the loading screen and the player's own row on the score board.
    EXPECT_EQ(client.host.client.received.load_info_text, "Driftwood Bend");
    EXPECT_EQ(client.host.client.client_play.player_list.player_rows.size(), 1u);
}

TEST_F(JoinChecks, AMissingMissionNamesTheMapAndWhereToGetIt) {
    start_server();
    ClientMachine client("missing");
    // Removed before boot, so the client's asset index never contains the mission.
    fs::remove(client.root / "assets" / "missions" / "kr1_5.ron");
    client.boot();
    EXPECT_EQ(join(client),
              "You don't have the map \"kr1_5\" (missions/kr1_5.ron) the server plays: install "
              "the mod that has it, or copy the map into your mods folder");
    // After a refusal the client must be back in the state without a session: no connection and no
    // id of its own.
    EXPECT_FALSE(client.host.session.block.client);
    EXPECT_FALSE(client.host.session.block.own_id);
}

TEST_F(JoinChecks, ADifferentMissionFileIsRefused) {
    start_server();
    ClientMachine client("different");
    const fs::path mission = client.root / "assets" / "missions" / "kr1_5.ron";
    // A comment at the end changes nothing in the mission's meaning. The client is refused all the
    // same, so the check compares the file's contents and not what they describe.
    write_file(mission, read_file(mission) + "\n// edited here\n");
    client.boot();
    EXPECT_EQ(join(client), "You don't have this mission (or it differs)");
}

TEST_F(JoinChecks, DifferentGameDataGivesBothCounts) {
    start_server();
    ClientMachine client("data");
    const fs::path tanks = client.root / "assets" / "data" / "tanks.ron";
    std::string text = read_file(tanks);
    const std::size_t at = text.find("max_speed: ");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 11 characters long, so the digit lands directly before the number: a
    // speed of 20, say, would become 120. The file still parses and has as many definitions as
    // before.
    text.insert(at + 11, "1");
    write_file(tanks, text);
    client.boot();
    const std::optional<std::string> reason = join(client);
    // Counted once the mission's own definitions are in too.
    const std::uint32_t here = gameplay::definition_fingerprint(client.host.data.defs).count;
    const std::uint32_t there = gameplay::definition_fingerprint(host.data.defs).count;
    // Equal counts show that the refusal comes from the contents of the definitions; a check of
    // their number alone would let this client in.
    EXPECT_EQ(here, there);
    EXPECT_EQ(reason, "Game data differs from the server's (" + std::to_string(here) +
                          " defs here, " + std::to_string(there) + " there)");
}

TEST_F(JoinChecks, AGameplayModTheServerLacksEndsTheJoinBeforeAnyDataLoads) {
    start_server();
    ClientMachine client("mods");
    write_file(client.root / "user" / "mods" / "Heavy" / "mod.ron",
               R"((name: "Heavy Rules", version: "1.2"))");
    write_file(client.root / "user" / "mods" / "Heavy" / "data" / "weapons.ron", "[]");
    // Needed before boot sets it, because list_mods runs first, as boot's argument, and looks for
    // the mods under this folder.
    client.host.user.dir = client.root / "user";
    client.boot(list_mods(client.host.user));
    ASSERT_EQ(client.host.data.assets.mods.size(), 1u);
    const std::size_t used_before = client.host.data.used_data_names.size();
    EXPECT_EQ(join(client),
              "This server's game is modded differently: disable the mod \"Heavy Rules 1.2\" (the "
              "server does not use it). Change your mods in Options > Mods and restart.");
    // The same number of data names as before the join: the mod check ended it before the server's
    // list was loaded.
    EXPECT_EQ(client.host.data.used_data_names.size(), used_before);
}

TEST_F(JoinChecks, AServerNamedPathOutsideTheAssetFolderIsRefused) {
    start_server();
    host.data.used_data_names.push_back("../../outside.ron");
    ClientMachine client("outside");
    // Seen from assets/data, the server's name leads to this file. It exists and is readable, so
    // only the check of the path can refuse it.
    write_file(client.root / "outside.ron", "[]");
    client.boot();
    EXPECT_EQ(join(client),
              "The server named a file outside the asset folder: \"../../outside.ron\"");
    for (const std::string& used : client.host.data.used_data_names) {
        EXPECT_EQ(used.find("outside"), std::string::npos) << used;
    }
}

TEST(JoinChecksPaths, OnlyRelativePathsInsideTheAssetFolderPass) {
    struct Case {
        std::string path;
        bool passes;
    };
    // Two dots count only as a whole part of the path, so "a..b/c.ron" passes while "missions/.."
    // does not, even though it stays inside the folder. A backslash separates parts just like a
    // slash, and a drive letter is refused with or without a slash after it. The path with a null
    // character needs its length given, or the string would end at that character.
    const Case cases[] = {
        {"missions/kr1_5.ron", true},
        {"./data/tanks.ron", true},
        {"tanks", true},
        {"a..b/c.ron", true},
        {"/etc/passwd", false},
        {"\\\\host\\share\\x.ron", false},
        {"C:/games/x.ron", false},
        {"c:x.ron", false},
        {"../x.ron", false},
        {"missions/../../x.ron", false},
        {"missions\\..\\..\\x.ron", false},
        {"missions/..", false},
        {std::string("missions/a\0.ron", 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto problem = server_path_problem(c.path);
        EXPECT_EQ(!problem.has_value(), c.passes);
    }
    // The null character is written out as a backslash and 0, so the message shows the whole path
    // instead of ending in the middle.
    EXPECT_EQ(server_path_problem(std::string("a\0b", 3)),
              "The server named a file outside the asset folder: \"a\\0b\"");
    // The reason is logged: a line break in the path stays on its one line.
    EXPECT_EQ(server_path_problem(std::string("\0\r/a\n.ron", 9)),
              "The server named a file outside the asset folder: \"\\0\\r/a\\n.ron\"");
}

TEST_F(JoinChecks, AMessageForAnEndedSessionChangesNothing) {
    // With no session of its own, the host must drop messages for session 7. The second one even
    // names a path that would otherwise end a join, yet no event may be queued for it.
    ASSERT_FALSE(host.session.block.own_id);
    host.mission.loaded.reset();
    check_join_mission(host, hooks, 7, session::MissionInfo{"missions/kr1_5.ron", 1});
    check_join_mission(host, hooks, 7, session::LoadData{"1", {"../x.ron"}, 1, 1});
    EXPECT_FALSE(host.mission.loaded);
    EXPECT_TRUE(host.link.events.empty());
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(JoinChecks, TheMissionTheServerNamesMustBeAnAssetHere) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"missions/nowhere.ron",
         "You don't have the map \"nowhere\" (missions/nowhere.ron) the server plays: install "
         "the mod that has it, or copy the map into your mods folder"},
        {"../missions/kr1_5.ron",
         "The server named a file outside the asset folder: \"../missions/kr1_5.ron\""},
        {"/tmp/kr1_5.ron", "The server named a file outside the asset folder: \"/tmp/kr1_5.ron\""},
    };
    ClientId id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sink.events.clear();
        // A new id for each case, 41, 42 and 43, as the previous session has been ended by its
        // refusal.
        host.link.local_sessions.insert(++id);
        host.session.block.own_id = id;
        // Loads a mission first, so that the expectation below shows the refusal clearing it
        // rather than finding none.
        hooks.set_mission("missions/kr1_5.ron");
        ASSERT_TRUE(host.mission.loaded);
        check_join_mission(host, hooks, id, session::MissionInfo{c.path, 1});
        HostClientSide client_side(host, hooks);
        // The check only queues the drop; the menus hear of it when the queued events are
        // processed here.
        process_host_events(host.link, host.rules, hooks, client_side);
        EXPECT_FALSE(host.mission.loaded);
        EXPECT_FALSE(host.session.block.own_id);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0], (ConnectionEvent{ConnectionEvent::Dropped{c.reason}}));
    }
}

TEST_F(JoinChecks, KnownDataIsNotLoadedAgainAndEveryDefinitionIsCounted) {
    host.link.local_sessions.insert(50);
    host.session.block.own_id = 50;
    const std::vector<std::string> used = host.data.used_data_names;
    const std::size_t entries = host.data.defs.entries.size();
    const gameplay::DefinitionFingerprint here = gameplay::definition_fingerprint(host.data.defs);
    ASSERT_GT(here.count, 0u);
    // Known in another letter case: nothing is read twice.
    check_join_mission(host, hooks, 50,
                       session::LoadData{"7", {"TANKS", "./Sounds"}, here.digest, 3});
    HostClientSide client_side(host, hooks);
    process_host_events(host.link, host.rules, hooks, client_side);
    EXPECT_EQ(host.data.used_data_names, used);
    EXPECT_EQ(host.data.defs.entries.size(), entries);
    // One event for each definition, and the last says n of n, so the progress reaches its end
    // although no file had to be read.
    ASSERT_EQ(sink.events.size(), here.count);
    EXPECT_EQ(sink.events.back(),
              (ConnectionEvent{ConnectionEvent::DefinitionProgress{here.count, here.count}}));
    EXPECT_EQ(host.session.block.own_id, 50u);

    // No definitions at all still shows one step.
    HostContext empty;
    empty.console.log.echo = false;
    HostRulesHooks empty_hooks(empty);
    test::MenuSink empty_sink;
    empty.client_side = &empty_sink;
    empty.rules.server_state = gameplay::new_server_state();
    empty.link.local_sessions.insert(2);
    empty.session.block.own_id = 2;
    // The digest is that of an empty set of definitions and matches on both sides, so the check
    // passes; a total of 0 is shown as step 1 of 1.
    check_join_mission(
        empty, empty_hooks, 2,
        session::LoadData{"1", {}, gameplay::definition_fingerprint(empty.data.defs).digest, 0});
    HostClientSide empty_side(empty, empty_hooks);
    process_host_events(empty.link, empty.rules, empty_hooks, empty_side);
    const std::vector<ConnectionEvent> one_step = {{ConnectionEvent::DefinitionProgress{1, 1}}};
    EXPECT_EQ(empty_sink.events, one_step);
}

TEST_F(JoinChecks, TheServersSoundsScoresAndResetReachTheClient) {
    host.link.local_sessions.insert(60);
    host.session.block.own_id = 60;
    auto& audio = static_cast<test::RecordingAudio&>(*host.audio);
    // The recorder knows this one sound only; the name "Unknown" sent below must leave no call.
    audio.profiles = {"Horn"};
    audio.calls.clear();
    // The position travels as the raw bits of three floats and must come out as exactly 1, 2 and
    // -3.
    const std::array<std::uint32_t, 3> bits = {std::bit_cast<std::uint32_t>(1.0f),
                                               std::bit_cast<std::uint32_t>(2.0f),
                                               std::bit_cast<std::uint32_t>(-3.0f)};
    check_join_mission(host, hooks, 60, session::Sound{"Horn", bits});
    check_join_mission(host, hooks, 60, session::Sound{"Unknown", std::nullopt});
    // A second recorder gets the wanted call directly, so the expected text needn't be written out
    // by hand.
    test::RecordingAudio expected;
    (void)expected.play_profile("Horn", audio::Vec3{1.0f, 2.0f, -3.0f});
    EXPECT_EQ(audio.calls_to("play_profile"), expected.calls);

    check_join_mission(host, hooks, 60, session::PlayerRows{{{{5, 1, 2, 3}}}});
    check_join_mission(host, hooks, 60, session::Pings{{{5, 80}}});
    // The first number of the row, 5, is the player's key, and the other three are stored in their
    // order. The ping for the same player then turns on the ping column.
    EXPECT_EQ(host.client.client_play.player_list.stats.at(5),
              (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_TRUE(host.client.client_play.player_list.has_ping_column);

    hooks.set_mission("missions/kr1_5.ron");
    // Cleared after loading the mission, so that the flag seen at the end can only come from the
    // reset.
    host.mission.changed = false;
    check_join_mission(host, hooks, 60, session::LoadReset{});
    EXPECT_FALSE(host.mission.loaded);
    EXPECT_TRUE(host.mission.changed);
}

}  // namespace
}  // namespace kr::engine
