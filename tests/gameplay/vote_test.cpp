/*
 * Drives the vote rules through a recording host: a test calls or casts a vote, moves the clock by
 * hand and compares the messages, timers and match state that result. Expected messages are built
 * by notice_to and status_to in the form the host records, so wording and fields are both pinned.
 * VoteMatch starts a match late enough that the wait before a first call is already over.
 */
#include "gameplay/vote.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/client_commands.h"
#include "gameplay/host_hooks.h"
#include "gameplay/timed_event.h"
#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;
using test_match::Match;

using Lines = std::vector<std::string>;

// The text goes out with a \x03 byte in front and carries the MsgVote tag, so a notice sent
// without either does not match.
std::string notice_to(PlayerId player, const std::string& text) {
    return "send_to_player 1 " + std::to_string(player) + " " +
           RecordingHost::describe(ServerMessage{MessageText::plain("\x03" + text),
                                                 MsgOther{MessageText::tagged("MsgVote"), {}}});
}

std::string status_to(PlayerId player, const VoteStatus& status) {
    return "send_to_player 1 " + std::to_string(player) + " " + RecordingHost::describe(status);
}

// A network game in its round, 200 s after Ann and Bob joined, on the first
// of three rotation missions.
struct VoteMatch : Match {
    // Members are set up in this order, after the Match base and before the constructor body: Ann
    // joins first, and both join before the clock is moved to 200000. The control byte ending
    // Ann's name is missing from the expected notices, which say just "Ann".
    PlayerId ann = add_player("Ann\x10");
    PlayerId bob = add_player("Bob");

    VoteMatch() {
        state.multiplayer = true;
        state.game_running = true;
        state.rotation = {"missions/kr1_1.ron", "missions/kr1_2.ron", "missions/kr2_1.ron"};
        state.mission_name = "missions/kr1_1.ron";
        host.missions = {{"missions/kr1_1.ron", "Green Valley"},
                         {"missions/kr1_2.ron", "Green Hills"},
                         {"missions/kr2_1.ron", "Frozen Lake"}};
        host.now = 200000;
    }

    // Empties the whole record before acting, so the calls a test then reads, of whatever kind, do
    // not include those of earlier steps. Timers and match state carry over.
    Lines sent(const auto& act) {
        host.calls.clear();
        act();
        return host.calls_to("send_to_player");
    }
    Lines call(PlayerId player, std::string_view text) {
        return sent([&] { call_vote(state, host, player, text); });
    }
    Lines cast(PlayerId player, bool yes) {
        return sent([&] { cast_vote(state, host, player, yes); });
    }
};

// With Bob gone Ann is the only voter, and her call counts as a yes: 2 x 1 > 1 passes within the
// call itself, so no running status is sent, just the empty one between the two notices.
TEST(Vote, ALoneVoterPassesAtOnceAndTheRoundEnds) {
    VoteMatch m;
    remove_player(m.state, m.host, m.bob);
    // A round clock already pending: the vote's round end replaces it.
    m.state.round_timer = schedule_timed_event(m.state, m.host, 700000,
                                               encode_timed_event(TimedEventKind::RoundTimeUp));

    EXPECT_EQ(m.call(m.ann, "hills"),
              (Lines{notice_to(m.ann, "Ann called a vote: switch to Green Hills?"),
                     status_to(m.ann, VoteStatus{}),
                     notice_to(m.ann, "Vote passed: switching to Green Hills.")}));
    EXPECT_FALSE(m.state.vote);
    EXPECT_EQ(m.state.forced_next_mission, "missions/kr1_2.ron");
    EXPECT_TRUE(flag_set(m.state.round_over));
    // Only the round end is left: the clock and the vote's timeout are gone.
    ASSERT_EQ(m.state.timers.size(), 1u);
    EXPECT_EQ(m.state.timers.begin()->first, *m.state.round_timer);
    EXPECT_EQ(timed_event_kind(m.state.timers.begin()->second),
              static_cast<std::uint16_t>(TimedEventKind::RoundEnd));
    // Event ids count up from 1: the clock took 1 and the vote's timeout 2, so the round end is 3,
    // due at once with a delay of 0.
    EXPECT_EQ(m.host.calls_to("schedule_event").back(), "schedule_event 0 -> 3");
    EXPECT_EQ(m.player(m.ann).last_vote_call_ms, 200000u);
}

