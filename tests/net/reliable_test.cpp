/*
 * Checks both ends of the reliable channels without a socket: two send queues that limit, budget,
 * resend and forget, and two receivers that sort out 16-bit ids. Time and acknowledgements are
 * passed in as plain values, so resend and expiry are tested to the nanosecond without waiting.
 * The chunk queue keeps strict order and stops at the first chunk that does not fit, while the
 * small queue skips ahead and gives a message up after a second. Receivers widen ids to counters
 * that do not wrap at 65536.
 */
#include "net/reliable.h"

#include <cstdint>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "support/counting_bytes.h"

namespace kr::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr NetDuration kRto = 150ms;
constexpr std::uint64_t kLots = 1'000'000;

TEST(VarintBytes, CountsSevenBitGroups) {
    struct Case {
        std::uint64_t n;
        std::uint64_t bytes;
    };
    // The values sit on the boundaries: 127 is the last of 7 bits, 16383 the last of 14, and 64
    // bits take ten groups since nine hold only 63.
    const Case kCases[] = {{0, 1},     {127, 1},   {128, 2},
                           {16383, 2}, {16384, 3}, {~std::uint64_t{0}, 10}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(varint_bytes(c.n), c.bytes);
    }
}

TEST(ReliableSendQueue, CutsMessagesInto384ByteChunks) {
    struct Case {
        std::size_t length;
        std::size_t chunks;
        std::size_t last_size;
    };
    // 32768 is 85 * 384 + 128, hence 86 chunks with 128 bytes in the last. An empty message still
    // takes one empty chunk, since the receiver delivers only on a chunk marked last.
    const Case kCases[] = {{32768, 86, 128}, {384, 1, 384}, {385, 2, 1}, {0, 1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        ReliableSendQueue q;
        ASSERT_EQ(q.queue(test::counting_bytes(c.length), 0), QueueResult::Queued);
        ASSERT_EQ(q.chunks.size(), c.chunks);
        EXPECT_EQ(q.queued_bytes, c.length);
        EXPECT_EQ(q.chunks.back().bytes.size(), c.last_size);
        for (std::size_t i = 0; i < q.chunks.size(); ++i) {
            EXPECT_EQ(q.chunks[i].last, i + 1 == q.chunks.size());
            EXPECT_FALSE(q.chunks[i].last_send);
        }
        if (c.chunks > 1) {
            EXPECT_EQ(q.chunks[1].bytes.front(), static_cast<std::uint8_t>(384));
        }
    }
}

TEST(ReliableQueues, RefuseOversizeMessagesAndShareTheByteLimit) {
    ReliableSendQueue reliable;
    EXPECT_EQ(reliable.queue(Bytes(32769), 0), QueueResult::TooLarge);
    // The second argument is what the other queue holds, and both count against one limit of 65536
    // bytes.
    EXPECT_EQ(reliable.queue(Bytes(32768), 32768), QueueResult::Queued);  // exactly 65536
    EXPECT_EQ(reliable.queue(Bytes(1), 32768), QueueResult::Full);
    EXPECT_EQ(reliable.chunks.size(), 86u);

    SmallReliableQueue small;
    EXPECT_EQ(small.queue(Bytes(1025), 0ms, 0), QueueResult::TooLarge);
    EXPECT_EQ(small.queue(Bytes(600), 0ms, 65000), QueueResult::Full);
    EXPECT_EQ(small.queue(Bytes(536), 0ms, 65000), QueueResult::Queued);
    EXPECT_EQ(small.queued_bytes, 536u);
}

TEST(SmallReliableQueue, HoldsAtMost512Messages) {
    SmallReliableQueue q;
    for (int i = 0; i < 511; ++i) {
        ASSERT_EQ(q.queue(Bytes{1}, 0ms, 0), QueueResult::Queued);
    }
    EXPECT_EQ(q.queue(Bytes{1}, 0ms, 0), QueueResult::Queued);  // the 512th
    EXPECT_EQ(q.queue(Bytes{1}, 0ms, 0), QueueResult::Full);
    EXPECT_EQ(q.messages.size(), 512u);
    EXPECT_EQ(q.queued_bytes, 512u);
}

TEST(ReliableSendQueue, FillStopsAtTheFirstChunkThatDoesNotFit) {
    // A full chunk costs 1 + 8 * 384 + 16 = 3089 bits; the next one adds a
    // one-byte gap, 3097.
    struct Case {
        std::uint64_t budget;
        std::size_t taken;
    };
    const Case kCases[] = {{3088, 0}, {3089, 1}, {6185, 1}, {6186, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.budget);
        ReliableSendQueue q;
        ASSERT_EQ(q.queue(Bytes(384 * 2 + 10), 0), QueueResult::Queued);
        std::vector<ChunkView> out;
        std::vector<std::uint64_t> ids;
        const std::uint64_t used = q.fill(0ms, kRto, c.budget, out, ids);
        ASSERT_EQ(out.size(), c.taken);
        // Counts the bits of the chunks taken, not the budget: 6185 falls one bit short of 3089 +
        // 3097 and uses 3089.
        EXPECT_EQ(used, c.taken == 0 ? 0 : c.taken == 1 ? 3089u : 6186u);
        // A 10-byte chunk behind would fit the rest, but never goes first.
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].id, i);
            EXPECT_EQ(ids[i], i);
            EXPECT_FALSE(out[i].last);
        }
    }
}

