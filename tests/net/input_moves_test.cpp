/*
 * Checks how a client's recent commands are packed into a bit section and how the server unpacks
 * and queues them. The helpers turn a history into bytes, and read_client_input widens the 16-bit
 * sequence, drops moves already applied, queues the rest and may take a clock sample. The state
 * carries over between reads within a test, so the order of the reads matters. Commands mostly
 * differ by sequence, so a move paired with the wrong command shows up.
 */
#include "net/input_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "support/stub_input_command.h"

namespace kr::net {
namespace {

using test::StubCommand;
using test::StubCommandCodec;
using Move = InputMove<StubCommand>;
using State = ClientInputState<StubCommand>;

// A command that differs for every n, with both angles present (39 bits).
StubCommand distinct(std::uint32_t n) {
    StubCommand c;
    // The cast wraps, so commands repeat only 65536 sequences apart, far more than the eight moves
    // a section can hold.
    c.yaw = static_cast<std::uint16_t>(1000 + n);
    c.pitch = static_cast<std::uint16_t>(2000 + n);
    c.fire = (n % 2) != 0;
    return c;
}

// Client history of the sequences first..last, every command distinct.
std::vector<Move> history(std::uint32_t first, std::uint32_t last) {
    std::vector<Move> h;
    // last must stay below the largest u32, or s would wrap to 0 and the loop would never end.
    // With first above last the history is empty.
    for (std::uint32_t s = first; s <= last; ++s) {
        h.push_back({s, distinct(s)});
    }
    return h;
}

// An acknowledged value of nullopt means that nothing has been acknowledged yet. It differs from
// 0, which is a real sequence.
std::vector<std::uint8_t> section(const std::vector<Move>& h,
                                  std::optional<std::uint32_t> acknowledged) {
    platform::BitWriter w;
    write_input_moves<StubCommandCodec>(h, acknowledged, w);
    return w.finish_bits();
}

// A section written bit by bit, every command in full: for sequences the
// client could not have numbered.
std::vector<std::uint8_t> raw_section(std::uint16_t newest16, std::size_t count) {
    platform::BitWriter w;
    // A section starts with the low 16 bits of its newest sequence, then the number of moves less
    // one in three bits, which allows 1 to 8. A count of 0 cannot be expressed and must not be
    // passed here.
    w.write_bits(newest16, 16);
    w.write_bits(count - 1, 3);
    for (std::size_t k = 0; k < count; ++k) {
        // Each command but the first is preceded by a bit saying whether it repeats the one
        // before; clear means that a full command follows. The first has nothing to repeat, so it
        // has no such bit.
        if (k > 0) {
            w.write_bit(false);
        }
        StubCommandCodec::write(distinct(static_cast<std::uint32_t>(k)), w);
    }
    return w.finish_bits();
}

std::vector<std::uint32_t> sequences(const std::vector<Move>& moves) {
    std::vector<std::uint32_t> out;
    for (const Move& m : moves) {
        out.push_back(m.sequence);
    }
    return out;
}

// A section followed by the clock presence bit and the clock value; with
// cut_clock the datagram ends before the clock value is whole.
std::vector<std::uint8_t> datagram(const std::vector<Move>& h, std::uint32_t acknowledged,
                                   std::optional<std::uint32_t> clock, bool cut_clock = false) {
    platform::BitWriter w;
    write_input_moves<StubCommandCodec>(h, acknowledged, w);
    // The presence bit follows the section directly, with no padding to a byte boundary, so the
    // same writer has to carry on.
    w.write_bit(clock.has_value());
    if (clock) {
        w.write_bits(*clock, 32);
    }
    std::vector<std::uint8_t> bytes = w.finish_bits();
    if (cut_clock) {
        // The clock value's 32 bits come last, so dropping the final byte always takes some of
        // them and leaves the moves whole. This holds only when a clock is given.
        bytes.pop_back();
    }
    return bytes;
}

TEST(InputMoves, SendsUnacknowledgedCommandsAtLeastFourAtMostEight) {
    struct Case {
        std::uint32_t history_length;
        std::uint32_t unacknowledged;
        std::uint32_t sent;
    };
    // The number sent is the unacknowledged count raised to 4 or lowered to 8, and then limited by
    // what the history holds. So 1 becomes 4 and 20 becomes 8, but two entries with none
    // unacknowledged still send 2.
    const Case kCases[] = {{10, 1, 4}, {10, 6, 6}, {20, 20, 8}, {2, 2, 2}, {2, 0, 2}, {1, 1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.history_length << " entries, " << c.unacknowledged << " unacknowledged");
        const auto h = history(100, 100 + c.history_length - 1);
        // With 10 entries and 6 unacknowledged the history is 100 to 109 and this gives 103,
        // leaving 104 to 109. When all 20 are unacknowledged it gives 99, just before the history.
        const std::uint32_t acknowledged = 100 + c.history_length - 1 - c.unacknowledged;
        const auto bytes = section(h, acknowledged);
        platform::BitReader r(bytes);
        // A fresh state has no last applied sequence to widen against; these sequences fit in 16
        // bits and come back unchanged.
        State state;
        auto moves = read_input_moves<StubCommandCodec>(r, state);
        ASSERT_TRUE(moves.ok());
        ASSERT_EQ(moves->size(), c.sent);
        const std::uint32_t newest = 100 + c.history_length - 1;
        EXPECT_EQ(moves->back().sequence, newest);
        for (std::size_t k = 0; k < moves->size(); ++k) {
            const std::uint32_t seq = newest - c.sent + 1 + static_cast<std::uint32_t>(k);
            EXPECT_EQ((*moves)[k].sequence, seq);
            EXPECT_TRUE(StubCommandCodec::same((*moves)[k].command, distinct(seq)));
        }
    }
}

TEST(InputMoves, CountsEveryCommandUnacknowledgedBeforeTheFirstAck) {
    // Five commands from sequence 0: with none acknowledged all five go out;
    // once 0 is acknowledged, four.
    struct Case {
        std::optional<std::uint32_t> acknowledged;
        std::size_t sent;
    };
    // Taking "none acknowledged" for 0 would count 4 - 0 = 4 commands and leave sequence 0 out.
    const Case kCases[] = {{std::nullopt, 5}, {0u, 4}};
    const auto h = history(0, 4);
    for (const auto& [acknowledged, sent] : kCases) {
        const auto bytes = section(h, acknowledged);
        platform::BitReader r(bytes);
        State state;
        auto moves = read_input_moves<StubCommandCodec>(r, state);
        ASSERT_TRUE(moves.ok());
        EXPECT_EQ(moves->size(), sent);
    }
}

TEST(InputMoves, EmptyHistoryWritesNothing) {
    // Not even the sequence and count are written, since the count field has no way to say zero.
    EXPECT_TRUE(section({}, 0).empty());
}

TEST(InputMoves, RepeatedCommandsCostOneBitEach) {
    StubCommand c = distinct(3);
    std::vector<Move> same4 = {{1, c}, {2, c}, {3, c}, {4, c}};
    platform::BitWriter w;
    write_input_moves<StubCommandCodec>(same4, 0, w);
    // Sequence, count, one full command, then one repeat bit for each of the other three: 16 + 3 +
    // 39 + 3 = 61 bits.
    EXPECT_EQ(w.bit_count(), 16 + 3 + test::stub_command_bits(c) + 3);

    // The three repeats come back as copies of the first command.
    const auto bytes = w.finish_bits();
    platform::BitReader r(bytes);
    State state;
    auto moves = read_input_moves<StubCommandCodec>(r, state);
    ASSERT_TRUE(moves.ok());
    ASSERT_EQ(moves->size(), 4u);
    for (const Move& m : *moves) {
        EXPECT_TRUE(StubCommandCodec::same(m.command, c));
    }

    // A NaN axis is never equal, so that command goes out in full each time.
    StubCommand nan = c;
    nan.turn = std::numeric_limits<float>::quiet_NaN();
    std::vector<Move> nan4 = {{1, nan}, {2, nan}, {3, nan}, {4, nan}};
    platform::BitWriter wn;
    write_input_moves<StubCommandCodec>(nan4, 0, wn);
    // The three repeat bits are still spent, each now clear and followed by a full command.
    EXPECT_EQ(wn.bit_count(), 16 + 3 + 4 * test::stub_command_bits(nan) + 3);
}

TEST(InputMoves, QueuesOnlyMovesNewerThanLastApplied) {
    State state;
    // section() writes no clock presence bit, and the read succeeds without one.
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(2, 5), 0), state).ok());
    EXPECT_EQ(sequences(state.input_queue), (std::vector<std::uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(state.last_applied, 5u);

    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(4, 7), 0), state).ok());
    // Moves 4 and 5 came a second time and were dropped, so only 6 and 7 joined the queue.
    EXPECT_EQ(sequences(state.input_queue), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(StubCommandCodec::same(state.input_queue.back().command, distinct(7)));
    EXPECT_EQ(state.last_applied, 7u);

    // A section of known moves changes nothing, not even the clock sample.
    const auto before = state.clock_sample;
    ASSERT_TRUE(read_client_input<StubCommandCodec>(datagram(history(4, 7), 0, 160), state).ok());
    EXPECT_EQ(state.input_queue.size(), 6u);
    EXPECT_EQ(state.last_applied, 7u);
    EXPECT_EQ(state.clock_sample, before);
    EXPECT_EQ(state.moves_skipped, 0u);
}

