/*
 * Checks the packing, selection and firing of timed events, and the server state's handling of
 * players, teams and mission objects. A timer is held twice, as a code in the timer map and as a
 * pending id in the host, so scheduling and cancelling have to change both. RecordingHost logs
 * calls as text in the order they are made. Tests often clear that log after their setup, so that
 * only the calls of the step under test are compared.
 */
#include "gameplay/server_state.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/timed_event.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;
using K = TimedEventKind;

TEST(TimedEvent, CodeHoldsKindExtraAndSubjectInTheirBits) {
    struct Case {
        std::uint16_t kind;
        std::uint16_t extra;
        std::uint32_t subject;
        std::uint64_t code;
    };
    // The kind takes the low 16 bits, the extra value the next 16 and the subject the upper 32. In
    // the fourth row, 0x0011 at the end is kind 17, and the ones above it are the other two fields
    // at their maximum.
    const Case kCases[] = {
        {0, 0, 0, 0},
        // 2001 * 2^32 + 7 * 2^16 + 13
        {13, 7, 2001, 8594230018061ull},
        // 2001 * 2^32 + 12
        {12, 0, 2001, 8594229559308ull},
        {17, 0xffff, 0xffffffffu, 0xffffffffffff0011ull},
        // A kind outside the 18 still splits apart unchanged.
        {0xffff, 0, 1, 0x00000001'0000ffffull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(encode_timed_event(static_cast<K>(c.kind), c.extra, c.subject), c.code);
        EXPECT_EQ(decode_timed_event(c.code), (TimedEventParts{c.kind, c.extra, c.subject}));
    }
}

TEST(TimedEvent, SelectionsPickTheirFamilyInTimerIdOrder) {
    // The meaning of the subject depends on the kind: 2001 is a player in timers 3, 8 and 12 but
    // an object in timer 7. Selecting by subject alone would therefore mix up the two.
    const TimerMap timers = {
        {3, encode_timed_event(K::Ungag, 0, 2001)},
        {5, encode_timed_event(K::Respawn, 0, 2002)},
        {7, encode_timed_event(K::ReEnableObject, 4, 2001)},  // object 2001, not a player
        {8, encode_timed_event(K::Respawn, 0, 2001)},
        {9, encode_timed_event(K::MissionLoadStage2)},
        {11, encode_timed_event(K::ReEnableObject, 4, 30)},
        {12, encode_timed_event(K::ChatCountDown, 0, 2001)},
    };
    EXPECT_EQ(player_timers_of(timers, 2001), (std::vector<std::uint32_t>{3, 8, 12}));
    const std::vector<std::uint32_t> object30 = {30};
    EXPECT_EQ(reenable_timers_of(timers, object30), (std::vector<std::uint32_t>{11}));
    EXPECT_EQ(reenable_timers_except(timers, object30), (std::vector<std::uint32_t>{7}));
    // With nothing excluded, all the re-enable timers are selected.
    EXPECT_EQ(reenable_timers_except(timers, {}), (std::vector<std::uint32_t>{7, 11}));
    EXPECT_EQ(stage2_timers(timers), (std::vector<std::uint32_t>{9}));
}

TEST(TimedEvent, CancellingAFamilyRemovesItsCodesAndTellsTheHost) {
    RecordingHost host;
    TimerMap timers;
    const std::uint32_t respawn =
        schedule_timed_event(timers, host, 4000, encode_timed_event(K::Respawn, 0, 2001));
    const std::uint32_t other =
        schedule_timed_event(timers, host, 4000, encode_timed_event(K::Respawn, 0, 2002));
    const std::uint32_t ungag =
        schedule_timed_event(timers, host, 10000, encode_timed_event(K::Ungag, 0, 2001));
    host.calls.clear();

    cancel_player_timed_events(timers, host, 2001);

    // Both timers of player 2001 are cancelled, in order of id. The respawn of 2002 has the same
    // kind and delay and must survive in the map and in the host.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"cancel_event " + std::to_string(respawn),
                                                    "cancel_event " + std::to_string(ungag)}));
    EXPECT_EQ(timers.size(), 1u);
    EXPECT_TRUE(timers.contains(other));
    EXPECT_EQ(host.pending_timers(), (std::vector<std::uint32_t>{other}));
}