TEST(Vote, TwoVotersNeedBothYesAndOneNoFailsIt) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // The last status field is the receiver's own choice: empty for Ann, who has not voted
        // yet, and true for Bob, whose call was his yes.
        VoteMatch m;
        // The caller's yes alone: 2 x 1 > 2 is false.
        EXPECT_EQ(m.call(m.bob, "kr2_1"),
                  (Lines{notice_to(m.ann, "Bob called a vote: switch to Frozen Lake?"),
                         notice_to(m.bob, "Bob called a vote: switch to Frozen Lake?"),
                         status_to(m.ann, {"Frozen Lake", 1, 0, 2, 30, std::nullopt}),
                         status_to(m.bob, {"Frozen Lake", 1, 0, 2, 30, true})}));
        ASSERT_TRUE(m.state.vote);
        EXPECT_EQ(m.state.vote->vote_end_ms, 230000u);

        m.host.now = 210001;
        const Lines after = m.cast(m.ann, yes);
        // Both players get the emptied status first and the verdict second, so Ann's lines are at
        // 0 and 2. A yes from her passes with 2 x 2 > 2; a no ends the vote, since Bob's single
        // yes can no longer be more than half.
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[0], status_to(m.ann, VoteStatus{}));
        EXPECT_EQ(after[2], notice_to(m.ann, yes ? "Vote passed: switching to Frozen Lake."
                                                 : "Vote for Frozen Lake failed: too many "
                                                   "players voted no."));
        EXPECT_FALSE(m.state.vote);
        EXPECT_EQ(m.state.forced_next_mission.has_value(), yes);
        EXPECT_EQ(flag_set(m.state.round_over), yes);
        // The timeout was cancelled with the vote.
        EXPECT_EQ(m.host.calls_to("cancel_event"), Lines{"cancel_event 1"});
    }
}

TEST(Vote, RunsThirtySecondsAndCountsDownInWholeSeconds) {
    VoteMatch m;
    add_match_player(m.state, m.host, ConnectionKind::bot);  // never counts
    const PlayerId cy = m.add_player("Cy");
    m.call(m.ann, "Green Hills");
    // 29,999 ms left shows as 30 s; three voters.
    m.host.now = 200001;
    // Index 1 is Bob's line, as he joined second. One no of three leaves the vote open, because a
    // yes from Cy could still make it 2 x 2 > 3.
    EXPECT_EQ(m.cast(m.bob, false)[1], status_to(m.bob, {"Green Hills", 1, 1, 3, 30, false}));

    // After the deadline, before the timeout fires: no vote to cast for.
    m.host.now = 230000;
    EXPECT_EQ(m.cast(m.bob, true), Lines{notice_to(m.bob, "No vote is running.")});
    m.host.calls.clear();
    // Setting the clock runs nothing by itself. The timeout fires in this call, which is how the
    // cast above could meet a vote that had expired but was not yet removed.
    m.host.run_due(m.state);
    EXPECT_EQ(m.host.calls_to("send_to_player").back(),
              notice_to(cy, "Vote for Green Hills failed: time is up."));
    EXPECT_FALSE(m.state.vote);
    EXPECT_FALSE(m.state.forced_next_mission);
}

