/*
 * Writes tank input as a bit stream, reads it back and checks both the exact bits and the decoded
 * values. A command is two bits for each move axis, turn before throttle, then yaw and pitch as a
 * flag bit with 16 more bits if not zero, and last the fire bit. That makes 7 bits at the least
 * and 39 at the most. Quantising has to give the same result as writing and reading, and has to
 * leave a decoded command unchanged. The last test covers the comparison that decides whether two
 * commands are the same.
 */
#include "game/input_command.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "game/world.h"
#include "platform/bits.h"

namespace kr::game {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// 2π / 65536 as the wire's 32-bit float.
constexpr float kUnit = 9.58738e-5f;

struct Written {
    std::vector<std::uint8_t> bytes;
    // Kept beside the bytes because the last byte may be partly unused, so the length in bytes
    // does not tell how many bits were written.
    std::uint64_t bits = 0;
};

Written write(const TankInput& input) {
    platform::BitWriter writer;
    write_input_command(input, writer);
    Written out;
    // The count is taken before finish_bits ends the stream and gives up its bytes.
    out.bits = writer.bit_count();
    out.bytes = writer.finish_bits();
    return out;
}

TankInput read_back(const Written& written) {
    platform::BitReader reader(written.bytes);
    auto read = read_input_command(reader);
    EXPECT_TRUE(read.ok());
    // The reader must use exactly the bits that were written. A field read too wide or too narrow
    // would shift everything that follows the command in the same stream.
    EXPECT_EQ(reader.position(), written.bits);
    return read.ok() ? *read : TankInput{};
}

TankInput with_axes(float turn, float throttle) {
    TankInput input;
    input.turn = turn;
    input.throttle = throttle;
    return input;
}

TankInput with_angles(float yaw, float pitch) {
    TankInput input;
    input.yaw_turn = yaw;
    input.pitch_turn = pitch;
    return input;
}

TEST(InputCommand, MoveAxesTravelAsThreeLevelsTurnFirst) {
    struct Case {
        float value;
        std::uint64_t code;
        float decoded;
    };
    // The level follows from k = trunc((v + 1) × 16): below 16 is −1, exactly 16 is 0 and above is
    // +1. So 0.05 gives 16.8, hence 16 and level 0, while 0.0625 gives 17 and level +1, and −0.01
    // gives 15.84, hence 15 and level −1. Values beyond ±1 act like the ends, and NaN reads as −1.
    const Case kCases[] = {
        {-0.01f, 0, -1.0f},
        {0.05f, 1, 0.0f},
        {0.0625f, 2, 1.0f},
        {-1.0f, 0, -1.0f},  // k = 0
        {1.0f, 2, 1.0f},    // k = 32
        {-1.5f, 0, -1.0f},
        {7.0f, 2, 1.0f},
        {kNaN, 0, -1.0f},
        {0.0f, 1, 0.0f},
        {-0.0f, 1, 0.0f},
        // (v + 1) rounds to 1 in single precision but not in double: the
        // axis must still read −1.
        {-1e-9f, 0, -1.0f},
        // Just below 1/16: (v + 1) × 16 truncates to 16.
        {std::nextafter(0.0625f, 0.0f), 1, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        // The same value on both axes with the other at 0 shows which field
        // goes first and that both code alike.
        const Written first = write(with_axes(c.value, 0.0f));
        EXPECT_EQ(first.bits, 7u);
        // Fields fill a byte from its lowest bit, so turn is in bits 0 and 1 and throttle in bits
        // 2 and 3.
        EXPECT_EQ(first.bytes[0] & 3u, c.code);
        EXPECT_EQ((first.bytes[0] >> 2) & 3u, 1u);
        const TankInput a = read_back(first);
        EXPECT_EQ(a.turn, c.decoded);
        EXPECT_EQ(a.throttle, 0.0f);

        const Written second = write(with_axes(0.0f, c.value));
        EXPECT_EQ(second.bytes[0] & 3u, 1u);
        EXPECT_EQ((second.bytes[0] >> 2) & 3u, c.code);
        const TankInput b = read_back(second);
        EXPECT_EQ(b.turn, 0.0f);
        EXPECT_EQ(b.throttle, c.decoded);
    }
}

TEST(InputCommand, AnglesTravelInSixteenBitTurnsOrAsOneBitWhenZero) {
    struct Case {
        float radians;
        std::optional<std::uint16_t> sent;  // none: the one-bit zero
        float decoded;
    };
    // Decoding reads the 16 bits as a signed number and moves it a quarter unit away from zero:
    // 60321 becomes −5215 and then −5215.25. Encoding truncates towards zero, so the quarter keeps
    // a rounding error from dropping to the next lower unit when the angle is encoded again.
    const Case kCases[] = {
        {0.0f, std::nullopt, 0.0f},
        {kNaN, std::nullopt, 0.0f},
        // Less than one unit truncates to 0.
        {9e-5f, std::nullopt, 0.0f},
        // a = trunc(−0.5 × 10430.3779296875) = −5215, sent as 65536 − 5215.
        {-0.5f, 60321, -5215.25f * kUnit},
        {0.5f, 5215, 5215.25f * kUnit},
        // 3.5 × 10430.378 = 36506.32: sent as 36506, read as s = −29030, so
        // the decoded angle is 3.5 − 2π less 0.57 of a unit (−29029.68 units
        // would be exact).
        {3.5f, 36506, -29030.25f * kUnit},
        // 2π in single precision is a hair under 65536 units: truncation
        // gives 65535, not 0.
        {6.2831855f, 65535, -1.25f * kUnit},
        // Past the range of a 64-bit integer the value holds at its end.
        {1e30f, 65535, -1.25f * kUnit},
        {-1e30f, std::nullopt, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.radians);
        for (const bool yaw : {true, false}) {
            SCOPED_TRACE(yaw ? "yaw" : "pitch");
            const Written w =
                write(yaw ? with_angles(c.radians, 0.0f) : with_angles(0.0f, c.radians));
            EXPECT_EQ(w.bits, c.sent ? 7u + 16u : 7u);
            platform::BitReader reader(w.bytes);
            // Skips to the flag bit of the angle under test. Yaw's flag follows the four axis
            // bits; pitch's comes one later, because yaw is zero here and takes a single bit.
            ASSERT_TRUE(reader.read_bits(yaw ? 4 : 5).ok());
            if (c.sent) {
                EXPECT_EQ(*reader.read_bit(), true);
                EXPECT_EQ(*reader.read_bits(16), *c.sent);
            } else {
                EXPECT_EQ(*reader.read_bit(), false);
            }
            const TankInput back = read_back(w);
            EXPECT_EQ(yaw ? back.yaw_turn : back.pitch_turn, c.decoded);
            EXPECT_EQ(yaw ? back.pitch_turn : back.yaw_turn, 0.0f);
        }
    }
}

TEST(InputCommand, OnlyTheWireFieldsSurviveQuantisation) {
    TankInput input;
    input.turn = 0.3f;
    input.throttle = -0.2f;
    input.third_axis = 0.7f;
    input.yaw_turn = -0.5f;
    input.pitch_turn = 0.5f;
    input.word = 0xdeadbeef;
    input.buttons = kFireButton | 0x80;
    input.extra = {1, 2, 3, 4, 5, 6, 7};
    const Written w = write(input);
    // Both angles are sent in full: 4 axis bits, twice 1 + 16 and the fire bit make 39.
    EXPECT_EQ(w.bits, 39u);

    // Fields that are not set here keep their defaults, which is how the third axis, the word and
    // the extra bytes are expected to come back.
    TankInput expected;
    expected.turn = 1.0f;
    expected.throttle = -1.0f;
    expected.yaw_turn = -5215.25f * kUnit;
    expected.pitch_turn = 5215.25f * kUnit;
    expected.buttons = kFireButton;
    EXPECT_EQ(read_back(w), expected);
    EXPECT_EQ(quantise_input_command(input), expected);

    // Only the fire bit travels: the no-control marker does not fire.
    for (const std::uint8_t buttons : {std::uint8_t{0}, kNoControlButtons}) {
        TankInput idle;
        idle.buttons = buttons;
        EXPECT_EQ(quantise_input_command(idle).buttons, 0u);
    }
}

// The client predicts with the quantised command and the server decodes the
// same bits: quantising what was decoded must change nothing.
TEST(InputCommand, QuantisingADecodedCommandChangesNothing) {
    // Starts at 1 because a zero angle is written as the single flag bit and not as 16 bits of 0.
    for (std::uint32_t s = 1; s <= 0xffff; ++s) {
        platform::BitWriter writer;
        writer.write_bits(2, 2);
        writer.write_bits(0, 2);
        writer.write_bit(true);
        writer.write_bits(s, 16);
        writer.write_bit(true);
        // 7 is odd, so multiplying by it modulo 65536 maps no s from 1 to 65535 to 0. Pitch
        // therefore runs through the same values as yaw, in another order.
        writer.write_bits((s * 7) & 0xffff, 16);  // never 0
        writer.write_bit(true);
        const auto bytes = writer.finish_bits();
        platform::BitReader reader(bytes);
        const auto decoded = read_input_command(reader);
        ASSERT_TRUE(decoded.ok());
        ASSERT_EQ(quantise_input_command(*decoded), *decoded) << s;
        // The bounds differ because the signed range does: −32768.25 units are about −3.14162,
        // while 32767.25 units are about 3.14152.
        ASSERT_GE(decoded->yaw_turn, -3.1417f);
        ASSERT_LT(decoded->yaw_turn, 3.1416f);
    }
}

TEST(InputCommand, ACutCommandIsTruncated) {
    const Written whole = write(with_angles(1.0f, -1.0f));
    ASSERT_EQ(whole.bits, 39u);
    // 39 bits need 5 bytes, so even the longest cut, 4 bytes or 32 bits, ends inside the command.
    for (std::size_t bytes = 0; bytes < whole.bytes.size(); ++bytes) {
        SCOPED_TRACE(bytes);
        platform::BitReader reader(std::span<const std::uint8_t>(whole.bytes).first(bytes));
        const auto read = read_input_command(reader);
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.error().is_truncated());
    }
}

TEST(InputCommand, RepeatsAreExactFieldByFieldComparisons) {
    TankInput base;
    base.turn = 1.0f;
    base.yaw_turn = 0.25f;
    base.buttons = kFireButton;
    struct Case {
        const char* what;
        TankInput other;
        bool same;
    };
    std::vector<Case> cases;
    cases.push_back({"identical", base, true});
    TankInput negative_zero = base;
    negative_zero.pitch_turn = -0.0f;
    cases.push_back({"minus zero equals zero", negative_zero, true});
    TankInput nudged = base;
    nudged.yaw_turn = std::nextafter(0.25f, 1.0f);
    cases.push_back({"one ulp of yaw", nudged, false});
    TankInput third = base;
    third.third_axis = 0.5f;
    cases.push_back({"third axis", third, false});
    TankInput word = base;
    word.word = 0x3f800000;
    cases.push_back({"word", word, false});
    TankInput signed_zero_word = base;
    signed_zero_word.word = 0x80000000;
    // The word is compared as a float and not bit by bit, so the pattern of minus zero equals a
    // word of 0.
    cases.push_back({"word holding minus zero", signed_zero_word, true});
    TankInput buttons = base;
    buttons.buttons = 0;
    cases.push_back({"fire byte", buttons, false});
    TankInput fifth_flag = base;
    fifth_flag.extra[4] = 1;
    cases.push_back({"fifth flag byte after fire", fifth_flag, false});
    TankInput beyond = base;
    // The comparison takes in extra up to index 4, so a difference at index 5 goes unnoticed.
    beyond.extra[5] = 1;
    cases.push_back({"byte beyond the flags", beyond, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TankInputCodec::same(base, c.other), c.same);
        // Checked in both directions, as the answer must not depend on which command comes first.
        EXPECT_EQ(TankInputCodec::same(c.other, base), c.same);
    }

    TankInput nan = base;
    nan.turn = kNaN;
    // NaN does not equal itself, so a command that holds one is not a repeat even of the same
    // object. A shortcut that compares addresses or raw bytes would change this.
    EXPECT_FALSE(TankInputCodec::same(nan, nan));
    TankInput nan_word = base;
    nan_word.word = 0x7fc00000;
    EXPECT_FALSE(TankInputCodec::same(nan_word, nan_word));
}

}  // namespace
}  // namespace kr::game