// The fake host fires timers as the host tick does: by due time, then by id,
// with the clock at each one's due time; an id the rules no longer hold (a
// cancel the host missed) comes back and is ignored.
TEST(RecordingHost, FiresDueTimersByDueTimeThenIdThroughTheDispatcher) {
    RecordingHost host;
    ServerState state = new_server_state();
    const PlayerId player = add_match_player(state, host, ConnectionKind::local_client);
    // The sound index travels in the extra field and the player in the subject, so the number at
    // the end of a logged call tells which timer fired.
    const auto sound = [&](std::uint32_t delay, std::uint16_t index) {
        return schedule_timed_event(state, host, delay,
                                    encode_timed_event(K::PlayerSound, index, player));
    };
    sound(1000, 1);
    sound(500, 2);
    const std::uint32_t stale = sound(500, 3);
    sound(1000, 4);
    sound(1001, 5);
    // Removed from the rules' map only, so the host still fires it at 500 and the dispatcher has
    // to ignore the unknown id.
    state.timers.erase(stale);
    host.calls.clear();

    host.advance_to(1000, state);

    const std::string who = " " + std::to_string(player) + " ";
    // Sound 2 is due at 500; 1 and 4 are both due at 1000 and fire in the order they were
    // scheduled. Sound 3 is the stale one, and 5 is due one millisecond too late.
    EXPECT_EQ(host.calls_to("play_sound_2d"),
              (std::vector<std::string>{"play_sound_2d" + who + "2", "play_sound_2d" + who + "1",
                                        "play_sound_2d" + who + "4"}));
    EXPECT_EQ(host.now, 1000u);
    EXPECT_EQ(state.timers.size(), 1u);

    // Reaches 1001 exactly, showing that a timer fires at its due time and not after it.
    host.advance_by(1, state);
    EXPECT_EQ(host.calls_to("play_sound_2d").back(), "play_sound_2d" + who + "5");
    EXPECT_TRUE(state.timers.empty());
    EXPECT_TRUE(host.pending_timers().empty());
}

TEST(TimedEvent, TargetPracticeDoneTellsEveryClientAndAVoteTimeoutWithoutAVoteDoesNothing) {
    RecordingHost host;
    ServerState state = new_server_state();
    const PlayerId a = add_match_player(state, host, ConnectionKind::local_client);
    const PlayerId b = add_match_player(state, host, ConnectionKind::remote_client);
    schedule_timed_event(state, host, 10, encode_timed_event(K::TargetPracticeDone));
    schedule_timed_event(state, host, 10, encode_timed_event(K::VoteTimeout));
    host.calls.clear();
    host.advance_to(10, state);
    const std::string done = RecordingHost::describe(HudCommand{HudKind::targetPracticeDone, ""});
    // The message goes out through deliver_message and not send_to_player, to the clients in the
    // order they were added.
    EXPECT_EQ(host.calls_to("deliver_message"),
              (std::vector<std::string>{"deliver_message 1 " + std::to_string(a) + " " + done,
                                        "deliver_message 1 " + std::to_string(b) + " " + done}));
    EXPECT_EQ(host.calls_to("send_to_player").size(), 0u);
    // The vote timeout has no effect, but its timer is used up all the same.
    EXPECT_TRUE(state.timers.empty());
}

TEST(ServerState, PlayersDrawIdsFromTheOneCounterAndListOnlyClientKinds) {
    RecordingHost host;
    host.now = 77;
    ServerState state = new_server_state();
    const PlayerId local = add_match_player(state, host, ConnectionKind::local_client);
    const PlayerId unlisted = add_match_player(state, host, ConnectionKind::unlisted);
    const PlayerId scoreless = add_match_player(state, host, ConnectionKind::scoreless);

    EXPECT_EQ(local, 2000u);
    EXPECT_EQ(unlisted, 2001u);
    // The unlisted player uses up id 2001 without being listed, hence the gap. The scoreless one
    // is listed, yet find_client_player below returns null for it.
    EXPECT_EQ(state.client_ids, (std::vector<PlayerId>{2000, 2002}));
    EXPECT_EQ(state.players.at(local).joined_ms, 77u);
    EXPECT_NE(find_client_player(state, kTargetPlayer, local), nullptr);
    EXPECT_EQ(find_client_player(state, kTargetPlayer, scoreless), nullptr);
    EXPECT_EQ(find_client_player(state, 0, local), nullptr);
    EXPECT_EQ(host.calls_to("publish_match_lists").back(), "publish_match_lists [2000 2002] [] []");
}

TEST(ServerState, TeamIndexMatchesTheTeamNameOrTheDecimalId) {
    ServerState state = new_server_state();
    state.team_table = std::vector<Team>{{"Blue Team", "Blue", 0, 0, {}, 2000, kBlueTeam},
                                         {"Green Team", "Green", 0, 0, {}, 2001, kGreenTeam}};
    struct Case {
        const char* text;
        std::uint8_t index;
    };
    // Names match in any case, but only in full: "Green", the short name that team_name_by_index
    // returns, is not enough. Ids are compared as text, so "02001" does not match 2001.
    const Case kCases[] = {
        {"greenteam", kGreenTeam}, {"BLUETEAM", kBlueTeam}, {"2001", kGreenTeam},
        {"02001", kNoTeam},        {"", kNoTeam},           {"Green", kNoTeam},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(team_index_of(state, c.text), c.index);
    }
    EXPECT_EQ(team_name_by_index(state, kGreenTeam), "Green");
    EXPECT_EQ(team_name_by_index(state, kNoTeam), "");
}

