#include "engine/window/link_keeper.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

// What the keeper's keep-alives did, for the test's thread to wait on.
struct Calls {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    bool off_the_holders_thread = true;

    // Waits, with a guard far beyond any machine's pace, for `n` calls.
    bool reach(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return count >= n; });
    }
};

TEST(LinkKeeper, OnlyAHoldThatLastsAPeriodRunsTheKeepAliveOnTheKeepersThread) {
    auto clock = std::make_shared<platform::ManualClock>();
    Calls calls;
    const std::thread::id holder = std::this_thread::get_id();
    auto keeper = std::make_unique<LinkKeeper>(clock, 500'000, [&] {
        const std::lock_guard lock(calls.mutex);
        ++calls.count;
        calls.off_the_holders_thread =
            calls.off_the_holders_thread && std::this_thread::get_id() != holder;
        calls.cv.notify_all();
    });

    // Frames of a tenth of the period each, for twice the period.
    for (int frame = 0; frame < 10; ++frame) {
        const LinkKeeper::Hold hold = keeper->hold();
        clock->advance_ms(100);
    }
    {
        // A frame held for a whole period, then another; a hold inside it
        // ends without ending the frame's.
        const LinkKeeper::Hold hold = keeper->hold();
        clock->advance_ms(200);
        { const LinkKeeper::Hold inner = keeper->hold(); }
        clock->advance_ms(300);
        ASSERT_TRUE(calls.reach(1));
        clock->advance_ms(500);
        ASSERT_TRUE(calls.reach(2));
    }
    // Nothing is held: time may pass.
    clock->advance_ms(5000);
    keeper.reset();
    EXPECT_EQ(calls.count, 2);
    EXPECT_TRUE(calls.off_the_holders_thread);
}

}  // namespace
}  // namespace kr::engine
