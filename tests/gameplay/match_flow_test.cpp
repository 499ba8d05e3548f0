/*
 * Runs the server's match flow on a recording host with a simulated clock: start a server, load a
 * mission, arm the round when a client is in, end it and move on to the next mission. Time passes
 * only when a test advances the host, which fires the events filed so far and writes them to the
 * same log as the other calls, so order and timing can be compared as text. The later tests take
 * single pieces of that path, such as round length, rotation settings, restarts, the game summary
 * and tank scales. Most start from two_mission_host, and LocalRound brings a local game to the
 * point where its round is running.
 */
#include "gameplay/match_flow.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/scrambler.h"
#include "gameplay/client_commands.h"
#include "gameplay/host_hooks.h"
#include "gameplay/mission_phases.h"
#include "gameplay/pickups.h"
#include "gameplay/round_start.h"
#include "gameplay/scale_table.h"
#include "gameplay/server_start.h"
#include "gameplay/spawn_points.h"
#include "gameplay/tank_destruction.h"
#include "gameplay/timed_event.h"
#include "support/client_load.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

constexpr const char* kFirst = "missions/kr1_1.ron";
constexpr const char* kSecond = "missions/kr1_2.ron";
// These two numbers are positions in the power_ups entries that two_mission_host fills, so they
// must change together with the order of that list.
constexpr std::uint16_t kHealth = 0;
constexpr std::uint16_t kTestPowerup = 1;

void add_tank_kind(GameplayData& data, const std::string& name) {
    // The size is read before the entry is appended, which makes it the new entry's position.
    data.tanks.index[name] = static_cast<std::uint16_t>(data.tanks.entries.size());
    TankEntry entry;
    entry.name = name;
    data.tanks.entries.push_back(entry);
}

// A host that knows two missions of the green world, one tank kind, and a
// rotation of both missions.
RecordingHost two_mission_host() {
    RecordingHost host;
    host.missions = {{kFirst, "Green Hills"}, {kSecond, "Blue Lake"}};
    // The setting uses short names; the server turns them into full paths such as
    // missions/kr1_1.ron.
    host.set(SettingKey::map_rotation, "kr1_1, kr1_2");
    add_tank_kind(host.data, "GoldHeavyTank");
    host.data.power_ups.index["health"] = kHealth;
    host.data.power_ups.index["testpowerup"] = kTestPowerup;
    host.data.power_ups.entries = {PowerUpEntry{"Health", {}, {}, {}, {}, PickupKind::health},
                                   PowerUpEntry{"TestPowerup", {}, {}, {}, {}, PickupKind::other}};
    // Without this switch the log would hold no "fire" lines, and the timing checks that read them
    // would find nothing.
    host.log_fires = true;
    return host;
}

// A client as the join rules leave it, driving the first tank kind.
PlayerId join_client(ServerState& state, RecordingHost& host) {
    const PlayerId id = add_match_player(state, host, ConnectionKind::remote_client);
    // Index 0 is the GoldHeavyTank, the only kind two_mission_host enters, so the client has a
    // tank to spawn with once its load is done.
    state.players[id].tank_def = 0;
    return id;
}

// Plays the client's side of the three load phases, with the host's reports
// in between, as a real client and host would answer at once.
void finish_load(ServerState& state, RecordingHost& host, PlayerId id) {
    // The load has to be started before it can be acknowledged. Finishing it is also what arms the
    // round for the first client and hands the time left to a later one.
    send_mission_load(state, host, id);
    test::acknowledge_load_phases(state, host, id);
}

std::vector<std::string> fires(const RecordingHost& host) {
    return host.calls_to("fire");
}

// Every expected line occurs in the log, in this order (other lines may lie
// between them).
void expect_in_order(const std::vector<std::string>& calls,
                     const std::vector<std::string>& expected) {
    // The position only moves forward and steps past each match, so a line expected twice must
    // occur twice in the log.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        while (at < calls.size() && calls[at] != line) {
            ++at;
        }
        // A fatal assertion leaves only this helper. The calling test carries on, and its later
        // checks may fail as a consequence of the first one.
        ASSERT_LT(at, calls.size()) << "missing, or out of order: " << line;
        ++at;
    }
}

// The expected text goes through RecordingHost::describe, so a test states a message by its fields
// and needs no knowledge of how the log spells it.
std::string sent(PlayerId id, const GameMessage& message) {
    return "send_to_player 1 " + std::to_string(id) + " " + RecordingHost::describe(message);
}

