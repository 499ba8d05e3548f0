/*
 * Checks the hand-driven ManualClock, the real SteadyClock and the overflow-proof deadline_after.
 * Time is kept in microseconds, and milliseconds are derived from it by rounding down. The
 * sleeping test watches the clock's counters, sleepers() and waits_begun(), to know where the
 * other thread stands before it moves time.
 */
#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "platform/panic.h"

namespace kr::platform {
namespace {

void wait_for_sleepers(const ManualClock& clock, std::size_t count) {
    while (clock.sleepers() < count) {
        std::this_thread::yield();
    }
}

TEST(ManualClock, MovesOnlyWhenAdvanced) {
    ManualClock clock(1'500);
    EXPECT_EQ(clock.now_us(), 1'500);
    EXPECT_EQ(clock.now_ms(), 1);
    // 1'500 + 499 = 1'999 us is still 1 ms; one more microsecond makes it 2.
    clock.advance_us(499);
    EXPECT_EQ(clock.now_ms(), 1);
    clock.advance_us(1);
    EXPECT_EQ(clock.now_ms(), 2);
    clock.advance_ms(32);
    EXPECT_EQ(clock.now_us(), 34'000);
}

TEST(ManualClock, MillisecondsRoundDownBelowZero) {
    ManualClock clock(-1);
    // Plain integer division would give -1 / 1000 = 0, so this needs a true round down.
    EXPECT_EQ(clock.now_ms(), -1);
}

TEST(ManualClock, RefusesToGoBackwards) {
    ManualClock clock;
    // The refused step must leave the time unchanged, as the next check shows.
    EXPECT_THROW(clock.advance_us(-1), Panic);
    EXPECT_EQ(clock.now_us(), 0);
}

TEST(ManualClock, SleepPastDeadlineReturnsAtOnce) {
    ManualClock clock(100);
    clock.sleep_until(100);
    clock.sleep_until(-5);
    EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(ManualClock, SleeperWakesOnlyWhenDeadlineReached) {
    ManualClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.sleep_until(64'000);
        woke = true;
    });
    // Advancing earlier could let the sleeper start at 32 ms and begin one wait fewer, and the
    // loop below would not end.
    wait_for_sleepers(clock, 1);
    EXPECT_EQ(clock.waits_begun(), 1u);
    clock.advance_ms(32);
    // Short of the deadline: the sleeper wakes, sees the time and goes back.
    while (clock.waits_begun() < 2) {
        std::this_thread::yield();
    }
    // sleepers() reads 1 before and after the early wake-up; the second begun wait is what proves
    // it happened.
    EXPECT_EQ(clock.sleepers(), 1u);
    EXPECT_FALSE(woke);
    clock.advance_ms(32);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(SteadyClock, NeverGoesBackwards) {
    SteadyClock clock;
    std::int64_t previous = clock.now_us();
    for (int i = 0; i < 1000; ++i) {
        std::int64_t now = clock.now_us();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(SteadyClock, SleepReturnsOnlyOnceTheClockReadsTheDeadline) {
    const SteadyClock clock;
    const Clock& any = clock;
    // Past deadlines, including before the clock's start, return at once;
    // a deadline with a part-second reads in whole microseconds.
    any.sleep_until(clock.now_us() - 1'000'000);
    any.sleep_until(-5);
    for (const std::int64_t step : {std::int64_t{1}, std::int64_t{999}, std::int64_t{2'500}}) {
        const std::int64_t deadline = clock.now_us() + step;
        any.sleep_until(deadline);
        EXPECT_GE(clock.now_us(), deadline) << step;
    }
}

TEST(DeadlineAfter, SaturatesInsteadOfOverflowing) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(deadline_after(10, 5), 15);
    // The plain sum would be signed overflow, which is undefined behaviour.
    EXPECT_EQ(deadline_after(kMax - 1, 5), kMax);
    EXPECT_EQ(deadline_after(kMin + 1, -5), kMin);
}

}  // namespace
}  // namespace kr::platform