TEST(Vote, AVoterMayChangeOnceASecond) {
    VoteMatch m;
    // Four voters keep the vote open through all of Bob's changes: even with Ann and Bob both at
    // yes, 2 x 2 > 4 is false.
    m.add_player("Cy");
    m.add_player("Di");
    m.call(m.ann, "kr1_2");
    EXPECT_EQ(m.cast(m.bob, true).size(), 4u);
    m.host.now = 200999;
    // 999 ms after his last accepted choice the change is dropped without any message; at 1,000 ms
    // it is taken.
    EXPECT_TRUE(m.cast(m.bob, false).empty());
    m.host.now = 201000;
    EXPECT_EQ(m.cast(m.bob, false).size(), 4u);
    EXPECT_EQ(m.state.vote->yes_voters, std::vector<PlayerId>{m.ann});
    EXPECT_EQ(m.state.vote->no_voters, std::vector<PlayerId>{m.bob});
    // The same choice again changes nothing, however late.
    m.host.now = 205000;
    EXPECT_TRUE(m.cast(m.bob, false).empty());
    EXPECT_EQ(m.player(m.bob).last_cast_vote_ms, 201000u);
}

TEST(Vote, FailsWhenNoVoterIsLeft) {
    VoteMatch m;
    // Hears every notice but may not vote.
    const PlayerId watcher = add_match_player(m.state, m.host, ConnectionKind::scoreless);
    m.call(m.ann, "kr1_2");
    // Ann's yes leaves with her: 0 of 1 neither passes nor fails.
    remove_player(m.state, m.host, m.ann);
    ASSERT_TRUE(m.state.vote);
    EXPECT_TRUE(m.state.vote->yes_voters.empty());
    m.host.calls.clear();
    remove_player(m.state, m.host, m.bob);
    EXPECT_FALSE(m.state.vote);
    // Having no voter at all counts as failed, with the same words as too many no votes. The
    // watcher gets the notice but no status.
    EXPECT_EQ(m.host.calls_to("send_to_player"),
              Lines{notice_to(watcher, "Vote for Green Hills failed: too many players voted no.")});
}

