#include "net/connection.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/packet.h"
#include "net/random.h"
#include "platform/bits.h"
#include "support/lossy_pipe.h"

namespace kr::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

const SocketAddress kServer = SocketAddress::loopback_v4(28000);
const SocketAddress kClient = SocketAddress::loopback_v4(40000);
constexpr std::uint32_t kToken = 0x5eed;

// Keeps every datagram sent through it and delivers nothing.
struct CaptureTransport final : Transport {
    std::vector<Bytes> sent;
    Result<void> send_to(std::span<const std::uint8_t> bytes, const SocketAddress&) override {
        sent.emplace_back(bytes.begin(), bytes.end());
        return {};
    }
    std::optional<Received> recv_from(std::span<std::uint8_t>) override { return std::nullopt; }
    SocketAddress local_address() const override { return kServer; }
};

GamePacket decoded(const Bytes& datagram) {
    auto packet = decode_game_packet(datagram);
    if (!packet.ok()) {
        ADD_FAILURE() << describe(packet.error());
        return AckOnly{};
    }
    return *packet;
}

DataPayload payload_of(const Bytes& datagram) {
    const GamePacket packet = decoded(datagram);
    const auto* data = std::get_if<Data>(&packet);
    if (!data) {
        ADD_FAILURE() << "kind " << int(packet_kind(packet)) << ", not Data";
        return {};
    }
    auto payload = decode_data_payload(data->payload);
    if (!payload.ok()) {
        ADD_FAILURE() << describe(payload.error());
        return {};
    }
    return *payload;
}

DataHeader header_of(const Bytes& datagram) {
    const GamePacket packet = decoded(datagram);
    if (const auto* data = std::get_if<Data>(&packet)) {
        return data->header;
    }
    if (const auto* ack = std::get_if<AckOnly>(&packet)) {
        return ack->header;
    }
    if (const auto* close = std::get_if<Close>(&packet)) {
        return close->header;
    }
    ADD_FAILURE() << "no connection header";
    return {};
}

// What an owning endpoint does with a datagram of its peer.
Status hand_in(Connection& c, const Bytes& datagram, NetTime now) {
    const GamePacket packet = decoded(datagram);
    if (const auto* data = std::get_if<Data>(&packet)) {
        auto payload = decode_data_payload(data->payload);
        if (!payload.ok()) {
            ADD_FAILURE() << describe(payload.error());
            return {};
        }
        return c.receive(data->header, &*payload, datagram.size(), now);
    }
    if (const auto* ack = std::get_if<AckOnly>(&packet)) {
        return c.receive(ack->header, nullptr, datagram.size(), now);
    }
    return {};
}

Connection server_side(NetTime now = {}) {
    return Connection(kClient, kToken, server_connection_config(), now, 100ms);
}

// A datagram of the peer that acknowledges ack with bits and carries payload.
Status peer_sends(Connection& c, std::uint16_t sequence, std::uint16_t ack, std::uint32_t bits,
                  NetTime now, const DataPayload& payload = {}) {
    return c.receive({kToken, sequence, ack, bits}, &payload, 20, now);
}

TEST(ConnectionPacking, RefusesUnreliableMessagesPastOneDatagram) {
    struct Case {
        std::size_t length;
        QueueResult result;
    };
    // 8 * 1174 + 16 = 9408 bits fits in 9413; 1175 needs 9416.
    const Case kCases[] = {{1174, QueueResult::Queued}, {1175, QueueResult::TooLarge}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        Connection conn = server_side();
        EXPECT_EQ(conn.queue_message(2, Bytes(c.length, 0xab), 0ms), c.result);
        CaptureTransport t;
        conn.send(0ms, t);
        if (c.result == QueueResult::Queued) {
            ASSERT_EQ(t.sent.size(), 1u);
            EXPECT_LE(t.sent[0].size(), kMaxDatagram);
            EXPECT_EQ(payload_of(t.sent[0]).unreliable.at(0).size(), c.length);
        }
    }
}

TEST(ConnectionPacking, SendsFourDatagramsOfThreeAndDropsTheRestOfTheUnreliable) {
    Connection conn = server_side();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(conn.queue_message(7, Bytes(300, static_cast<std::uint8_t>(i)), 0ms),
                  QueueResult::Queued);
    }
    CaptureTransport t;
    EXPECT_EQ(conn.send(0ms, t), 4u);
    ASSERT_EQ(t.sent.size(), 4u);
    for (std::size_t d = 0; d < 4; ++d) {
        const DataPayload p = payload_of(t.sent[d]);
        ASSERT_EQ(p.unreliable.size(), 3u);
        EXPECT_EQ(p.unreliable[0][0], 3 * d);  // in queue order
        EXPECT_EQ(header_of(t.sent[d]).sequence, d + 1);
    }
    EXPECT_EQ(conn.stats(0ms).unreliable_dropped, 38u);
    EXPECT_EQ(conn.send(1ms, t), 0u);  // nothing waits for a later call
}