TEST(InputMoves, RefusesSectionStartingBeforeSequenceZero) {
    State state;
    // Four moves ending at 2 would start at -1. The whole section is refused, with no move queued.
    auto result = read_client_input<StubCommandCodec>(raw_section(2, 4), state);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().invalid_text(), "move seq underflow");
    EXPECT_FALSE(state.last_applied.has_value());
    EXPECT_TRUE(state.input_queue.empty());

    // Three moves ending at 2 start at 0, which is allowed.
    EXPECT_TRUE(read_client_input<StubCommandCodec>(raw_section(2, 3), state).ok());
    EXPECT_EQ(sequences(state.input_queue), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(InputMoves, UnwrapsSixteenBitSequencesNearTheReference) {
    struct Case {
        std::uint32_t reference;
        std::uint16_t sequence16;
        std::uint32_t widened;
    };
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    // The 16-bit difference from the reference is taken as signed, added, and held within the u32
    // range. From 65535 to 1 it is 2, giving 65537. From 5 to 65530 it is -11, which would give -6
    // and is held at 0. From kMax - 2 to 5 it is 8, which would pass the end and stays at kMax.
    const Case kCases[] = {
        {65535, 1, 65537},               // counting on past 16 bits
        {65537, 65535, 65535},           // a little behind, across the wrap
        {100, 90, 90},                   //
        {5, 65530, 0},                   // behind sequence 0 becomes 0
        {70000, 70000 & 0xffff, 70000},  //
        {100, 100 + 32767, 100 + 32767},
        {100 + 32768, 100, 100},  // exactly half a turn away counts as behind
        {kMax - 2, 5, kMax},      // past the u32 range stays at its end
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.reference << " " << c.sequence16);
        EXPECT_EQ(unwrap_sequence(c.reference, c.sequence16), c.widened);
    }
}