// Several cases break two rules at once to pin which refusal wins: the local game also has a vote
// running, the running vote has no round, the missing round comes with an unfinished wait, and the
// early call names an unknown mission.
TEST(Vote, CallsAreRefusedInOrderWithANotice) {
    const struct {
        const char* name;
        void (*setup)(VoteMatch&);
        const char* requested;
        const char* notice;
    } kCases[] = {
        {"local game",
         [](VoteMatch& m) {
             m.state.multiplayer = false;
             m.state.vote = Vote{};
         },
         "kr1_2", "There is no voting in this game."},
        {"running",
         [](VoteMatch& m) {
             m.state.vote = Vote{};
             m.state.game_running = false;
         },
         "kr1_2", "A vote is already running."},
        {"no round",
         [](VoteMatch& m) {
             m.state.game_running = false;
             m.host.now = 0;
         },
         "kr1_2", "Wait for the round to start."},
        // 180,000 - 100,000 ms after joining.
        {"joined", [](VoteMatch& m) { m.host.now = 100000; }, "nowhere",
         "Wait 1:20 before calling a vote."},
        {"1 ms", [](VoteMatch& m) { m.host.now = 179999; }, "kr1_2",
         "Wait 0:01 before calling a vote."},
        {"10 min",
         [](VoteMatch& m) {
             // The wait comes from this setting: with the clock back at the joining time all
             // 600,000 ms remain, shown as 10:00. Part seconds round up, which is why 1 ms shows
             // as 0:01.
             m.state.vote_cooldown_ms = 600000;
             m.host.now = 0;
         },
         "kr1_2", "Wait 10:00 before calling a vote."},
        // The last call counts when it waits longer than the join.
        {"last call", [](VoteMatch& m) { m.player(m.ann).last_vote_call_ms = 100000; }, "kr1_2",
         "Wait 1:20 before calling a vote."},
        {"unknown", [](VoteMatch&) {}, "  Desert  ", "\"Desert\" is not in the rotation."},
        // Both Green titles hold it and neither equals it.
        {"two match", [](VoteMatch&) {}, "green", "\"green\" is not in the rotation."},
        {"current", [](VoteMatch&) {}, "GREEN VALLEY", "Green Valley is being played already."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        VoteMatch m;
        c.setup(m);
        EXPECT_EQ(m.call(m.ann, c.requested), Lines{notice_to(m.ann, c.notice)});
        EXPECT_TRUE(m.host.calls_to("schedule_event").empty());
    }

    // Unknown players and bots are not answered.
    VoteMatch m;
    const PlayerId bot = add_match_player(m.state, m.host, ConnectionKind::bot);
    EXPECT_TRUE(m.call(bot, "kr1_2").empty());
    EXPECT_TRUE(m.call(999, "kr1_2").empty());
    EXPECT_TRUE(m.cast(bot, true).empty());
}

TEST(Vote, FindsTheRotationMissionByStemOrTitle) {
    VoteMatch m;
    m.state.rotation.push_back("missions/kr1_20.ron");
    m.host.missions["missions/kr1_20.ron"] = "Sand";
    const struct {
        const char* text;
        const char* mission;
    } kCases[] = {
        {"kr1_2", "missions/kr1_2.ron"},  // equal beats the kr1_20 that holds it
        {" FROZEN lake\t", "missions/kr2_1.ron"},
        {"froz", "missions/kr2_1.ron"},
        {"green hills", "missions/kr1_2.ron"},
        {"green", nullptr},
        {"kr1", nullptr},
        {"   ", nullptr},
        {"desert", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // Space around the text and letter case do not matter. A partial text counts when a single
        // mission holds it: "froz" fits one, while "green" fits two titles and "kr1" three stems,
        // which gives none.
        const std::optional<std::string> found = find_rotation_mission(m.state, m.host, c.text);
        EXPECT_EQ(found, c.mission ? std::optional<std::string>(c.mission) : std::nullopt);
    }
    // The titles were read once for the rotation.
    EXPECT_EQ(m.host.calls_to("load_mission").size(), 4u);
}

TEST(MapList, AnswersOnceASecondWithTheRotationsStemsAndTitles) {
    VoteMatch m;
    const auto ask = [&](PlayerId player) {
        return m.sent([&] { handle_client_command(m.state, m.host, player, MapListRequest{}); });
    };
    const std::string list =
        "send_to_player 1 " + std::to_string(m.ann) + " " +
        RecordingHost::describe(MapList{
            {{"kr1_1", "Green Valley"}, {"kr1_2", "Green Hills"}, {"kr2_1", "Frozen Lake"}}});
    EXPECT_EQ(ask(m.ann), Lines{list});
    m.host.now = 200999;
    // The limit is kept for each player: Ann's second request after 999 ms gets no answer, while
    // Bob's first gets one.
    EXPECT_TRUE(ask(m.ann).empty());
    EXPECT_EQ(ask(m.bob).size(), 1u);
    m.host.now = 201000;
    EXPECT_EQ(ask(m.ann), Lines{list});
    // The titles were read for the first answer only.
    EXPECT_EQ(m.host.calls_to("load_mission").size(), 0u);
    // Once the rotation has changed, the kept titles no longer serve, and both remaining missions
    // are read again.
    m.state.rotation.pop_back();
    m.host.now = 205000;
    EXPECT_EQ(ask(m.ann).size(), 1u);
    EXPECT_EQ(m.host.calls_to("load_mission").size(), 2u);

    // A local game has no vote menu: the notice alone.
    m.state.multiplayer = false;
    m.host.now = 300000;
    EXPECT_EQ(ask(m.ann), Lines{notice_to(m.ann, "There is no voting in this game.")});
    EXPECT_EQ(m.player(m.ann).last_map_list_ms, 205000u);
    const PlayerId bot = add_match_player(m.state, m.host, ConnectionKind::bot);
    EXPECT_TRUE(ask(bot).empty());
}

}  // namespace
}  // namespace kr::gameplay