TEST(MatchFlow, ANetworkServerRunsARoundIntoTheNextMission) {
    RecordingHost host = two_mission_host();
    // One slot names a tank kind the host knows and one does not, so a single bot is expected out
    // of two slots.
    host.bot_slots_result = {new_bot_slot("GoldHeavyTank", "Ann", "BlueTeam"),
                             new_bot_slot("NoSuchTank", "Ghost", "")};
    // The pickup step further down takes object 500, so it is entered as an existing object before
    // the server starts.
    host.objects.insert(500);  // a power-up of the mission
    ServerState state = new_server_state();

    host_custom_game(state, host, kFirst, false, true);
    EXPECT_EQ(state.rotation, (std::vector<std::string>{kFirst, kSecond}));
    EXPECT_EQ(state.game_type, "Team Battlemode");
    ASSERT_TRUE(state.team_table);
    // Ids are handed out in one sequence: the teams take 2000 and 2001, the bot 2002, the first
    // client 2003 and the late one 2004. The literal ids in the logs below rest on that, so
    // another team or bot at the start would shift them.
    EXPECT_EQ(state.team_table->at(0).id, 2000u);
    EXPECT_EQ(state.team_table->at(1).id, 2001u);
    // The unknown tank kind makes no bot.
    EXPECT_EQ(state.bot_ids, (std::vector<PlayerId>{2002}));
    EXPECT_TRUE(state.mission_loaded);
    EXPECT_TRUE(flag_set(state.game_running));
    // The number after the arrow is the id of the filed event. A network start files its mission
    // change as event 1, so the round's countdown becomes event 2.
    expect_in_order(host.calls, {
                                    R"(console_print "Starting multiplayer mode")",
                                    "allow_connections true",
                                    "schedule_event 0 -> 1",
                                    "request_mission_change",
                                    R"(console_print "*** LOADING MISSION: missions/kr1_1.ron")",
                                    R"(console_print "*** Stage 1 load")",
                                    R"(load_mission "missions/kr1_1.ron")",
                                    R"(console_print "*** Stage 2 load")",
                                    R"(set_mission "missions/kr1_1.ron")",
                                    R"(console_print "*** Mission loaded")",
                                });

    const PlayerId first = join_client(state, host);
    // The start has already been checked; clearing here keeps its lines from matching what is
    // expected of the client's load.
    host.calls.clear();
    finish_load(state, host, first);
    // The round lasts 900 s and the countdown comes 35 s before its end, hence 900000 - 35000 =
    // 865000. Tanks are numbered as they spawn: the client's is 1 and the bot's is 2. The clock
    // goes out before the tank, and the bot's tank follows the client's.
    expect_in_order(host.calls, {
                                    sent(first, MissionStartPhase1{"1", kFirst, ""}),
                                    R"(send_load_phase1 2003 "1")",
                                    sent(first, MissionStartPhase2{"1", kFirst}),
                                    R"(send_load_phase2 2003 "missions/kr1_1.ron" 2 "1")",
                                    sent(first, MissionStartPhase3{"1", kFirst}),
                                    sent(first, MissionStart{"1"}),
                                    // The round is armed: countdown 865 s away.
                                    "schedule_event 865000 -> 2",
                                    sent(first, SyncClock{"900", "0"}),
                                    "spawn_tank 0 1 2003 -> 1",
                                    R"(set_object_transform 1 "0 0 300 1 0 0 0")",
                                    "set_control_object 2003 1",
                                    // The first player in brings the bots' tanks.
                                    "spawn_tank 0 1 2002 -> 2",
                                });
    EXPECT_EQ(state.players[first].phase, 4);
    EXPECT_EQ(state.players[first].tank, 1u);

    // The tank is destroyed with no killer: the player is told to press
    // SPACE, and its SpawnPlayer brings a new tank while the wreck stays.
    host.advance_to(20000, state);
    // The host has to report tank 1 as destroyed as well as the rule being told of it. The two
    // zeros that follow stand for a death without a killer.
    host.destroyed_tanks.insert(1);
    tank_destroyed(state, host, 1, 0, 0);
    // The player keeps pointing at the wreck until SpawnPlayer is handled, which then gives it
    // tank 3, since 2 went to the bot.
    EXPECT_EQ(state.players[first].tank, 1u);
    EXPECT_EQ(state.players[first].deaths, 1u);
    handle_client_command(state, host, first, SpawnPlayer{});
    EXPECT_EQ(state.players[first].tank, 3u);
    expect_in_order(
        host.calls,
        {sent(first, ServerMessage{MessageText::tagged("%1 has been eliminated!"),
                                   MsgClientKilled{MessageText{}, MessageText{}}}),
         sent(first, CenterPrint{MessageText::plain(kBrainSeparatedText), "0", "1", false}),
         "spawn_tank 0 1 2003 -> 3", "set_control_object 2003 3"});

    // A health pack taken heals and becomes a test power-up 5 s later.
    host.advance_to(30000, state);
    // The time is 30000 and the change is due 5000 ms later, so the step to 40000 passes it at
    // 35000. Healing shows as damage of -100 to tank 3, the one the player drives now.
    update_pickups(state, host, kHealth, 500, 3);
    host.advance_to(40000, state);
    expect_in_order(host.calls, {"damage_tank_by_text 3 -100", "fire ReEnableObject 35000",
                                 "set_object_def_b 500 " + std::to_string(kTestPowerup)});

    // A client entering late gets the time that is left.
    host.advance_to(600000, state);
    const PlayerId late = join_client(state, host);
    // The round is already armed, so this load starts no second one. The client is told 900 - 600
    // = 300 s.
    finish_load(state, host, late);
    expect_in_order(host.calls, {sent(late, SyncClock{"300", "0"})});
    EXPECT_EQ(state.players[late].joined_time_left_s, 300.0);

    host.calls.clear();
    // A single step of the clock plays out the rest of the round and the change of mission, firing
    // each event at its own due time.
    host.advance_to(1000000, state);
    // The list is compared whole, so an extra event fails too. The next mission comes 3 s after
    // the end of the round, and a network server waits another 5 s for stage 2: 900000 + 3000 +
    // 5000 = 908000.
    EXPECT_EQ(fires(host), (std::vector<std::string>{
                               "fire RoundCountdown 865000",
                               "fire RoundTimeUp 900000",
                               "fire RoundEnd 900000",
                               "fire NextMission 903000",
                               "fire MissionLoadStage2 908000",
                           }));
    // Both clients see the countdown, get their statistics under their own entry times of 900 and
    // 300, and are told of the new mission. The load phases start again for both after stage 2,
    // now carrying mission number 2.
    expect_in_order(host.calls,
                    {
                        "fire RoundCountdown 865000",
                        sent(first, SyncClock{"35", "1"}),
                        sent(late, SyncClock{"35", "1"}),
                        "fire RoundEnd 900000",
                        // The statistics carry the time left at each entry.
                        R"(set_player_text 2003 "900")",
                        R"(set_player_text 2004 "300")",
                        R"(console_print "*** MISSION RESET")",
                        "fire NextMission 903000",
                        R"(console_print "*** ENDING MISSION")",
                        sent(first, MissionEnd{"1"}),
                        "reset_player_connection 2003",
                        R"(console_print "*** LOADING MISSION: missions/kr1_2.ron")",
                        sent(first, ClearCenterPrint{}),
                        sent(late, ClearCenterPrint{}),
                        sent(first, ClearBottomPrint{}),
                        sent(first, ServerMessage{MessageText::plain(""),
                                                  MsgLoadInfo{MessageText::plain("Blue Lake")}}),
                        sent(first, ServerMessage{MessageText::plain(""), MsgLoadInfoDone{}}),
                        "schedule_event 5000 -> 7",
                        "fire MissionLoadStage2 908000",
                        R"(set_mission "missions/kr1_2.ron")",
                        sent(first, MissionStartPhase1{"2", kSecond, ""}),
                        sent(late, MissionStartPhase1{"2", kSecond, ""}),
                        sent(first, GameStart{}),
                    });
    EXPECT_EQ(state.mission_name, kSecond);
    EXPECT_EQ(state.mission_counter, 2u);
    EXPECT_TRUE(flag_set(state.game_running));
    // A game is running again, yet its round has no clock: no client has acknowledged the second
    // mission's load, and that is the step that arms a round.
    EXPECT_FALSE(state.round_armed);
    EXPECT_FALSE(flag_set(state.round_over));
    // The change of mission takes players back to phase 0 without a tank, so the earlier tank
    // number cannot carry over into the new mission.
    EXPECT_EQ(state.players[first].phase, 0);
    EXPECT_FALSE(state.players[first].tank);
}