TEST(ReliableSendQueue, ResendsAfterTheTimeoutOrWhenMarkedAndForgetsAckedChunks) {
    ReliableSendQueue q;
    ASSERT_EQ(q.queue(Bytes(384 * 3), 0), QueueResult::Queued);
    std::vector<ChunkView> out;
    std::vector<std::uint64_t> ids;
    q.fill(0ms, kRto, kLots, out, ids);
    ASSERT_EQ(out.size(), 3u);
    // Sent at 0, a chunk is due again once exactly 150 ms have passed.
    EXPECT_FALSE(q.chunk_due(kRto - 1ns, kRto));
    EXPECT_TRUE(q.chunk_due(kRto, kRto));

    // An acked chunk gives its bytes back at once, but its entry stays in the queue until all
    // before it are acked; only then does base_id move past it.
    q.on_acked(1);  // the middle: the front stays
    EXPECT_EQ(q.base_id, 0u);
    EXPECT_EQ(q.queued_bytes, 384u * 2);
    q.on_acked(1);  // twice changes nothing
    EXPECT_EQ(q.queued_bytes, 384u * 2);

    // Makes chunk 2 due at 10 ms, well inside the timeout. Chunk 0 was sent at 0 and still waits,
    // so the fill takes 2 alone.
    q.mark_resend(2);
    EXPECT_TRUE(q.chunk_due(10ms, kRto));
    out.clear();
    ids.clear();
    q.fill(10ms, kRto, kLots, out, ids);
    ASSERT_EQ(ids, (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(q.resend_count, 1u);

    q.on_acked(0);  // pops 0 and the already acked 1
    EXPECT_EQ(q.base_id, 2u);
    EXPECT_EQ(q.chunks.size(), 1u);
    q.mark_resend(0);  // gone: nothing happens
    EXPECT_FALSE(q.chunk_due(10ms, kRto));
    q.on_acked(2);
    EXPECT_TRUE(q.chunks.empty());
    EXPECT_EQ(q.queued_bytes, 0u);
}

TEST(ReliableSendQueue, NeverSendsPastThe256thChunk) {
    ReliableSendQueue q;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(q.queue({}, 0), QueueResult::Queued);
    }
    std::vector<ChunkView> out;
    std::vector<std::uint64_t> ids;
    q.fill(0ms, kRto, kLots, out, ids);
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(out.back().id, 255);
    EXPECT_FALSE(q.chunk_due(1ms, kRto));  // chunks 256 and on wait for room
    // The window runs from base_id: with 0 acked it covers ids 1 to 256, and chunk 256 may go.
    q.on_acked(0);
    EXPECT_TRUE(q.chunk_due(1ms, kRto));
}

TEST(SmallReliableQueue, FillSkipsWhatDoesNotFitAndTakesWhatDoes) {
    SmallReliableQueue q;
    ASSERT_EQ(q.queue(Bytes(1000), 0ms, 0), QueueResult::Queued);  // 8016 bits
    ASSERT_EQ(q.queue(Bytes(10), 0ms, 0), QueueResult::Queued);    // 88 bits
    std::vector<SmallView> out;
    std::vector<std::uint64_t> ids;
    // Message 0 is too big for 1000 bits and is passed over for message 1, where the chunk queue
    // would have stopped. It gets no send time, so it stays due at once.
    EXPECT_EQ(q.fill(0ms, kRto, 1000, out, ids), 88u);
    ASSERT_EQ(ids, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(out[0].id, 1);
    EXPECT_FALSE(q.messages[0].last_send);
    EXPECT_TRUE(q.due(0ms, kRto));  // the big one still waits
}

TEST(SmallReliableQueue, GivesUpAfterOneSecondAndCountsTheExpired) {
    SmallReliableQueue q;
    ASSERT_EQ(q.queue(Bytes(5), 0ms, 0), QueueResult::Queued);
    ASSERT_EQ(q.queue(Bytes(7), 500ms, 0), QueueResult::Queued);
    std::vector<SmallView> out;
    std::vector<std::uint64_t> ids;
    q.fill(0ms, kRto, kLots, out, ids);
    q.on_acked(1, 600ms);  // acked behind an unacked front: stays until the front goes
    EXPECT_EQ(q.messages.size(), 2u);
    EXPECT_EQ(q.queued_bytes, 5u);

    EXPECT_TRUE(q.due(1s, kRto));  // 1 s exactly is still inside the lifetime
    // Message 0 has run out of time and message 1 is acked, so nothing is left to send even before
    // prune removes them.
    EXPECT_FALSE(q.due(1s + 1ns, kRto));
    q.prune(1s);
    EXPECT_EQ(q.messages.size(), 2u);
    // Drops message 0 as expired and then message 1, which was acked but stuck behind it, so
    // base_id goes to 2.
    q.prune(1s + 1ns);
    EXPECT_TRUE(q.messages.empty());
    EXPECT_EQ(q.base_id, 2u);
    EXPECT_EQ(q.expired_count, 1u);  // the acked one is not expired
    EXPECT_EQ(q.queued_bytes, 0u);
}

class ReliableReceiverTest : public ::testing::Test {
protected:
    Status chunk(std::uint16_t id, bool last, const Bytes& bytes) {
        return r.receive(id, last, bytes, out);
    }
    ReliableReceiver r;
    std::deque<ReceivedMessage> out;
};

TEST_F(ReliableReceiverTest, ReordersChunksAndDeliversEachMessageOnce) {
    EXPECT_TRUE(chunk(2, true, {3}));
    EXPECT_TRUE(chunk(1, false, {2}));
    EXPECT_TRUE(out.empty());
    // Carries 9 where the first copy had 2; the message comes out as 1, 2, 3, so the first copy is
    // kept.
    EXPECT_TRUE(chunk(1, false, {9}));  // a duplicate in the window
    EXPECT_TRUE(chunk(0, false, {1}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (ReceivedMessage{0, {1, 2, 3}}));
    EXPECT_TRUE(chunk(0, true, {7}));  // old: ignored
    EXPECT_TRUE(chunk(3, true, {}));   // an empty message
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], (ReceivedMessage{0, {}}));
    EXPECT_EQ(r.next_id, 4u);
}

TEST_F(ReliableReceiverTest, FollowsIdsAcrossTheWrap) {
    // Puts the receiver right before the wrap. Id 0 is then read as 65536, one ahead, and next_id
    // counts on past 16 bits.
    r.next_id = 65535;
    EXPECT_TRUE(chunk(0, true, {2}));
    EXPECT_TRUE(chunk(65535, false, {1}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{1, 2}));
    EXPECT_EQ(r.next_id, 65537u);
}

TEST_F(ReliableReceiverTest, IgnoresChunksOutsideTheWindowEvenWhenTooLarge) {
    // The window is checked before the size: 500 bytes is over the chunk limit, but id 300 lies
    // past the 256 ids from next_id, so the call succeeds and stores nothing.
    EXPECT_TRUE(chunk(300, true, Bytes(500)));
    EXPECT_TRUE(chunk(256, true, Bytes(1)));
    EXPECT_TRUE(r.window.empty());
    EXPECT_TRUE(chunk(255, true, Bytes(384)));
    EXPECT_EQ(r.window.size(), 256u);
}

TEST_F(ReliableReceiverTest, RefusesOversizeChunksAndMessages) {
    const Status chunk_status = chunk(5, false, Bytes(385));
    ASSERT_FALSE(chunk_status.ok());
    EXPECT_EQ(chunk_status.error(), "reliable chunk too large");

    ReliableReceiver fresh;
    Status status;
    // No chunk is marked last, so the limit has to apply while the message is still being put
    // together: 85 chunks make 32640 bytes, the 86th brings it to 33024.
    for (std::uint16_t id = 0; id < 86 && status.ok(); ++id) {
        status = fresh.receive(id, false, Bytes(384), out);
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "reliable message too large");  // 86 * 384 > 32768
    EXPECT_TRUE(out.empty());
}

TEST(SmallReceiver, DeliversNewIdsOnceNearTheHighest) {
    SmallReceiver r;
    std::deque<ReceivedMessage> out;
    // A fresh receiver reads 65535 as one before id 0: -1, dropped.
    r.receive(65535, Bytes{1}, out);
    EXPECT_TRUE(out.empty());
    r.receive(0, Bytes{2}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (ReceivedMessage{1, {2}}));
}

TEST(SmallReceiver, ExpandsIdsAcrossTheWrapAndDropsRepeatsAndStaleIds) {
    SmallReceiver r;
    r.highest = 65534;  // as after 65535 messages
    std::deque<ReceivedMessage> out;
    struct Case {
        std::uint16_t id;
        std::size_t bytes;
        bool delivered;
    };
    // From 65534, ids 65535, 0 and 1 widen to 65535, 65536 and 65537. The refused 1025-byte
    // message leaves id 1 unused, so the next one can still be delivered. 64513 and 65537 both
    // leave remainder 1 when divided by 1024, which is why they compete for one entry.
    const Case kCases[] = {
        {65535, 1, true},  {0, 1, true}, {65535, 1, false},  // a repeat after 0
        {1, 1025, false},                                    // too large
        {1, 1024, true},                                     // highest is now 65537
        {64514, 1, true},                                    // 1023 behind: still in the table
        {64513, 1, false},  // 1024 behind: its entry is taken by 65537
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        const std::size_t before = out.size();
        r.receive(c.id, Bytes(c.bytes), out);
        EXPECT_EQ(out.size() - before, c.delivered ? 1u : 0u);
    }
    EXPECT_EQ(r.highest, 65537);
}

}  // namespace
}  // namespace kr::net