TEST(InputMoves, NumbersSequencesPastSixteenBits) {
    State state;
    state.last_applied = 65534;
    // The newest sequence, 65540, travels as 4. Against 65534 that is 6 ahead, so it widens back
    // to 65540, and 65533 and 65534 are dropped as already applied.
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(65533, 65540), 0), state).ok());
    EXPECT_EQ(sequences(state.input_queue),
              (std::vector<std::uint32_t>{65535, 65536, 65537, 65538, 65539, 65540}));
    EXPECT_EQ(state.last_applied, 65540u);
}

TEST(InputMoves, CountsSectionsFarAheadAndStillQueuesThem) {
    State state;
    state.last_applied = 10;
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(71, 74), 0), state).ok());
    EXPECT_EQ(state.moves_skipped, 0u);  // 74 is exactly 64 ahead
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(171, 174), 0), state).ok());
    // The last applied move is now 74, so 174 lies 100 ahead and passes the limit of 64. The
    // counter rises by one for the section, not by the number of moves missing.
    EXPECT_EQ(state.moves_skipped, 1u);
    EXPECT_EQ(sequences(state.input_queue),
              (std::vector<std::uint32_t>{71, 72, 73, 74, 171, 172, 173, 174}));
}

TEST(InputMoves, QueueKeepsTheEightNewestMoves) {
    State state;
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(1, 8), 0), state).ok());
    ASSERT_EQ(state.input_queue.size(), 8u);
    // With 8 acknowledged only three moves are outstanding, so the minimum of four goes out: 8 to
    // 11. Move 8 is already known, and the three new ones push 1, 2 and 3 out of the full queue.
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(4, 11), 8), state).ok());
    EXPECT_EQ(sequences(state.input_queue), (std::vector<std::uint32_t>{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(InputMoves, TakesClockValueOnlyWhenWholeAndWithNewMoves) {
    State state;
    ASSERT_TRUE(read_client_input<StubCommandCodec>(datagram(history(1, 4), 0, 1000), state).ok());
    ASSERT_TRUE(state.clock_sample.has_value());
    // The wire value counts sixteenths, so 1000 becomes 62.5, and it is paired with the newest
    // sequence of its section.
    EXPECT_EQ(*state.clock_sample, (ClockSample{4, 62.5}));

    // A clock value the datagram cuts short is dropped; the moves still count.
    ASSERT_TRUE(
        read_client_input<StubCommandCodec>(datagram(history(2, 5), 0, 2000, true), state).ok());
    EXPECT_EQ(*state.clock_sample, (ClockSample{4, 62.5}));
    EXPECT_EQ(state.last_applied, 5u);

    // Without the clock bit the sample stays as well.
    ASSERT_TRUE(
        read_client_input<StubCommandCodec>(datagram(history(3, 6), 0, std::nullopt), state).ok());
    EXPECT_EQ(*state.clock_sample, (ClockSample{4, 62.5}));

    ASSERT_TRUE(
        read_client_input<StubCommandCodec>(datagram(history(4, 7), 0, 0xffffffffu), state).ok());
    // The largest wire value gives 268435455.9375, which needs a double to keep its fraction.
    EXPECT_EQ(*state.clock_sample, (ClockSample{7, 0xffffffffu / 16.0}));
}

TEST(InputMoves, CutSectionFailsAndLeavesStateAlone) {
    State state;
    ASSERT_TRUE(read_client_input<StubCommandCodec>(section(history(1, 4), 0), state).ok());
    const State before = state;

    const auto full = section(history(3, 10), 0);
    // Tries each shorter length, the empty datagram included. The last byte still holds bits of
    // the section, so losing just that one is already a truncation.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + n);
        auto result = read_client_input<StubCommandCodec>(cut, state);
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().is_truncated());
        EXPECT_EQ(state.last_applied, before.last_applied);
        EXPECT_EQ(sequences(state.input_queue), sequences(before.input_queue));
    }
    // The same section, uncut, is accepted by the state that saw all the failures, so they left
    // nothing behind that blocks a later read.
    EXPECT_TRUE(read_client_input<StubCommandCodec>(full, state).ok());
}

TEST(InputMoves, PassesCommandErrorsOn) {
    // A codec that refuses every command, as the real one may refuse a value.
    struct Refusing {
        using Command = StubCommand;
        static void write(const StubCommand& c, platform::BitWriter& w) {
            StubCommandCodec::write(c, w);
        }
        // Only reading differs from the stub codec. The section below is written with
        // StubCommandCodec, so its bytes are valid and the error can come only from here.
        static platform::WireResult<StubCommand> read(platform::BitReader&) {
            return platform::wire_invalid("bad command");
        }
        static bool same(const StubCommand& a, const StubCommand& b) {
            return StubCommandCodec::same(a, b);
        }
    };
    State state;
    auto result = read_client_input<Refusing>(section(history(1, 4), 0), state);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().invalid_text(), "bad command");
    // The refused command fails the read before the state advances, so last_applied stays unset.
    EXPECT_FALSE(state.last_applied.has_value());
}

}  // namespace
}  // namespace kr::net