// A local server on the first mission with one client that has loaded; the
// clock is at 0 when the round arms.
struct LocalRound {
    RecordingHost host = two_mission_host();
    ServerState state = new_server_state();
    PlayerId client = 0;

    // The length and rotation must be set before the client loads, because the end of the load
    // files the round's events from that length.
    explicit LocalRound(float round_length_s) {
        state.round_length_s = round_length_s;
        state.rotation = {kFirst, kSecond};
        createServer(state, host, false, kFirst);
        client = join_client(state, host);
        finish_load(state, host, client);
    }
};

TEST(MatchFlow, TheRoundClockFollowsTheRoundLength) {
    struct Case {
        float length;
        std::vector<std::string> fired;
    };
    // The countdown is filed only when the round is longer than its 35 s lead: 900 s gives one at
    // 865000, 20 s gives none. A length of 0 means no limit and files nothing.
    const Case kCases[] = {
        // A local game loads stage 2 at once, so no MissionLoadStage2 fires.
        {900.0f,
         {"fire RoundCountdown 865000", "fire RoundTimeUp 900000", "fire RoundEnd 900000",
          "fire NextMission 903000"}},
        {20.0f, {"fire RoundTimeUp 20000", "fire RoundEnd 20000", "fire NextMission 23000"}},
        {0.0f, {}},
        // 0.5 s files a time-up that finds the length truncating to 0.
        {0.5f, {"fire RoundTimeUp 500"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        LocalRound round(c.length);
        round.host.calls.clear();
        round.host.advance_to(1000000, round.state);
        // Nothing follows NextMission although the clock runs on to 1000000, as no client loads
        // the second mission and its round is never armed.
        EXPECT_EQ(fires(round.host), c.fired);
    }
}

TEST(MatchFlow, ALateJoinerIsNeverSentANegativeTimeLeft) {
    struct Case {
        float length;
        std::uint32_t join_ms;
        const char* sent;
        double left;
    };
    // The time left is the length minus the time since the start, held at 0 or above: 900 - 1.5
    // gives 898.5, while 20 - 21.5 would be -1.5 and shows as 0.
    const Case kCases[] = {
        {900.0f, 600000, "300", 300.0},
        {900.0f, 1500, "898.5", 898.5},
        // Past the end (the round over, the next mission not yet loaded) and
        // a round without a limit: both show 0, not a clock below zero.
        {20.0f, 21500, "0", 0.0},
        {0.0f, 5000, "0", 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.join_ms);
        RecordingHost host = two_mission_host();
        ServerState state = new_server_state();
        state.round_length_s = c.length;
        // The round is marked as armed by hand, so joining only reports the time. No events are
        // filed, and the test can place the clock past the end of the round without ending it.
        state.round_armed = true;
        state.round_start_ms = 0;
        host.now = c.join_ms;
        const PlayerId id = join_client(state, host);
        start_round_for_player(state, host, id);
        // One message is expected, with the time as text; the same figure must be kept in the
        // player's record and come from remaining_round_seconds.
        EXPECT_EQ(host.calls_to("send_to_player"),
                  std::vector<std::string>{sent(id, SyncClock{c.sent, "0"})});
        EXPECT_EQ(state.players[id].joined_time_left_s, c.left);
        EXPECT_EQ(remaining_round_seconds(state, c.join_ms), c.left);
    }
}

TEST(MatchFlow, TheConsoleSkipEndsTheRoundOnce) {
    LocalRound round(900.0f);
    round.host.calls.clear();
    // The second call comes before the first one's event has fired, the case in which two ends of
    // round could be filed.
    arm_round_now(round.state, round.host);
    arm_round_now(round.state, round.host);
    round.host.run_due(round.state);
    // The pending countdown is cancelled, one end of round fires.
    EXPECT_EQ(round.host.calls_to("cancel_event").front(), "cancel_event 1");
    // The clock has not moved since the round was armed, so the end fires at 0. The next mission,
    // 3 s later, is not yet due.
    EXPECT_EQ(fires(round.host), std::vector<std::string>{"fire RoundEnd 0"});
    EXPECT_FALSE(flag_set(round.state.game_running));
}

// A client keeps the time text of the SyncClock at its entry as the key of
// the round's statistics and adds them to its player's record only when the
// first word says the game counts: a battle without teams does, a team game
// does not.
TEST(MatchFlow, TheRoundsStatisticsReadUnderTheKeyOfTheEntrysClock) {
    struct Case {
        bool teams;
        const char* plain;
    };
    // The words are the flag for a counting game, then kills and deaths. The same 4 kills and 2
    // deaths are used twice, so only the flag differs.
    const Case kCases[] = {{false, "1 4 2"}, {true, "0 4 2"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.plain);
        LocalRound round(900.0f);
        // The entry clock must have read exactly "900" once, since the expected statistics below
        // are scrambled under that same text. A different text, even for the same time, would give
        // another key.
        ASSERT_EQ(std::count(round.host.calls.begin(), round.host.calls.end(),
                             sent(round.client, SyncClock{"900", "0"})),
                  1);
        round.state.teams = c.teams;
        round.state.players[round.client].kills = 4;
        round.state.players[round.client].deaths = 2;
        round.host.calls.clear();
        endGame(round.state, round.host);
        const std::string statistics = game::scramble_value(game::make_scrambler("900"), c.plain);
        EXPECT_EQ(round.host.calls_to("send_to_player"),
                  std::vector<std::string>{sent(round.client, GameEnd{statistics})});
    }
}

TEST(MatchFlow, GameStartAndEndRefuseTheWrongState) {
    LocalRound round(900.0f);
    round.host.calls.clear();
    // The round is already running, so this start must be refused with a single message and leave
    // the game as it was.
    startGame(round.state, round.host);
    EXPECT_EQ(round.host.calls,
              std::vector<std::string>{R"(console_error "startGame: End the game first!")"});
    EXPECT_TRUE(flag_set(round.state.game_running));
    endGame(round.state, round.host);
    // The first end succeeds and writes its own calls; clearing them leaves just the refusal of
    // the second.
    round.host.calls.clear();
    endGame(round.state, round.host);
    EXPECT_EQ(round.host.calls,
              std::vector<std::string>{R"(console_error "endGame: No game running!")"});
}

TEST(MatchFlow, AMissionThatCannotLoadLeavesTheServerUpWithoutAGame) {
    RecordingHost host = two_mission_host();
    ServerState state = new_server_state();
    // Connections are opened before the mission is looked up, so a wrong path leaves a server that
    // clients can reach but that has no game.
    createServer(state, host, true, "missions/nowhere.ron");
    expect_in_order(host.calls, {"allow_connections true",
                                 R"(console_error "Could not find mission missions/nowhere.ron")"});
    EXPECT_FALSE(state.mission_loaded);
    EXPECT_FALSE(flag_set(state.game_running));

    host.calls.clear();
    createServer(state, host, true, "");
    // An empty name is refused before anything else reaches the host, so the error is the whole
    // log.
    EXPECT_EQ(host.calls, std::vector<std::string>{
                              R"(console_error "createServer: mission name unspecified")"});
}

TEST(MatchFlow, GameSummaryNamesThePlatformAndTheWorld) {
    struct Case {
        const char* platform;
        const char* mission;
        const char* summary;
    };
    // The second field is the world number from the mission's file name, read without regard to
    // case or folder: kr2_5 gives 2, KR3_1 gives 3, and a name without a world gives 0. A platform
    // may map to an empty name, as x86unix does, which is not the same as Unknown.
    const Case kCases[] = {
        {"Windows", "missions/kr2_5.ron", "Windows\t2\tT\t0"},
        {"macos", "missions/poweruptest.ron", "Mac\t0\tT\t0"},
        {"x86unix", "KR3_1", "\t3\tT\t0"},
        {"beos", "kr1_9", "Unknown\t1\tT\t0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mission);
        EXPECT_EQ(build_game_summary(c.platform, c.mission, "T"), c.summary);
    }
}

TEST(ServerStart, MasterListingUnlessTheSettingSaysNever) {
    struct Case {
        const char* setting;
        bool listed;
    };
    // Only the word itself, in any letter case, turns the listing off. It is not trimmed, so
    // "never " with a trailing space still lists the server, as does an empty setting.
    const Case kCases[] = {
        {"NEVER", false}, {"Never", false}, {"never ", true}, {"no", true}, {"", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting);
        RecordingHost host = two_mission_host();
        host.set(SettingKey::display_on_master, c.setting);
        ServerState state = new_server_state();
        createServer(state, host, true, kFirst);
        // Events due at the current time run before the count, so a listing filed as an event is
        // seen as well.
        host.run_due(state);
        EXPECT_EQ(host.calls_to("list_on_master").size(), c.listed ? 1u : 0u);
    }
}

TEST(ServerStart, AGameLeftAfterItsMissionWasUnloadedLetsTheNextGameTimeItsRound) {
    // The local player's leave: the host closes the game, its mission gone,
    // then resets the server; a custom game follows.
    LocalRound round(60.0f);
    ASSERT_TRUE(flag_set(round.state.game_running));
    // The order matters: the mission is gone by the time the server resets, and the reset must
    // still end the game. If game_running stayed set, the next startGame would be refused and the
    // new round would get no clock.
    round.host.unload_mission();
    reset_server(round.state, round.host);
    EXPECT_FALSE(flag_set(round.state.game_running));
    round.host.calls.clear();
    createServer(round.state, round.host, false, kSecond);
    const PlayerId client = join_client(round.state, round.host);
    finish_load(round.state, round.host, client);
    round.host.advance_to(1000000, round.state);
    const std::vector<std::string> log = round.host.calls;
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         std::string(R"(console_error "startGame: End the game first!")")),
              0);
    const std::vector<std::string> fired = fires(round.host);
    // Only the start of the line is compared, because this test asks whether the new round ends by
    // time, not when.
    EXPECT_TRUE(std::any_of(fired.begin(), fired.end(), [](const std::string& f) {
        return f.starts_with("fire RoundTimeUp ");
    })) << ::testing::PrintToString(fired);
}

TEST(ServerStart, ASecondStartCountsTheRosterOnce) {
    // Starting again drops the old bots and makes the roster anew; a count
    // carried over would fill the server before anybody joins.
    RecordingHost host = two_mission_host();
    ServerState state = new_server_state();
    state.bot_roster = {new_bot_slot("GoldHeavyTank", "Ann", ""),
                        new_bot_slot("GoldHeavyTank", "Ben", "")};
    createServer(state, host, true, kFirst);
    // No client has joined, so the count is made of bots alone and has to equal the length of the
    // bot list.
    const std::uint32_t first = state.player_count;
    ASSERT_GT(first, 0u);
    ASSERT_TRUE(state.bot_ids.has_value());
    EXPECT_EQ(first, state.bot_ids->size());
    createServer(state, host, true, kFirst);
    EXPECT_EQ(state.player_count, first);
    EXPECT_EQ(state.bot_ids->size(), first);
}

TEST(ServerStart, RotationSettingBecomesMissionPathsWithoutRepeats) {
    RecordingHost host;
    host.missions = {{kFirst, "a"}, {kSecond, "b"}};
    // This is the answer to a request for a whole world's missions. It differs from the two known
    // missions, so the result shows whether a word was read as a world or as a mission.
    host.list_missions_result = {"missions/kr1_3.ron", "missions/kr1_4.ron"};
    struct Case {
        const char* setting;
        std::vector<std::string> rotation;
        std::vector<std::string> errors;
    };
    const std::string no_mission = R"(console_error "server.map_rotation: no mission nowhere")";
    // Commas and spaces both separate words, and KR1_1 repeats kr1_1 in other letters, so it is
    // left out. An unknown word is reported and skipped; the fallback is used when nothing
    // remains. An empty setting falls back without an error.
    const Case kCases[] = {
        {"kr1_1,kr1_2 KR1_1", {kFirst, kSecond}, {}},
        {"green nowhere", {"missions/kr1_3.ron", "missions/kr1_4.ron"}, {no_mission}},
        {"nowhere", {"fallback"}, {no_mission}},
        {"", {"fallback"}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting);
        // One host serves all cases, so the errors of the previous case have to go first.
        host.calls.clear();
        host.set(SettingKey::map_rotation, c.setting);
        EXPECT_EQ(parse_map_rotation(host, "fallback"), c.rotation);
        EXPECT_EQ(host.calls_to("console_error"), c.errors);
    }
}

TEST(ServerStart, RandomRotationFlagReadsLeadingDigits) {
    struct Case {
        const char* text;
        bool on;
    };
    // Reading allows a leading space and sign and stops at the first other character, so " +7x" is
    // 7 and on. 4294967296 is 2 to the 32nd, which wraps to 0 in 32 bits and reads as off.
    const Case kCases[] = {{"-1", true}, {" +7x", true}, {"0", false},
                           {"", false},  {"abc", false}, {"4294967296", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rotation_flag_of(c.text), c.on);
    }
}

TEST(ServerStart, NextMissionFollowsTheRotation) {
    struct Case {
        std::vector<std::string> rotation;
        const char* mission;
        const char* next;
    };
    // The current mission is matched without regard to case, so "B" leads to "c". The last entry
    // wraps to the first, an unlisted mission goes to the first, and an empty rotation stays where
    // it is.
    const Case kCases[] = {
        {{"a", "b", "c"}, "B", "c"},
        {{"a", "b", "c"}, "c", "a"},
        {{"a", "b", "c"}, "x", "a"},
        {{}, "x", "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mission);
        ServerState state = new_server_state();
        state.rotation = c.rotation;
        state.mission_name = c.mission;
        EXPECT_EQ(next_rotation_mission(state), c.next);
    }

    ServerState state = new_server_state();
    state.rotation = {"a", "b"};
    state.mission_name = "a";
    state.forced_next_mission = "z";
    // Asking for the next mission leaves the forced one in place, while picking it uses it up. The
    // second pick therefore returns to the rotation, where "b" follows the unchanged current
    // mission "a".
    EXPECT_EQ(next_rotation_mission(state), "z");
    EXPECT_EQ(pick_next_mission(state), "z");
    EXPECT_FALSE(state.forced_next_mission);
    EXPECT_EQ(pick_next_mission(state), "b");

    // Random: the only entry is the current mission, so it stays.
    state.random_rotation = true;
    state.rotation = {"a"};
    EXPECT_EQ(pick_next_mission(state), "a");
}

TEST(ServerStart, DedicatedStartWithAnEmptyWorldFallsBackToEveryWorld) {
    RecordingHost host;
    ServerState state = new_server_state();
    // This host has no missions. The world is tried first, then a listing without a world, and as
    // both come back empty the server start is reached with no mission name.
    start_from_command_line(state, host, "moon");
    expect_in_order(
        host.calls,
        {"list_missions 4",
         R"(console_error "--mission moon: no maps of that world; every world's instead")",
         "list_missions none", R"(console_error "createServer: mission name unspecified")"});
}

TEST(ScaleTable, RowsScaleEachColumnAndTheDefaultIsAllOnes) {
    std::array<TankScales, 9> base{};
    // Only row 4 has values. Multiplied by 2, 1 and 0.5 they give 1.5 * 2 = 3, 0.25 * 1 = 0.25 and
    // 2 * 0.5 = 1, and the result holds that row alone.
    base[4] = TankScales{1.5f, 0.25f, 2.0f};
    const auto rows = build_scale_records(base, {2.0, 1.0, 0.5}, 4, 1);
    EXPECT_EQ(rows, (std::vector<ScaleRow>{{"SilverMediumTank", "3", "0.25", "1"}}));
    const auto ones = default_scale_table();
    ASSERT_EQ(ones.size(), 9u);
    EXPECT_EQ(ones.front(), (ScaleRow{"BronzeLightTank", "1", "1", "1"}));
    EXPECT_EQ(ones.back().key, "GoldHeavyTank");
}

TEST(ServerStart, ASoloLevelMarksCampaignScalesUntilTheRosterResets) {
    RecordingHost host = two_mission_host();
    ServerState state = new_server_state();
    host_solo_level(state, host);
    // Both marks are set together and must be cleared together, since the roster reset decides by
    // them whether the host's scale table needs replacing.
    EXPECT_TRUE(state.campaign_scales);
    EXPECT_TRUE(flag_set(state.solo_campaign));

    host.calls.clear();
    reset_roster(state, host);
    EXPECT_FALSE(state.campaign_scales);
    EXPECT_FALSE(flag_set(state.solo_campaign));
    // Leaving the campaign sends one new table. That reset also clears the marks, so the second
    // one below finds nothing to undo.
    EXPECT_EQ(host.calls_to("set_scale_table").size(), 1u);

    // Outside a campaign the roster reset leaves the host's table alone.
    host.calls.clear();
    reset_roster(state, host);
    EXPECT_TRUE(host.calls_to("set_scale_table").empty());
}

}  // namespace
}  // namespace kr::gameplay