TEST(ConnectionPacking, CapsReliableDataWhileUnreliableWaits) {
    Connection conn = server_side();
    ASSERT_EQ(conn.queue_message(0, Bytes(2000, 1), 0ms), QueueResult::Queued);
    ASSERT_EQ(conn.queue_message(2, Bytes(600, 2), 0ms), QueueResult::Queued);
    CaptureTransport t;
    EXPECT_EQ(conn.send(0ms, t), 3u);
    ASSERT_EQ(t.sent.size(), 3u);
    // min(9413 - 4816, 3200) = 3200 bits: one 3089-bit chunk, then the
    // unreliable message in the 6324 bits left.
    const DataPayload first = payload_of(t.sent[0]);
    ASSERT_EQ(first.chunks.size(), 1u);
    EXPECT_EQ(first.chunks[0].bytes.size(), 384u);
    ASSERT_EQ(first.unreliable.size(), 1u);
    EXPECT_EQ(first.unreliable[0].size(), 600u);
    // With the unreliable queue empty the whole budget is the reliable one:
    // 3089 + 2 * 3097 = 9283 bits of chunks fit in 9413, a fourth does not.
    const DataPayload second = payload_of(t.sent[1]);
    ASSERT_EQ(second.chunks.size(), 3u);
    EXPECT_EQ(second.chunks.front().id, 1);
    EXPECT_TRUE(second.unreliable.empty());
    const DataPayload third = payload_of(t.sent[2]);
    ASSERT_EQ(third.chunks.size(), 2u);
    EXPECT_EQ(third.chunks.front().id, 4);
    EXPECT_TRUE(third.chunks.back().last);
    EXPECT_EQ(third.chunks.back().bytes.size(), 2000u - 5 * 384);
}

TEST(ConnectionPacking, TakesChannel1BeforeChannel0) {
    Connection conn = server_side();
    ASSERT_EQ(conn.queue_message(0, Bytes(384 * 3), 0ms), QueueResult::Queued);
    ASSERT_EQ(conn.queue_message(1, Bytes(1000), 0ms), QueueResult::Queued);
    CaptureTransport t;
    ASSERT_EQ(conn.send(0ms, t), 2u);
    // The small message's 8016 bits leave 1397: no chunk fits beside it, and
    // three chunks first would have left no room for it.
    const DataPayload first = payload_of(t.sent[0]);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_TRUE(first.chunks.empty());
    EXPECT_EQ(payload_of(t.sent[1]).chunks.size(), 3u);
}

// Whether a Data datagram reads under the wire format's own bound on every
// section count, the bits left after the count divided by 9, which a peer
// built from the format alone applies also to the unreliable section.
bool reads_under_strict_count_bound(const Bytes& datagram) {
    const GamePacket packet = decoded(datagram);
    const auto* data = std::get_if<Data>(&packet);
    if (data == nullptr) {
        return true;
    }
    platform::BitReader r(data->payload);
    const auto count_fits = [&r](std::uint64_t count) {
        return count >= 1 && count <= r.bits_available() / 9;
    };
    for (const bool chunks : {true, false}) {
        auto present = r.read_bit();
        if (!present.ok() || !*present) {
            continue;
        }
        auto count = r.read_varint();
        if (!count.ok() || !count_fits(*count) || !r.read_bits(16).ok()) {
            return false;
        }
        for (std::uint64_t i = 0; i < *count; ++i) {
            if ((i > 0 && !r.read_varint().ok()) || (chunks && !r.read_bit().ok()) ||
                !r.read_length_prefixed_bytes().ok()) {
                return false;
            }
        }
    }
    auto present = r.read_bit();
    if (!present.ok()) {
        return false;
    }
    if (!*present) {
        return true;
    }
    auto count = r.read_varint();
    return count.ok() && count_fits(*count);
}

TEST(ConnectionPacking, EveryDatagramReadsUnderTheStrictCountBound) {
    // Empty unreliable messages among reliable data of every size, sent
    // over many rounds so that resends mix in: no datagram may claim more
    // unreliable items than a strict reader allows.
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        platform::SplitMix64 random{seed};
        const auto below = [&](std::uint64_t n) { return random.next() % n; };
        Connection conn = server_side();
        CaptureTransport t;
        for (int round = 0; round < 12; ++round) {
            const NetTime now{std::chrono::milliseconds(40 * round)};
            for (std::uint64_t i = below(4); i > 0; --i) {
                (void)conn.queue_message(0, Bytes(below(900), 1), now);
            }
            for (std::uint64_t i = below(4); i > 0; --i) {
                (void)conn.queue_message(1, Bytes(below(60), 2), now);
            }
            for (std::uint64_t i = below(40); i > 0; --i) {
                (void)conn.queue_message(2, Bytes(below(3) == 0 ? below(30) : 0, 3), now);
            }
            conn.send(now, t);
        }
        for (const Bytes& datagram : t.sent) {
            ASSERT_TRUE(reads_under_strict_count_bound(datagram));
        }
    }
}

