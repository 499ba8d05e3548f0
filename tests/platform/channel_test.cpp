/*
 * Exercises the two ends of a channel, first on one thread through try_recv, then with threads
 * that block in recv, recv_timeout or recv_until. A receive gives a value or a RecvError: empty
 * while a sender still lives, closed once the senders are gone and the queue is drained, timeout
 * when the clock has reached the deadline. Where a receiver thread waits on a ManualClock, the
 * test first lets the clock count it as a sleeper and then advances time, sends or drops the
 * sender, so the outcome does not hang on thread scheduling.
 */
#include "platform/channel.h"

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

// Without this wait a test could advance the clock before the receiver has worked out its
// deadline. A 60 s wait begun at 60 s would end at 120 s, which the test does not reach, and the
// join would hang.
void wait_for_sleepers(const ManualClock& clock, std::size_t count) {
    while (clock.sleepers() < count) {
        std::this_thread::yield();
    }
}

TEST(Channel, DeliversInOrderSent) {
    auto [tx, rx] = channel<std::string>();
    ASSERT_TRUE(tx.send("a"));
    ASSERT_TRUE(tx.send("b"));
    ASSERT_TRUE(tx.send("c"));
    for (const char* expected : {"a", "b", "c"}) {
        auto got = rx.try_recv();
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, expected);
    }
    auto none = rx.try_recv();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), RecvError::empty);
}

TEST(Channel, QueuedValuesOutliveTheLastSender) {
    auto [tx, rx] = channel<int>();
    {
        Sender<int> copy = tx;
        ASSERT_TRUE(copy.send(1));
        // tx lives until the end of the test, so moving it into a local that dies at the brace is
        // the way to drop it early. After the brace no sender is left, but 1 and 2 are still
        // queued.
        Sender<int> gone = std::move(tx);
        ASSERT_TRUE(gone.send(2));
    }
    ASSERT_EQ(*rx.try_recv(), 1);
    ASSERT_EQ(*rx.recv(), 2);
    EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
    EXPECT_EQ(rx.recv().error(), RecvError::closed);
    ManualClock clock;
    // The clock stays at 0, so a wait that did not notice the closed channel would hang here.
    EXPECT_EQ(rx.recv_timeout(clock, 1'000'000).error(), RecvError::closed);
}

TEST(Channel, StaysOpenWhileAnyCopyOfTheSenderLives) {
    auto [tx, rx] = channel<int>();
    Sender<int> copy = tx;
    { Sender<int> dropped = std::move(tx); }
    // The moved sender is gone but the copy is not, so the answer is empty, not closed.
    EXPECT_EQ(rx.try_recv().error(), RecvError::empty);
    ASSERT_TRUE(copy.send(7));
    EXPECT_EQ(*rx.try_recv(), 7);
}

TEST(Channel, SendersLearnTheReceiverIsGone) {
    auto [tx, rx] = channel<std::shared_ptr<int>>();
    auto value = std::make_shared<int>(1);
    ASSERT_TRUE(tx.send(value));
    { Receiver<std::shared_ptr<int>> dropped = std::move(rx); }
    // Dropping the receiver also frees what was still queued.
    EXPECT_EQ(value.use_count(), 1);
    // A refused send must not hold on to its argument, which the count of 1 below shows.
    EXPECT_FALSE(tx.send(value));
    EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, MovedFromEndsActClosed) {
    auto [tx, rx] = channel<int>();
    Sender<int> tx2 = std::move(tx);
    Receiver<int> rx2 = std::move(rx);
    // A moved-from end no longer reaches the channel: the 1 is refused, and tx2 and rx2 go on with
    // a queue that holds just the 2.
    EXPECT_FALSE(tx.send(1));  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
    ASSERT_TRUE(tx2.send(2));
    EXPECT_EQ(*rx2.try_recv(), 2);
}