TEST(ServerState, RemovingMissionObjectsGoesNewestFirstWithTheBotTanksAtTheMarker) {
    RecordingHost host;
    ServerState state = new_server_state();
    constexpr ObjectId a = 1, b = 2, t1 = 3, t2 = 4;
    host.objects = {a, b, t1, t2};
    // Read from the back, the list gives b, then the bot tanks at the marker, also newest first,
    // then a: ids 2, 4, 3, 1.
    state.mission_objects = std::vector<MissionObjectEntry>{a, BotTanksMarker{}, b};
    state.bot_tanks = std::vector<ObjectId>{t1, t2};
    state.object_owners[t1] = {kOwnerPlayer, 2000};
    // A pending re-enable for b would later act on a removed object, so the removal has to cancel
    // it too.
    const std::uint32_t reenable =
        schedule_timed_event(state, host, 5000, encode_timed_event(K::ReEnableObject, 1, b));
    host.calls.clear();

    remove_mission_objects(state, host);

    EXPECT_EQ(host.calls_to("remove_object"),
              (std::vector<std::string>{"remove_object 2", "remove_object 4", "remove_object 3",
                                        "remove_object 1"}));
    EXPECT_EQ(host.calls_to("cancel_event"),
              (std::vector<std::string>{"cancel_event " + std::to_string(reenable)}));
    // Both lists are reset to nullopt and not just emptied, so afterwards they read as absent.
    EXPECT_FALSE(state.mission_objects.has_value());
    EXPECT_FALSE(state.bot_tanks.has_value());
    EXPECT_TRUE(state.object_owners.empty());
    EXPECT_TRUE(state.timers.empty());
}

TEST(ServerState, RemovingAPlayerDropsEveryTraceOfItAndOnlyItsTimers) {
    RecordingHost host;
    ServerState state = new_server_state();
    const PlayerId gone = add_match_player(state, host, ConnectionKind::remote_client);
    const PlayerId stays = add_match_player(state, host, ConnectionKind::remote_client);
    // add_match_player has already listed this id, so it is now there twice, and the removal must
    // take out every occurrence.
    state.client_ids.push_back(gone);
    state.bot_ids = std::vector<PlayerId>{gone};
    // The team has id 2002, the next one after the two players' 2000 and 2001.
    state.team_table = std::vector<Team>{{"Blue Team", "Blue", 0, 0, {gone, stays}, 2002, 0}};
    state.kill_stats[gone] = {1, 2, 3};
    schedule_timed_event(state, host, 4000, encode_timed_event(K::Respawn, 0, gone));
    schedule_timed_event(state, host, 4000, encode_timed_event(K::Respawn, 0, stays));

    remove_player(state, host, gone);

    EXPECT_FALSE(state.players.contains(gone));
    EXPECT_EQ(state.client_ids, (std::vector<PlayerId>{stays}));
    // The bot list stays present but empty, unlike the lists that remove_mission_objects resets.
    EXPECT_TRUE(state.bot_ids->empty());
    EXPECT_EQ(state.team_table->front().members, (std::vector<PlayerId>{stays}));
    EXPECT_TRUE(state.kill_stats.empty());
    // ASSERT stops the test here if the map is empty, because the next line dereferences begin().
    ASSERT_EQ(state.timers.size(), 1u);
    EXPECT_EQ(decode_timed_event(state.timers.begin()->second).subject, stays);
    EXPECT_EQ(host.calls_to("publish_match_lists").back(),
              "publish_match_lists [2001] [] [2002 BlueTeam]");
}

TEST(ServerState, DelaysInSecondsRoundToWholeMilliseconds) {
    struct Case {
        float seconds;
        std::uint32_t ms;
    };
    // Negative delays become 0, and 0.0015 s is 1.5 ms, which rounds up to 2. 5e9 seconds is far
    // beyond 32 bits in milliseconds and is held at the maximum; wrapping would turn it into some
    // shorter delay.
    const Case kCases[] = {
        {3.0f, 3000}, {865.0f, 865000}, {0.0f, 0}, {-2.0f, 0}, {0.0015f, 2}, {5e9f, 4294967295u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(delay_ms_from_seconds(c.seconds), c.ms);
    }
}

}  // namespace
}  // namespace kr::gameplay