TEST(ConnectionPacking, EveryDatagramOfEmptyUnreliableMessagesStaysReadable) {
    // An empty message takes 8 bits, less than the 9 a reader allows each
    // counted item, so a datagram holds only as many as its padding covers.
    struct Case {
        std::size_t empty;
        std::size_t other;  // non-empty messages queued behind them
    };
    const Case kCases[] = {{1, 0}, {5, 0}, {6, 0}, {40, 0}, {40, 3}, {8, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.empty << " empty, " << c.other << " other");
        Connection conn = server_side();
        for (std::size_t i = 0; i < c.empty; ++i) {
            ASSERT_EQ(conn.queue_message(2, {}, 0ms), QueueResult::Queued);
        }
        for (std::size_t i = 0; i < c.other; ++i) {
            ASSERT_EQ(conn.queue_message(2, Bytes(2, 7), 0ms), QueueResult::Queued);
        }
        CaptureTransport t;
        const std::uint32_t sent = conn.send(0ms, t);
        std::size_t carried = 0;
        for (const Bytes& datagram : t.sent) {
            carried += payload_of(datagram).unreliable.size();
            EXPECT_TRUE(reads_under_strict_count_bound(datagram));
        }
        EXPECT_GE(sent, 1u);
        EXPECT_EQ(carried + conn.stats(0ms).unreliable_dropped, c.empty + c.other);
        if (c.empty + c.other <= 5) {
            EXPECT_EQ(sent, 1u);  // a few fit one datagram as before
            EXPECT_EQ(carried, c.empty + c.other);
        }
    }
}

TEST(ConnectionSequence, AcceptsNewLateAndWrappedSequencesAndDropsDuplicates) {
    Connection conn = server_side();
    struct Case {
        std::uint16_t sequence;
        bool duplicate;
    };
    const Case kCases[] = {
        {65534, false}, {0, false},  // 0 follows 65535
        {65535, false},              // late, not new
        {65535, true},  {0, true},   // repeats
        {65281, false},              // 255 behind 0: late
        {65280, true},               // 256 behind: too old to tell
        {1000, false},               // newer again
    };
    std::uint64_t duplicates = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sequence);
        ASSERT_TRUE(peer_sends(conn, c.sequence, 0, 0, 0ms));
        duplicates += c.duplicate ? 1 : 0;
        EXPECT_EQ(conn.stats(0ms).duplicate_datagrams, duplicates);
    }
    EXPECT_EQ(conn.stats(0ms).datagrams_received, std::size(kCases));
}

TEST(ConnectionSequence, AcknowledgementBitsCoverTheWrap) {
    Connection conn = server_side();
    for (const std::uint16_t s : {65532, 65534, 65535, 0, 1}) {
        ASSERT_TRUE(peer_sends(conn, s, 0, 0, 0ms, DataPayload{{}, {}, {{1}}}));
    }
    CaptureTransport t;
    ASSERT_EQ(conn.send(0ms, t), 1u);
    const DataHeader h = header_of(t.sent[0]);
    EXPECT_EQ(h.ack, 1);
    // 0, 65535, 65534 received, 65533 not, 65532 received.
    EXPECT_EQ(h.ack_bits, 0b10111u);
}

// The field kept as datagrams arrive must be the one the table gives, however
// the sequences come: in order, late, repeated, far ahead, and over many laps
// of the ring, where a table entry left from a lap ago still counts.
TEST(ConnectionSequence, TheKeptAcknowledgementFieldIsTheTables) {
    // A late arrival sets its bit; a jump of 32 keeps only the former newest;
    // a jump of 33 and more reads the table whole (98 finds 66); an entry of a
    // lap ago (100) shows in the sequences a short step passes over.
    struct Case {
        std::uint16_t sequence;
        std::uint32_t bits;
    };
    const Case kCases[] = {
        {65534, 0}, {1, 0b100}, {65535, 0b110}, {1, 0b110}, {33, 1u << 31}, {0, 1u << 31},
        {66, 0},    {100, 0},   {30100, 0},     {60100, 0}, {98, 1u << 31}, {101, 0b101},
    };
    ReceivedSequences seen;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sequence);
        (void)seen.record(c.sequence);
        EXPECT_EQ(seen.ack_bits, c.bits);
        EXPECT_EQ(seen.ack_bits, seen.table_bits(*seen.latest));
    }

    // Steps of every kind, mostly short so that the field's shifts are the
    // common case, over about 60 laps of the ring.
    SplitMix64 random{0x5eed};
    ReceivedSequences walk;
    std::uint16_t s = 0;
    for (int i = 0; i < 400000; ++i) {
        const std::uint64_t draw = random.next();
        const std::uint64_t kind = draw % 16;
        const auto amount = static_cast<std::uint16_t>(draw >> 16);
        if (kind < 8) {
            s = static_cast<std::uint16_t>(s + 1 + amount % 4);
        } else if (kind < 11) {
            s = static_cast<std::uint16_t>(s + 1 + amount % 40);
        } else if (kind < 14) {
            s = static_cast<std::uint16_t>(s - amount % 300);
        } else if (kind == 14) {
            s = amount;
        } else {
            s = static_cast<std::uint16_t>(s + 256 * (1 + amount % 3));
        }
        (void)walk.record(s);
        ASSERT_EQ(walk.ack_bits, walk.table_bits(*walk.latest)) << "step " << i;
    }
}

TEST(ConnectionSequence, NextSequenceWrapsTo0) {
    Connection conn = server_side();
    CaptureTransport t;
    for (int i = 0; i < 65535; ++i) {
        (void)conn.queue_message(2, {}, 0ms);
        conn.send(0ms, t);
    }
    EXPECT_EQ(header_of(t.sent.back()).sequence, 65535);
    EXPECT_EQ(conn.next_sequence(), 0);
    conn.close_notice("bye", 0ms, t);
    EXPECT_EQ(header_of(t.sent[t.sent.size() - 3]).sequence, 0);
}

