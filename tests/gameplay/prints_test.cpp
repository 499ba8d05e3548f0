/*
 * Checks the client's on-screen state: timed centre and bottom prints, the team line, score and
 * lives display, vote status, and what is cleared or kept on leaving. The tests change a
 * ClientPlay through the functions under test, passing the time in milliseconds themselves, and
 * then call run_client_timers to let due timers act. A print and its queued timer belong together,
 * so replacing or hiding the print must also retire the timer, or it would hide a later print.
 */
#include "gameplay/prints.h"

#include <string>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

// The host time of the first timer run that hides the slot, stepping 1 ms.
std::uint64_t hidden_at(ClientPlay& client, PrintWhich which, std::uint64_t from) {
    // Held by reference, so the loop sees the change that a timer run makes to the slot.
    const PrintSlot& slot = which == PrintWhich::center ? client.center_print : client.bottom_print;
    for (std::uint64_t t = from; t < from + 100000; ++t) {
        run_client_timers(client, t);
        if (!slot.visible) {
            return t;
        }
    }
    // Zero means the slot was still visible after 100 seconds of steps, which is what the untimed
    // case expects.
    return 0;
}

TEST(Prints, TimedPrintsHideAfterTheirLatestTime) {
    struct Step {
        std::uint64_t at;
        const char* time;  // nullptr: a ClearCenterPrint
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::uint64_t hidden_at;
    };
    // Times are seconds as text, counted from the latest show. In the second row the print shown
    // at 2000 for 5 s ends at 7000, and the first print's timer, due at 4000, must not end it
    // early. In the fifth row 0.4 ms rounds to 0, so the first run at 1000 hides it.
    const Case kCases[] = {
        {"one print", {{1000, "3"}}, 4000},
        {"replaced before its time", {{1000, "3"}, {2000, "5"}}, 7000},
        {"cleared and shown again", {{1000, "3"}, {2000, nullptr}, {2500, "5"}}, 7500},
        {"fraction of a second", {{1000, "2.5"}}, 3500},
        {"rounds to the millisecond", {{1000, "0.0004"}}, 1000},
        {"replaced by an untimed one", {{1000, "3"}, {2000, "0"}}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ClientPlay prints;
        for (const Step& s : c.steps) {
            // Runs the timers up to the moment of the step first, so anything already due acts
            // before the print is changed.
            run_client_timers(prints, s.at);
            if (s.time) {
                show_center_print(prints, "text", s.time, "1", s.at);
            } else {
                hide_print(prints, PrintWhich::center);
            }
        }
        EXPECT_EQ(hidden_at(prints, PrintWhich::center, c.steps.back().at), c.hidden_at);
    }
}

TEST(Prints, UntimedPrintsStayUntilReplacedOrHidden) {
    // Zero, negative and non-numeric times all leave the print without a timer.
    for (const char* time : {"0", "-2", "soon", ""}) {
        SCOPED_TRACE(time);
        ClientPlay prints;
        show_center_print(prints, "text", time, "", 1000);
        EXPECT_TRUE(prints.timer_queue.empty());
        EXPECT_TRUE(prints.center_print.visible);
        EXPECT_FALSE(prints.center_print.has_timer);
    }
}

TEST(Prints, BottomPrintIsCentredAndHideKeepsTheText) {
    ClientPlay prints;
    show_bottom_print(prints, "Hi", "2", "1", 0);
    EXPECT_EQ(prints.bottom_print.text, "<just:center>Hi");
    EXPECT_TRUE(prints.bottom_print.has_timer);
    EXPECT_FALSE(prints.center_print.visible);
    hide_print(prints, PrintWhich::bottom);
    EXPECT_FALSE(prints.bottom_print.visible);
    EXPECT_FALSE(prints.bottom_print.has_timer);
    EXPECT_EQ(prints.bottom_print.text, "<just:center>Hi");
    // Hiding must take the timer out of the queue as well as clear the slot's flag.
    EXPECT_TRUE(prints.timer_queue.empty());
}

TEST(Prints, TeamLineFollowsTheJoinText) {
    struct Case {
        const char* join;
        const char* team;
        bool solo;
        const char* line;
    };
    // Team names match in any letter case. RedTeam adds no sentence and leaves the join text
    // alone, while a join text that is too short or a solo game leaves the line empty.
    const Case kCases[] = {
        {"Hi", "BlueTeam", false, ""},
        {"Welcome", "greenteam", false, "Welcome  You are on the GREEN team."},
        {"Welcome", "BLUETEAM", false, "Welcome  You are on the BLUE team."},
        {"Welcome", "RedTeam", false, "Welcome"},
        {"Welcome", "BlueTeam", true, ""},
        // Characters count, not bytes: three two-byte letters are too short.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "BlueTeam", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.join);
        ClientPlay prints;
        // Starts from leftover text, so an empty result proves the line was overwritten and not
        // merely never set.
        prints.team_text = "old line";
        set_team_text(prints, c.join, c.team, c.solo);
        EXPECT_EQ(prints.team_text, c.line);
    }
}

TEST(Prints, TeamLineShowsOnceWhenPlayStarts) {
    ClientPlay prints;
    set_team_text(prints, "Welcome", "BlueTeam", false);
    start_play_hud(prints, false, 5000);
    // The line is used up at once, although the print itself appears only when its timer runs 10
    // ms later.
    EXPECT_EQ(prints.team_text, "");
    run_client_timers(prints, 5009);
    EXPECT_FALSE(prints.bottom_print.visible);
    // The first run at or after its due time shows it for 4 s counted from
    // the due time, not from the run.
    run_client_timers(prints, 5020);
    EXPECT_TRUE(prints.bottom_print.visible);
    EXPECT_EQ(prints.bottom_print.text, "<just:center>Welcome  You are on the BLUE team.");
    // Due at 5010 plus 4000 gives 9010. Counting from the run at 5020 would give 9020.
    EXPECT_EQ(hidden_at(prints, PrintWhich::bottom, 5021), 9010u);
    start_play_hud(prints, false, 10000);
    // The team line was consumed by the first start, so a second start has nothing to queue.
    EXPECT_TRUE(prints.timer_queue.empty());
}

TEST(Prints, ScoreAndLivesShowOnlyInTheSoloCampaign) {
    for (const bool solo : {false, true}) {
        SCOPED_TRACE(solo);
        ClientPlay client;
        // Both flags start at the opposite of the expected value, so the test fails if
        // start_play_hud leaves either untouched.
        client.hud.score_visible = !solo;
        client.hud.lives_visible = !solo;
        start_play_hud(client, solo, 1000);
        EXPECT_EQ(client.hud.score_visible, solo);
        EXPECT_EQ(client.hud.lives_visible, solo);
    }
}

TEST(Prints, VoteStatusSetsOrRemovesTheVote) {
    ClientPlay prints;
    set_vote_status(prints, "Canyon", 2, 1, 5, 30, true, 1000);
    ASSERT_TRUE(prints.vote_state);
    // The remaining seconds become an absolute end time: 1000 + 30 * 1000 = 31000.
    EXPECT_EQ(*prints.vote_state, (VoteState{"Canyon", 31000, 2, 1, 5, true}));
    set_vote_status(prints, "Canyon", 2, 2, 5, 29, false, 2000);
    EXPECT_EQ(prints.vote_state->own_vote, std::optional<bool>(false));
    set_vote_status(prints, "Canyon", 0, 0, 5, 4294967295u, std::nullopt, 0);
    // The largest 32-bit number of seconds must be widened before it is multiplied by 1000, or the
    // product would wrap.
    EXPECT_EQ(prints.vote_state->ends_at_ms, 4294967295000u);
    EXPECT_FALSE(prints.vote_state->own_vote);
    set_vote_status(prints, "", 0, 0, 0, 0, std::nullopt, 3000);
    EXPECT_FALSE(prints.vote_state);
}

TEST(Prints, LeavingTheGameHidesPrintsAndDropsTheirTimers) {
    ClientPlay prints;
    show_center_print(prints, "old", "3", "", 1000);
    set_vote_status(prints, "Canyon", 1, 0, 2, 30, std::nullopt, 1000);
    prints.lagging = true;
    prints.map_list = {MapListEntry{"missions/kr1_1.ron", "Green Hills"}};
    prints.player_list.player_rows.resize(2);
    prints.message_lines.resize(1);
    clear_client_hud(prints);
    EXPECT_FALSE(prints.center_print.visible);
    EXPECT_FALSE(prints.vote_state);
    EXPECT_FALSE(prints.lagging);
    EXPECT_TRUE(prints.map_list.empty());
    EXPECT_TRUE(prints.player_list.player_rows.empty());
    // The message lines stay.
    EXPECT_EQ(prints.message_lines.size(), 1u);
    // A print shown later is not hidden by the old print's timer.
    show_center_print(prints, "new", "0", "", 2000);
    // The old print was due to hide at 4000, so a run at 5000 would trigger its timer if it were
    // still queued.
    run_client_timers(prints, 5000);
    EXPECT_TRUE(prints.center_print.visible);
    EXPECT_EQ(prints.center_print.text, "new");
}

TEST(Prints, GameEndKeepsTheBoardRows) {
    ClientPlay client;
    client.player_list.player_rows.resize(3);
    client.player_list.team_rows.resize(1);
    refresh_player_list(client);
    // Refreshing copies the current rows into final_rows.
    EXPECT_EQ(client.final_rows.player_rows.size(), 3u);
    EXPECT_EQ(client.final_rows.team_rows.size(), 1u);
}

}  // namespace
}  // namespace kr::gameplay
