/*
 * Checks the client's timed actions, its message lines and its centre and bottom prints.
 * schedule_client_action files an action under a due time and a sequence number, and
 * run_client_timers runs what is due by the time it is given. Running an action can file another:
 * an added line files its own removal, and a print with a duration files its hiding. The tests
 * therefore look at timer_queue as well as at what is shown. Time is passed in as plain
 * milliseconds, so nothing here waits.
 */
#include "gameplay/client_play.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

std::vector<std::string> line_texts(const ClientPlay& client) {
    std::vector<std::string> out;
    for (const MessageLine& line : client.message_lines) {
        out.push_back(line.text);
    }
    return out;
}

TEST(ClientTimers, RunDueActionsInTimeThenFilingOrder) {
    ClientPlay client;
    // The due time is the sum of the two numbers, here 1050. The returned sequence number starts
    // at 1, breaks ties between equal due times and is what cancel_client_action takes.
    EXPECT_EQ(schedule_client_action(client, 1000, 50, AddLine{"late", false}), 1u);
    EXPECT_EQ(schedule_client_action(client, 1000, 0, AddLine{"first", false}), 2u);
    EXPECT_EQ(schedule_client_action(client, 1000, 0, AddLine{"second", true}), 3u);
    EXPECT_EQ(schedule_client_action(client, 1000, 51, AddLine{"not yet", false}), 4u);
    run_client_timers(client, 999);
    EXPECT_TRUE(client.message_lines.empty());
    // An entry due exactly now runs, so "late" at 1050 appears while "not yet" at 1051 waits.
    run_client_timers(client, 1050);
    EXPECT_EQ(line_texts(client), (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_TRUE(client.message_lines[1].is_chat);
    // Left: "not yet" and the three removals.
    EXPECT_EQ(client.timer_queue.size(), 4u);
    cancel_client_action(client, 4);
    run_client_timers(client, 1051);
    EXPECT_EQ(client.message_lines.size(), 3u);
}

TEST(ClientTimers, LinesAddedOneAfterAnotherLiveTheirTime) {
    // Three lines received at 1000 appear 100 ms apart and go 12100 ms after
    // each appeared.
    ClientPlay client;
    const std::string text(120, 'w');
    add_chat_lines(client, text, true, true, 1000);
    // 120 letters without a blank wrap into 50, 50 and 20, one timer for each line.
    ASSERT_EQ(client.timer_queue.size(), 3u);
    struct Step {
        std::uint64_t now;
        std::size_t lines;
    };
    // The steps sit on both sides of the changes: the third line is due at 1200, so 1199 still
    // shows two, and it goes at 1200 + 12100 = 13300.
    const Step kSteps[] = {
        {999, 0},   {1000, 1},  {1100, 2},  {1199, 2},  {1200, 3},
        {13099, 3}, {13100, 2}, {13200, 1}, {13299, 1}, {13300, 0},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.now);
        run_client_timers(client, s.now);
        EXPECT_EQ(client.message_lines.size(), s.lines);
    }
    EXPECT_TRUE(client.timer_queue.empty());
}

TEST(ClientTimers, LinesArrivingDuringAClockJumpAreShown) {
    // The host clock jumps from 1000 to 30000 during a long load: the lines
    // filed before it still show, for their full time from 30000.
    ClientPlay client;
    add_chat_lines(client, "loaded while you waited", false, true, 1000);
    add_chat_lines(client, std::string(60, 'a'), true, true, 1000);
    run_client_timers(client, 30000);
    EXPECT_EQ(line_texts(client),
              (std::vector<std::string>{"loaded while you waited", std::string(50, 'a'),
                                        std::string(10, 'a')}));
    // The removals are due at 30000 + 12100 = 42100. Counted from the filing time they would fall
    // due at about 13100, before the lines were ever seen.
    run_client_timers(client, 42099);
    EXPECT_EQ(client.message_lines.size(), 3u);
    run_client_timers(client, 42100);
    EXPECT_TRUE(client.message_lines.empty());
}

TEST(ClientTimers, AddingFilesNothingWhenHiddenOrEmpty) {
    ClientPlay client;
    add_chat_lines(client, "hello", true, false, 0);
    add_chat_lines(client, "", true, true, 0);
    add_chat_lines(client, "\x02\x03\x11", true, true, 0);
    EXPECT_TRUE(client.timer_queue.empty());
    // No sequence number is used up either.
    EXPECT_EQ(client.next_timer_seq, 0u);
}

TEST(MessageLines, SlotsCountFromTheNewestLine) {
    ClientPlay client;
    EXPECT_EQ(push_message_line(client, "a", false), 1u);
    EXPECT_EQ(push_message_line(client, "b", true), 2u);
    EXPECT_EQ(push_message_line(client, "c", false), 3u);
    struct Want {
        double slot;
        double y;
    };
    // The lines stand 20 apart with the newest at the bottom: y is 190 - 20 * slot, so slot 3
    // gives 130.
    const Want kWant[] = {{3, 130}, {2, 150}, {1, 170}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(client.message_lines[i].slot, kWant[i].slot);
        EXPECT_EQ(client.message_lines[i].y, kWant[i].y);
        EXPECT_EQ(client.message_lines[i].alpha_text, "1.0");
    }
    // Removing the middle line renumbers nothing.
    const std::uint64_t middle = schedule_client_action(client, 0, 0, RemoveLine{2});
    // The first number shows that push_message_line filed no timers; in the other tests the
    // removal comes from the AddLine action.
    EXPECT_EQ(middle, 1u);
    run_client_timers(client, 0);
    ASSERT_EQ(client.message_lines.size(), 2u);
    EXPECT_EQ(client.message_lines[0].slot, 3);
    EXPECT_EQ(client.message_lines[1].slot, 1);
    // A line that is gone already is not looked for again.
    schedule_client_action(client, 0, 0, RemoveLine{2});
    run_client_timers(client, 0);
    EXPECT_EQ(client.message_lines.size(), 2u);
    // The result is the oldest line's slot, not the number of lines: slots 3 and 1 move up to 4
    // and 2 and the new line takes 1, so three lines return 4.
    EXPECT_EQ(push_message_line(client, "d", false), 4u);
    EXPECT_EQ(client.message_lines[0].slot, 4);
    EXPECT_EQ(client.message_lines[2].y, 170);
}

TEST(MessageLines, FadeAfterEightSeconds) {
    struct Step {
        std::uint32_t elapsed;
        const char* alpha;
        bool aging;
    };
    // "1.0" is the starting text and stays until the age reaches 8000. From there the value is 1 -
    // (age - 8000) / 4000, written as a number: "1" at 8000, "0.75" at 9000, "0.00025" at 11999
    // and "0" at 12000.
    const Step kSteps[] = {
        {7999, "1.0", true},     {1, "1", true},  {1000, "0.75", true}, {1000, "0.5", true},
        {1999, "0.00025", true}, {1, "0", false}, {5000, "0", false},
    };
    ClientPlay client;
    push_message_line(client, "x", false);
    std::uint32_t total = 0;
    for (const Step& s : kSteps) {
        total += s.elapsed;
        SCOPED_TRACE(total);
        age_message_lines(client, s.elapsed);
        const MessageLine& line = client.message_lines[0];
        EXPECT_EQ(line.alpha_text, s.alpha);
        EXPECT_EQ(line.aging, s.aging);
    }
    // A faded line stops counting.
    EXPECT_EQ(client.message_lines[0].age_ms, 12000u);
}

TEST(ClientTimers, TeamLineShowsAsABottomPrintFromItsDueTime) {
    ClientPlay client;
    // Due at 5010 and run at 5032, so the print is to be hidden at 9010.
    schedule_client_action(client, 5000, 10, ShowTeamLine{"Welcome  You are on the BLUE team."});
    run_client_timers(client, 5032);
    EXPECT_TRUE(client.bottom_print.visible);
    EXPECT_EQ(client.bottom_print.text, "<just:center>Welcome  You are on the BLUE team.");
    ASSERT_TRUE(client.bottom_print.has_timer);
    // Hidden 4 s after the entry was due, not after the run.
    run_client_timers(client, 9009);
    EXPECT_TRUE(client.bottom_print.visible);
    run_client_timers(client, 9010);
    EXPECT_FALSE(client.bottom_print.visible);
    EXPECT_FALSE(client.bottom_print.has_timer);
}

TEST(ClientTimers, APrintReplacedOrHiddenDropsItsOldTimer) {
    ClientPlay client;
    show_print(client, PrintWhich::center, "one", "3", 1000);
    show_print(client, PrintWhich::center, "two", "5", 2000);
    // "one" would have been hidden at 1000 + 3000 = 4000. Its timer must not take "two" away,
    // which stays until 2000 + 5000 = 7000.
    run_client_timers(client, 4000);
    EXPECT_TRUE(client.center_print.visible);
    EXPECT_EQ(client.center_print.text, "two");
    run_client_timers(client, 7000);
    EXPECT_FALSE(client.center_print.visible);

    show_print(client, PrintWhich::center, "three", "3", 8000);
    hide_print(client, PrintWhich::center);
    // A duration of "0" files no timer, so "four" stays. The hide before it dropped the timer of
    // "three", which would otherwise have hidden "four" at 11000.
    show_print(client, PrintWhich::center, "four", "0", 9000);
    run_client_timers(client, 60000);
    EXPECT_TRUE(client.center_print.visible);
    EXPECT_EQ(client.center_print.text, "four");
    EXPECT_TRUE(client.timer_queue.empty());
}

}  // namespace
}  // namespace kr::gameplay
