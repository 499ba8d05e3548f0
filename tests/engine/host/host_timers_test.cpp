/*
 * Drives the host timer queue directly, without a host: the tests file timers with a delay, run
 * ticks and compare what fired with the clock value the handler saw. One call of
 * run_due_host_timers covers 32 ms; during it the clock stands at the due time of the running
 * timer, and afterwards at the end of the tick. The clock, the next id, the queue and the lookup
 * of due times by id live in the HostTimers object, so a test can set the first two by hand to
 * reach a rare state at once.
 */
#include "engine/host/host_timers.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

struct Fired {
    std::uint32_t id = 0;
    HostTimerKind kind = HostTimerKind::rules_event;
    std::uint64_t clock_at_run = 0;
    bool operator==(const Fired&) const = default;
};

// The handler reads the clock through the captured timers, not from its argument, so clock_at_run
// is the time a handler would see while it runs.
std::vector<Fired> run_tick(HostTimers& timers) {
    std::vector<Fired> fired;
    run_due_host_timers(timers, [&](const HostTimer& timer) {
        fired.push_back({timer.id, timer.kind, timers.clock_ms});
    });
    return fired;
}

TEST(HostTimers, IdsStartAtOneAndRunInOrderOfDueThenId) {
    HostTimers timers;
    const auto late = file_host_timer(timers, 20, HostTimerKind::rules_event);
    const auto early_a = file_host_timer(timers, 10, HostTimerKind::loading_lighting);
    const auto early_b = file_host_timer(timers, 10, HostTimerKind::solo_game_end);
    EXPECT_EQ(late, 1u);
    EXPECT_EQ(early_a, 2u);
    EXPECT_EQ(early_b, 3u);

    const std::vector<Fired> expected = {
        {2, HostTimerKind::loading_lighting, 10},
        {3, HostTimerKind::solo_game_end, 10},
        {1, HostTimerKind::rules_event, 20},
    };
    EXPECT_EQ(run_tick(timers), expected);
    EXPECT_EQ(timers.clock_ms, 32u);
    EXPECT_TRUE(timers.queue.empty());
    EXPECT_TRUE(timers.due_by_id.empty());
}

TEST(HostTimers, TimerDueAtTheTickLimitRunsNowOneLaterRunsNextTick) {
    struct Case {
        std::uint32_t delay;
        std::size_t ticks_until_run;
    };
    // The limit of a tick is inclusive. From 1000 the first tick reaches 1032, so a delay of 32
    // still runs in it, while 33 is due at 1033 and waits for the second tick; 65 is past 1064 and
    // needs the third.
    const Case kCases[] = {{0, 1}, {31, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.delay);
        HostTimers timers;
        timers.clock_ms = 1000;
        const auto id = file_host_timer(timers, c.delay, HostTimerKind::rules_event);
        std::size_t ticks = 0;
        std::vector<Fired> fired;
        // The bound of five ticks turns a timer that never fires into a failed expectation instead
        // of an endless loop.
        while (fired.empty() && ticks < 5) {
            fired = run_tick(timers);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks_until_run);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].id, id);
        EXPECT_EQ(fired[0].clock_at_run, 1000u + c.delay);
    }
}

TEST(HostTimers, HandlerSeesItsDueTimeAndItsZeroDelayTimerRunsInTheSameTick) {
    HostTimers timers;
    file_host_timer(timers, 5, HostTimerKind::rules_event);
    file_host_timer(timers, 20, HostTimerKind::rules_event);
    std::vector<Fired> fired;
    run_due_host_timers(timers, [&](const HostTimer& timer) {
        fired.push_back({timer.id, timer.kind, timers.clock_ms});
        if (timer.id == 1) {
            // Due at 5 + 0: runs before timer 2, due at 20.
            file_host_timer(timers, 0, HostTimerKind::solo_game_end);
            // Due at 5 + 30 = 35, past the limit of 32.
            file_host_timer(timers, 30, HostTimerKind::rules_event);
        }
    });
    const std::vector<Fired> expected = {
        {1, HostTimerKind::rules_event, 5},
        {3, HostTimerKind::solo_game_end, 5},
        {2, HostTimerKind::rules_event, 20},
    };
    EXPECT_EQ(fired, expected);
    // Whatever ran, the clock ends one tick on.
    EXPECT_EQ(timers.clock_ms, 32u);
    // The ids 3 and 4 were handed out inside the handler, in filing order. Timer 4 is still
    // pending and keeps its absolute due time of 35 although the clock has moved to 32.
    EXPECT_EQ(host_timer_due(timers, 4), std::optional<std::uint64_t>(35));
}