TEST(Channel, ManyProducersEachKeepTheirOrder) {
    constexpr int kProducers = 4;
    constexpr int kEach = 2000;
    auto [tx, rx] = channel<std::pair<int, int>>();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // The init-capture copies the sender, so each thread owns one, and it goes away when the
        // thread ends.
        producers.emplace_back([p, tx = tx]() mutable {
            for (int i = 0; i < kEach; ++i) {
                if (!tx.send({p, i})) {
                    return;
                }
            }
        });
    }
    { auto dropped = std::move(tx); }

    // next[p] is the number due from producer p. Producers may interleave, as in (0,0), (2,0),
    // (0,1), but (0,1) ahead of (0,0) fails.
    std::vector<int> next(kProducers, 0);
    int received = 0;
    for (;;) {
        // Ends with closed after the last producer's copy is gone. That is why the test's own tx
        // was dropped above: with it alive, this call would block for good after the last value.
        auto got = rx.recv();
        if (!got.ok()) {
            EXPECT_EQ(got.error(), RecvError::closed);
            break;
        }
        auto [p, i] = *got;
        ASSERT_EQ(i, next[p]) << "producer " << p;
        ++next[p];
        ++received;
    }
    for (auto& t : producers) {
        t.join();
    }
    EXPECT_EQ(received, kProducers * kEach);
}

TEST(Channel, BlockingReceiveWakesOnSendFromAnotherThread) {
    auto [tx, rx] = channel<int>();
    std::thread sender([tx = std::move(tx)]() mutable { ASSERT_TRUE(tx.send(42)); });
    // The send may come before or after this call starts to block; the value must arrive either
    // way, though its sender may be gone by then.
    auto got = rx.recv();
    sender.join();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, 42);
}

TEST(Channel, BlockingReceiveEndsWhenLastSenderGoes) {
    auto [tx, rx] = channel<int>();
    std::thread sender([tx = std::move(tx)]() mutable { auto gone = std::move(tx); });
    auto got = rx.recv();
    sender.join();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), RecvError::closed);
}

TEST(ChannelTimeout, ZeroWaitOnlyLooks) {
    auto [tx, rx] = channel<int>();
    ManualClock clock(5'000);
    EXPECT_EQ(rx.recv_timeout(clock, 0).error(), RecvError::timeout);
    // A deadline of 4'000 is already past at 5'000, so this gives timeout without anyone advancing
    // the clock.
    EXPECT_EQ(rx.recv_until(clock, 4'000).error(), RecvError::timeout);
    ASSERT_TRUE(tx.send(3));
    EXPECT_EQ(*rx.recv_timeout(clock, 0), 3);
    EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(ChannelTimeout, TimesOutWhenTheClockReachesTheDeadline) {
    auto [tx, rx] = channel<int>();
    ManualClock clock;
    // rx is a structured binding, which a lambda could not capture by name before C++20, hence the
    // named reference.
    std::thread receiver([&, &rx = rx] {
        auto got = rx.recv_timeout(clock, 60'000'000);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), RecvError::timeout);
        EXPECT_EQ(clock.now_us(), 60'000'000);
    });
    wait_for_sleepers(clock, 1);
    // 60'000 ms is exactly the deadline of 60'000'000 us: reaching it is enough.
    clock.advance_ms(60'000);
    receiver.join();
}

TEST(ChannelTimeout, ValueBeforeTheDeadlineWins) {
    auto [tx, rx] = channel<int>();
    ManualClock clock;
    std::thread receiver([&, &rx = rx] {
        auto got = rx.recv_until(clock, 100'000);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, 9);
    });
    wait_for_sleepers(clock, 1);
    clock.advance_ms(99);  // short of the deadline: the receiver keeps waiting
    // The clock stands at 99'000 us, so the send itself has to wake the receiver.
    ASSERT_TRUE(tx.send(9));
    receiver.join();
}

TEST(ChannelTimeout, WaitEndsWhenLastSenderGoes) {
    auto [tx, rx] = channel<int>();
    ManualClock clock;
    std::thread receiver(
        [&, &rx = rx] { EXPECT_EQ(rx.recv_timeout(clock, 1'000'000).error(), RecvError::closed); });
    // Time does not move in this test; the loss of the sender must end the wait.
    wait_for_sleepers(clock, 1);
    { auto gone = std::move(tx); }
    receiver.join();
}

TEST(ChannelTimeout, SteadyClockTakesAQueuedValueAndHonoursZeroWait) {
    auto [tx, rx] = channel<int>();
    SteadyClock clock;
    EXPECT_EQ(rx.recv_timeout(clock, 0).error(), RecvError::timeout);
    ASSERT_TRUE(tx.send(1));
    // Added plainly to a positive clock reading, this wait would overflow; the queued value must
    // still come back without waiting.
    EXPECT_EQ(*rx.recv_timeout(clock, std::numeric_limits<std::int64_t>::max()), 1);
}

}  // namespace
}  // namespace kr::platform