TEST(ConnectionKeepAlive, IdleLinkSendsAckOnlyAndThePureAnswerIsNotAnswered) {
    Connection a = server_side();
    Connection b(kServer, kToken, client_connection_config(), 0ms, 100ms);
    CaptureTransport ta;
    CaptureTransport tb;
    EXPECT_EQ(a.send(250ms - 1ns, ta), 0u);
    ASSERT_EQ(a.send(250ms, ta), 1u);
    ASSERT_TRUE(std::holds_alternative<AckOnly>(decoded(ta.sent[0])));

    ASSERT_TRUE(hand_in(b, ta.sent[0], 260ms));
    ASSERT_EQ(b.send(260ms, tb), 1u);  // answered at once, well before its keep-alive
    EXPECT_TRUE(payload_of(tb.sent[0]).empty());

    ASSERT_TRUE(hand_in(a, tb.sent[0], 270ms));
    EXPECT_EQ(a.send(270ms, ta), 0u);
    EXPECT_EQ(a.take_acked_sequences(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(a.stats(270ms).rtt, 20ms);  // the keep-alive asked for its answer

    // The next keep-alive acknowledges b's pure answer, which gives b no
    // round-trip sample.
    ASSERT_EQ(a.send(520ms, ta), 1u);
    ASSERT_TRUE(hand_in(b, ta.sent[1], 530ms));
    EXPECT_EQ(b.take_acked_sequences(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(b.stats(530ms).rtt, 100ms);
}

TEST(ConnectionAcks, SixteenReceivedDatagramsForceAnAnswer) {
    Connection conn = server_side();
    CaptureTransport t;
    for (std::uint16_t s = 1; s <= 15; ++s) {
        ASSERT_TRUE(peer_sends(conn, s, 0, 0, 1ms));  // empty: asks for nothing
    }
    EXPECT_EQ(conn.send(1ms, t), 0u);
    ASSERT_TRUE(peer_sends(conn, 16, 0, 0, 1ms));
    ASSERT_EQ(conn.send(1ms, t), 1u);
    EXPECT_TRUE(payload_of(t.sent[0]).empty());  // Data, not a keep-alive
    EXPECT_EQ(header_of(t.sent[0]).ack, 16);
    EXPECT_EQ(header_of(t.sent[0]).ack_bits, 0x7fffu);
}

// Sends n datagrams each carrying one new 384-byte chunk: sequences 1..n
// carry chunks 0..n-1.
void send_one_chunk_each(Connection& conn, CaptureTransport& t, int n) {
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(conn.queue_message(0, Bytes(384, static_cast<std::uint8_t>(i)), 0ms),
                  QueueResult::Queued);
        ASSERT_EQ(conn.send(0ms, t), 1u);
    }
}

TEST(ConnectionAcks, AckOfTheNextSequenceAcknowledgesNothing) {
    Connection conn = server_side();
    CaptureTransport t;
    send_one_chunk_each(conn, t, 3);
    ASSERT_TRUE(peer_sends(conn, 1, conn.next_sequence(), ~0u, 10ms));
    EXPECT_TRUE(conn.take_acked_sequences().empty());
    EXPECT_EQ(conn.stats(10ms).rtt, 100ms);
    ASSERT_TRUE(peer_sends(conn, 2, 3, ~0u, 10ms));
    EXPECT_EQ(conn.take_acked_sequences(), (std::vector<std::uint16_t>{3, 2, 1}));
}

TEST(ConnectionAcks, OnlyTheThirdClearBitBackMakesChunksDue) {
    Connection conn = server_side();
    CaptureTransport t;
    send_one_chunk_each(conn, t, 4);
    t.sent.clear();
    // ack 4 with every bit clear: 3 and 2 may still be on their way.
    ASSERT_TRUE(peer_sends(conn, 1, 4, 0, 5ms));
    ASSERT_EQ(conn.send(5ms, t), 1u);  // well within the time-out
    const DataPayload p = payload_of(t.sent[0]);
    ASSERT_EQ(p.chunks.size(), 1u);
    EXPECT_EQ(p.chunks[0].id, 0);  // carried by sequence 1 = ack - 3
    EXPECT_EQ(conn.stats(5ms).resends, 1u);
    EXPECT_EQ(conn.take_acked_sequences(), (std::vector<std::uint16_t>{4}));
}

// Over three turns of the sent ring, with acks of every shape: each ack
// acknowledges a, then the bits' sequences nearest first, each once, and
// never one whose ring slot a later datagram has taken.
TEST(ConnectionAcks, AcknowledgesEachSequenceOnceNearestFirstAcrossTheRing) {
    Connection conn = server_side();
    CaptureTransport t;
    std::uint64_t draw = 0x2545f4914f6cdd1dull;
    auto next = [&draw] {
        draw ^= draw << 13;
        draw ^= draw >> 7;
        draw ^= draw << 17;
        return draw;
    };
    std::vector<bool> acked(1 << 16, false);
    std::uint16_t peer_sequence = 1;
    for (int step = 0; step < 3 * 1024; ++step) {
        ASSERT_EQ(conn.queue_message(2, Bytes{1}, 0ms), QueueResult::Queued);
        ASSERT_EQ(conn.send(0ms, t), 1u);
        t.sent.clear();
        const std::uint16_t last = static_cast<std::uint16_t>(conn.next_sequence() - 1);
        // Mostly the newest, sometimes one a little behind it.
        const auto a = static_cast<std::uint16_t>(last - (next() % 4 == 0 ? next() % 40 : 0));
        const auto bits = static_cast<std::uint32_t>(next());
        std::vector<std::uint16_t> expected;
        for (int k = 0; k <= 32; ++k) {
            const auto q = static_cast<std::uint16_t>(a - k);
            const bool sent =
                q != 0 && q <= last && static_cast<std::size_t>(last - q) < kSentRingSize;
            const bool named = k == 0 || (bits & (std::uint32_t{1} << (k - 1))) != 0;
            if (sent && named && !acked[q]) {
                acked[q] = true;
                expected.push_back(q);
            }
        }
        SCOPED_TRACE(step);
        ASSERT_TRUE(peer_sends(conn, peer_sequence++, a, bits, 0ms));
        ASSERT_EQ(conn.take_acked_sequences(), expected);
    }
}

TEST(ConnectionLoss, AReusedRingSlotCountsItsDatagramLostOnce) {
    Connection conn = server_side();
    CaptureTransport t;
    for (int i = 0; i < 1025; ++i) {
        (void)conn.queue_message(2, {}, 0ms);
        ASSERT_EQ(conn.send(0ms, t), 1u);
    }
    EXPECT_EQ(conn.stats(0ms).datagrams_lost, 1u);  // sequence 1, its slot now 1025's
    EXPECT_FALSE(conn.update(0ms));
    EXPECT_EQ(conn.stats(0ms).datagrams_lost, 1u);
    EXPECT_FALSE(conn.update(1s + 1ns));
    const ConnectionStats s = conn.stats(1s + 1ns);
    EXPECT_EQ(s.datagrams_lost, 1025u);
    EXPECT_EQ(s.loss_ratio, 1.0f);
}

TEST(ConnectionLoss, ADatagramIsLostAfterOneSecondOr33NewerAcknowledged) {
    Connection conn = server_side();
    CaptureTransport t;
    send_one_chunk_each(conn, t, 34);
    ASSERT_TRUE(peer_sends(conn, 1, 34, 0, 100ms));
    conn.update(100ms);
    ConnectionStats s = conn.stats(100ms);
    EXPECT_EQ(s.datagrams_lost, 1u);   // 34 - 1 = 33
    EXPECT_EQ(s.datagrams_acked, 0u);  // 34 waits behind 2
    conn.update(1s);
    EXPECT_EQ(conn.stats(1s).datagrams_lost, 1u);
    conn.update(1s + 1ns);
    s = conn.stats(1s + 1ns);
    EXPECT_EQ(s.datagrams_lost, 33u);
    EXPECT_EQ(s.datagrams_acked, 1u);
    EXPECT_FLOAT_EQ(s.loss_ratio, 33.0f / 34.0f);
}

TEST(ConnectionRtt, FirstSampleReplacesTheInitialValueAndLaterOnesSmooth) {
    Connection conn = server_side();
    CaptureTransport t;
    EXPECT_EQ(conn.stats(0ms).rtt_variation, 50ms);
    EXPECT_EQ(conn.rto(), from_seconds(0.1 * 1.25 + 0.032));
    send_one_chunk_each(conn, t, 2);  // both at 0 ms
    ASSERT_TRUE(peer_sends(conn, 1, 1, 0, 40ms));
    ConnectionStats s = conn.stats(40ms);
    EXPECT_NEAR(to_seconds(s.rtt), 0.040, 1e-9);
    EXPECT_NEAR(to_seconds(s.rtt_variation), 0.020, 1e-9);
    ASSERT_TRUE(peer_sends(conn, 2, 2, 1, 80ms));
    s = conn.stats(80ms);
    EXPECT_NEAR(to_seconds(s.rtt_variation), 0.75 * 0.020 + 0.25 * 0.040, 1e-9);
    EXPECT_NEAR(to_seconds(s.rtt), 0.875 * 0.040 + 0.125 * 0.080, 1e-9);
    EXPECT_NEAR(to_seconds(conn.rto()), 0.045 * 1.25 + 0.032, 1e-9);

    Connection slow(kClient, kToken, server_connection_config(), 0ms, 2s);
    EXPECT_EQ(slow.rto(), 1s);
}

TEST(ConnectionTimeout, SilenceLongerThanTheTimeoutEndsTheConnection) {
    struct Case {
        const char* name;
        ConnectionConfig config;
        NetDuration timeout;
    };
    const Case kCases[] = {{"server", server_connection_config(), 10s},
                           {"client", client_connection_config(), 15s}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Connection conn(kClient, kToken, c.config, 1s, 100ms);
        EXPECT_FALSE(conn.update(1s + c.timeout));
        EXPECT_TRUE(conn.update(1s + c.timeout + 1ns));
        ASSERT_TRUE(peer_sends(conn, 1, 0, 0, 5s));
        EXPECT_FALSE(conn.update(5s + c.timeout));
        ASSERT_TRUE(peer_sends(conn, 1, 0, 0, 6s));  // a duplicate is not a sign of life
        EXPECT_TRUE(conn.update(5s + c.timeout + 1ns));
        conn.set_timeout(20s);
        EXPECT_FALSE(conn.update(5s + c.timeout + 1ns));
    }
}

TEST(ConnectionClose, SendsTheNoticeThreeTimesWithFreshSequences) {
    Connection conn = server_side();
    ASSERT_TRUE(peer_sends(conn, 9, 0, 0, 0ms));
    CaptureTransport t;
    conn.close_notice("Server shut down", 1ms, t);
    ASSERT_EQ(t.sent.size(), 3u);
    for (std::uint16_t i = 0; i < 3; ++i) {
        const GamePacket packet = decoded(t.sent[i]);
        const auto* close = std::get_if<Close>(&packet);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->reason, "Server shut down");
        EXPECT_EQ(close->header, (DataHeader{kToken, static_cast<std::uint16_t>(1 + i), 9, 0}));
    }
    const ConnectionStats s = conn.stats(1ms);
    EXPECT_EQ(s.datagrams_sent, 3u);
    EXPECT_EQ(s.bytes_sent, 3 * t.sent[0].size());
    EXPECT_EQ(s.bytes_sent_last_second, s.bytes_sent);
    EXPECT_EQ(conn.stats(1s + 1ms).bytes_sent_last_second, 0u);
    EXPECT_FALSE(conn.update(2s));  // the notices are not in flight
    EXPECT_EQ(conn.stats(2s).datagrams_lost, 0u);
}

TEST(ConnectionReceive, AChannelErrorEndsTheCallAndDropsTheRest) {
    Connection conn = server_side();
    DataPayload p;
    p.chunks = {{0, false, Bytes(10)}, {1, true, Bytes(385)}};
    p.messages = {{0, Bytes{1}}};
    p.unreliable = {Bytes{2}};
    const Status received = peer_sends(conn, 1, 0, 0, 0ms, p);
    ASSERT_FALSE(received.ok());
    EXPECT_EQ(received.error(), "reliable chunk too large");
    EXPECT_TRUE(conn.received().empty());
}

TEST(ConnectionReceive, DeliversTheChannelsInWireOrder) {
    Connection conn = server_side();
    DataPayload p;
    p.chunks = {{0, true, Bytes{1}}};
    p.messages = {{0, Bytes{2}}};
    p.unreliable = {Bytes{3}};
    ASSERT_TRUE(peer_sends(conn, 1, 0, 0, 0ms, p));
    const std::deque<ReceivedMessage> expected{{0, {1}}, {1, {2}}, {2, {3}}};
    EXPECT_EQ(conn.received(), expected);
}

TEST(ConnectionReliableDigest, CountsQueuedChannel0MessagesAndTheirOrder) {
    const Bytes a{1, 2, 3};
    const Bytes b{4, 5};
    Connection first = server_side();
    Connection second = server_side();
    ASSERT_EQ(first.queue_message(0, a, 0ms), QueueResult::Queued);
    ASSERT_EQ(first.queue_message(0, b, 0ms), QueueResult::Queued);
    ASSERT_EQ(second.queue_message(0, b, 0ms), QueueResult::Queued);
    ASSERT_EQ(second.queue_message(0, a, 0ms), QueueResult::Queued);
    // Neither channel 1, the unreliable channel nor a refused message counts.
    ASSERT_EQ(first.queue_message(1, a, 0ms), QueueResult::Queued);
    ASSERT_EQ(first.queue_message(2, a, 0ms), QueueResult::Queued);
    ASSERT_EQ(first.queue_message(0, Bytes(kMaxReliableMessage + 1), 0ms), QueueResult::TooLarge);
    const ConnectionStats s1 = first.stats(0ms);
    const ConnectionStats s2 = second.stats(0ms);
    EXPECT_EQ(s1.reliable_sent, 2u);
    EXPECT_EQ(s2.reliable_sent, 2u);
    EXPECT_NE(s1.reliable_sent_digest, s2.reliable_sent_digest);
    // A split in another place is another digest too.
    Connection third = server_side();
    ASSERT_EQ(third.queue_message(0, Bytes{1, 2}, 0ms), QueueResult::Queued);
    ASSERT_EQ(third.queue_message(0, Bytes{3, 4, 5}, 0ms), QueueResult::Queued);
    EXPECT_NE(third.stats(0ms).reliable_sent_digest, s1.reliable_sent_digest);
    EXPECT_EQ(first.stats(0ms).reliable_received, 0u);
}

TEST(ConnectionSmall, AnUnacknowledgedSmallMessageExpiresAfterOneSecond) {
    Connection conn = server_side();
    CaptureTransport t;
    ASSERT_EQ(conn.queue_message(1, Bytes{4, 5}, 0ms), QueueResult::Queued);
    ASSERT_EQ(conn.send(0ms, t), 1u);
    std::size_t carrying = 0;
    for (NetTime now = 10ms; now <= 1200ms; now += 10ms) {
        const std::size_t before = t.sent.size();
        conn.send(now, t);
        for (std::size_t i = before; i < t.sent.size(); ++i) {
            if (std::holds_alternative<Data>(decoded(t.sent[i])) &&
                !payload_of(t.sent[i]).messages.empty()) {
                EXPECT_LE(now, 1s);
                ++carrying;
            }
        }
    }
    EXPECT_GE(carrying, 5u);  // resent every 157 ms until the second is up
    const ConnectionStats s = conn.stats(1200ms);
    EXPECT_EQ(s.small_expired, 1u);
    EXPECT_EQ(s.resends, carrying);
}

TEST(ConnectionSmall, AnAcknowledgedSmallMessageIsNotResentAndFreesItsBytes) {
    Connection conn = server_side();
    CaptureTransport t;
    ASSERT_EQ(conn.queue_message(1, Bytes(1000, 4), 0ms), QueueResult::Queued);
    ASSERT_EQ(conn.queue_message(0, Bytes(32768), 0ms), QueueResult::Queued);
    ASSERT_EQ(conn.queue_message(0, Bytes(31768), 0ms), QueueResult::Queued);
    EXPECT_EQ(conn.queue_message(0, Bytes(1), 0ms), QueueResult::Full);  // 65536 queued
    ASSERT_EQ(conn.send(0ms, t), 4u);
    ASSERT_EQ(payload_of(t.sent[0]).messages.size(), 1u);

    ASSERT_TRUE(peer_sends(conn, 1, 1, 0, 20ms));  // acknowledges only the small message
    EXPECT_EQ(conn.queue_message(0, Bytes(1000), 20ms), QueueResult::Queued);
    t.sent.clear();
    for (NetTime now = 30ms; now <= 1500ms; now += 10ms) {
        conn.send(now, t);
    }
    for (const Bytes& datagram : t.sent) {
        if (std::holds_alternative<Data>(decoded(datagram))) {
            EXPECT_TRUE(payload_of(datagram).messages.empty());
        }
    }
    EXPECT_EQ(conn.stats(1500ms).small_expired, 0u);
}

TEST(ConnectionSmall, TheSentRingHoldsRoomForExactlyTheIdsItsDatagramsCarry) {
    Connection conn = server_side();
    CaptureTransport t;
    // Rounds of a whole ring of datagrams, each with that many small
    // messages; every round the last one's messages have expired. A burst,
    // then rounds of fewer ids: slack kept from an earlier round would make
    // the ring's storage ratchet up over a long session.
    struct Round {
        int messages;
    };
    const Round kRounds[] = {{100}, {6}, {1}, {0}, {3}};
    NetTime now{};
    for (const Round& round : kRounds) {
        SCOPED_TRACE(round.messages);
        for (std::size_t i = 0; i < kSentRingSize; ++i, now += 2s) {
            for (int m = 0; m < round.messages; ++m) {
                ASSERT_EQ(conn.queue_message(1, Bytes{7}, now), QueueResult::Queued);
            }
            ASSERT_EQ(conn.send(now, t), 1u);
        }
        if (round.messages > 0) {
            ASSERT_EQ(payload_of(t.sent.back()).messages.size(),
                      static_cast<std::size_t>(round.messages));
        }
        EXPECT_EQ(conn.sent_ring_id_capacity(), round.messages * kSentRingSize);
    }

    // A reused slot's ids still acknowledge its messages: acknowledged, they
    // are not offered again once their resend time has come.
    for (int m = 0; m < 3; ++m) {
        ASSERT_EQ(conn.queue_message(1, Bytes{8}, now), QueueResult::Queued);
    }
    ASSERT_EQ(conn.send(now, t), 1u);
    const std::uint16_t last = static_cast<std::uint16_t>(conn.next_sequence() - 1);
    ASSERT_TRUE(peer_sends(conn, 1, last, 0, now + 100ms));
    t.sent.clear();
    conn.send(now + 900ms, t);
    for (const Bytes& datagram : t.sent) {
        if (std::holds_alternative<Data>(decoded(datagram))) {
            EXPECT_TRUE(payload_of(datagram).messages.empty());
        }
    }
}

// ---- two connections over a lossy link ----

constexpr std::uint64_t kMessagesEachWay = 5000;

// One direction's messages: sizes 0 to 32768 and contents drawn from the
// message's number, so the receiver can check each against what was sent.
Bytes stream_message(std::uint64_t salt, std::uint64_t k) {
    const std::uint64_t h = SplitMix64::mix(salt + k * kGoldenGamma);
    Bytes bytes(h % (kMaxReliableMessage + 1));
    auto v = static_cast<std::uint8_t>(h >> 40);
    for (std::uint8_t& b : bytes) {
        b = v;
        v = static_cast<std::uint8_t>(v * 5 + 1);
    }
    return bytes;
}

struct LinkEnd {
    LinkEnd(Connection c, test::LossyPipe::End& t, std::uint64_t out, std::uint64_t in)
        : conn(std::move(c)), transport(t), out_salt(out), in_salt(in) {}

    Connection conn;
    test::LossyPipe::End& transport;
    std::uint64_t out_salt = 0;
    std::uint64_t in_salt = 0;
    std::uint64_t queued = 0;
    std::uint64_t delivered = 0;
    std::optional<Bytes> pending;
    NetTime last_alive{};

    // Hands in every datagram due now; checks each message against the next
    // one expected. Returns false on the first fault.
    bool poll(NetTime now) {
        // Datagrams that were news, the only ones that show the peer alive.
        const auto fresh = [&] {
            const ConnectionStats s = conn.stats(now);
            return s.datagrams_received - s.duplicate_datagrams;
        };
        std::array<std::uint8_t, 1500> buffer;
        while (auto got = transport.recv_from(buffer)) {
            if (got->size > kMaxDatagram) {
                ADD_FAILURE() << "datagram of " << got->size << " bytes";
                return false;
            }
            const std::uint64_t fresh_before = fresh();
            if (auto received =
                    hand_in(conn, Bytes(buffer.begin(), buffer.begin() + got->size), now);
                !received.ok()) {
                ADD_FAILURE() << received.error();
                return false;
            }
            if (fresh() > fresh_before) {
                last_alive = now;
            }
            for (; !conn.received().empty(); conn.received().pop_front()) {
                const ReceivedMessage& m = conn.received().front();
                if (m.channel != 0 || delivered >= kMessagesEachWay ||
                    m.bytes != stream_message(in_salt, delivered)) {
                    ADD_FAILURE() << "message " << delivered << " wrong: channel " << int(m.channel)
                                  << ", " << m.bytes.size() << " bytes";
                    return false;
                }
                ++delivered;
            }
        }
        return true;
    }

    void queue_and_send(NetTime now) {
        while (queued < kMessagesEachWay) {
            if (!pending) {
                pending = stream_message(out_salt, queued);
            }
            if (conn.queue_message(0, *pending, now) != QueueResult::Queued) {
                break;
            }
            pending.reset();
            ++queued;
        }
        conn.send(now, transport);
    }
};

TEST(ConnectionLink, DeliversReliableMessagesOnceAndInOrderOverALossyLink) {
    // 100 ms round trip: 50 ms each way with up to 5 ms of jitter either way,
    // which reorders datagrams sent a few steps apart, and 20 % loss in both
    // directions. The clock steps 1 to 4 ms and both ends poll and send every
    // step, so an acknowledgement waits at most one step and the measured
    // round trip sits only a few ms above 100.
    test::LossyPipe pipe({0.2, 50ms, 5ms, 0x1005e}, kServer, kClient);
    LinkEnd server(Connection(kClient, kToken, server_connection_config(), 0ms, 100ms), pipe.a(), 1,
                   2);
    LinkEnd client(Connection(kServer, kToken, client_connection_config(), 0ms, 100ms), pipe.b(), 2,
                   1);
    SplitMix64 steps{99};
    NetTime now{};
    const auto step = [&] {
        now += 1ms + std::chrono::milliseconds(steps.next() % 4);
        pipe.set_now(now);
    };
    while ((server.delivered < kMessagesEachWay || client.delivered < kMessagesEachWay) &&
           now < 3600s) {
        step();
        for (LinkEnd* end : {&server, &client}) {
            ASSERT_TRUE(end->poll(now));
            ASSERT_FALSE(end->conn.update(now));
            end->queue_and_send(now);
        }
    }
    EXPECT_EQ(server.delivered, kMessagesEachWay);
    EXPECT_EQ(client.delivered, kMessagesEachWay);
    for (LinkEnd* end : {&server, &client}) {
        const ConnectionStats s = end->conn.stats(now);
        EXPECT_NEAR(to_seconds(s.rtt), 0.100, 0.010);
        const double lost = static_cast<double>(s.datagrams_lost) /
                            static_cast<double>(s.datagrams_lost + s.datagrams_acked);
        EXPECT_NEAR(lost, 0.2, 0.03);
        EXPECT_GT(s.datagrams_sent, 65536u);  // the sequences wrapped
        EXPECT_GT(s.resends, 0u);
    }
    // Both ends' counts and digests of channel 0 agree: what one queued, the
    // other delivered once each and in order.
    const ConnectionStats from_server = server.conn.stats(now);
    const ConnectionStats from_client = client.conn.stats(now);
    EXPECT_EQ(from_server.reliable_sent, kMessagesEachWay);
    EXPECT_EQ(from_client.reliable_received, kMessagesEachWay);
    EXPECT_EQ(from_server.reliable_sent_digest, from_client.reliable_received_digest);
    EXPECT_EQ(from_client.reliable_sent, kMessagesEachWay);
    EXPECT_EQ(from_server.reliable_received, kMessagesEachWay);
    EXPECT_EQ(from_client.reliable_sent_digest, from_server.reliable_received_digest);

    // The client falls silent; the server keeps polling and sending
    // keep-alives until its 10 s are up.
    for (;;) {
        step();
        ASSERT_TRUE(server.poll(now));
        if (server.conn.update(now)) {
            break;
        }
        EXPECT_LE(now - server.last_alive, 10s);
        server.queue_and_send(now);
    }
    EXPECT_GT(now - server.last_alive, 10s);
    EXPECT_EQ(server.delivered, kMessagesEachWay);  // nothing arrived twice
}

}  // namespace
}  // namespace kr::net