TEST(HostTimers, CancelRemovesPendingAndIgnoresFiredOrUnknownIds) {
    HostTimers timers;
    const auto keep = file_host_timer(timers, 10, HostTimerKind::rules_event);
    const auto drop = file_host_timer(timers, 10, HostTimerKind::rules_event);
    cancel_host_timer(timers, drop);
    // Neither 999 nor 0 was handed out here; cancelling them must leave the kept timer alone.
    cancel_host_timer(timers, 999);
    cancel_host_timer(timers, 0);
    EXPECT_EQ(host_timer_due(timers, drop), std::nullopt);

    std::vector<std::uint32_t> ran;
    run_due_host_timers(timers, [&](const HostTimer& timer) {
        ran.push_back(timer.id);
        // The timer has just fired: cancelling it again changes nothing.
        cancel_host_timer(timers, timer.id);
    });
    EXPECT_EQ(ran, std::vector<std::uint32_t>{keep});
    EXPECT_TRUE(timers.queue.empty());
}

TEST(HostTimers, HandlerCanCancelALaterTimerOfTheSameTick) {
    HostTimers timers;
    file_host_timer(timers, 1, HostTimerKind::rules_event);
    // Due at 2, well inside the tick's limit of 32, so only the cancel made by timer 1's handler
    // can stop it. This fails if the due timers are gathered once before the handlers run.
    const auto victim = file_host_timer(timers, 2, HostTimerKind::rules_event);
    std::vector<std::uint32_t> ran;
    run_due_host_timers(timers, [&](const HostTimer& timer) {
        ran.push_back(timer.id);
        cancel_host_timer(timers, victim);
    });
    EXPECT_EQ(ran, std::vector<std::uint32_t>{1});
}

TEST(HostTimers, IdsWrapToOneAndSkipStillPendingIds) {
    HostTimers timers;
    const auto old = file_host_timer(timers, 100000, HostTimerKind::rules_event);
    ASSERT_EQ(old, 1u);
    // Sets the counter to the last 32-bit value, so the next filing takes it and the one after
    // must wrap.
    timers.next_id = 0xFFFFFFFFu;
    EXPECT_EQ(file_host_timer(timers, 1, HostTimerKind::rules_event), 0xFFFFFFFFu);
    // 0 is never handed out and 1 is still pending.
    EXPECT_EQ(file_host_timer(timers, 1, HostTimerKind::rules_event), 2u);
    EXPECT_EQ(timers.next_id, 3u);
}

TEST(HostTimers, ClockPastTheThirtyTwoBitRangeKeepsFiring) {
    HostTimers timers;
    // Sixteen below the end of the 32-bit range, so a delay of 100 gives a due time that only a
    // 64-bit sum holds. Cut to 32 bits it would be 84, far behind the clock.
    timers.clock_ms = 0xFFFFFFF0u;
    const auto id = file_host_timer(timers, 100, HostTimerKind::rules_event);
    EXPECT_EQ(host_timer_due(timers, id), std::optional<std::uint64_t>(0xFFFFFFF0ull + 100));
    std::size_t ticks = 0;
    std::vector<Fired> fired;
    while (fired.empty() && ticks < 10) {
        fired = run_tick(timers);
        ++ticks;
    }
    // 0xFFFFFFF0 + 100 is due in the fourth tick (limits +32, +64, +96, +128).
    EXPECT_EQ(ticks, 4u);
    EXPECT_EQ(timers.clock_ms, 0xFFFFFFF0ull + 128);
}

}  // namespace
}  // namespace kr::engine
