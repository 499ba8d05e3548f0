#include "platform/half_round.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr std::int64_t kNoInteger = std::numeric_limits<std::int64_t>::min();

// The values where a rounding goes wrong, with the answers the C standard
// gives, written out: MinGW-w64's round takes the first to 1.
TEST(RoundHalfAway, GivesTheStandardAnswerAtTheBoundaries) {
    struct Case {
        double v;
        double rounded;
        std::int64_t whole;
    };
    const Case kCases[] = {
        {0.49999999999999994, 0.0, 0},  // the double just below 0.5
        {-0.49999999999999994, -0.0, 0},
        {0.5, 1.0, 1},
        {-0.5, -1.0, -1},
        {1.5, 2.0, 2},
        {2.5, 3.0, 3},  // halves go away from zero, not to even
        {-2.5, -3.0, -3},
        {1.4999999999999998, 1.0, 1},
        {0.0, 0.0, 0},
        {-0.0, -0.0, 0},
        {-0.3, -0.0, 0},
        {4503599627370495.5, 4503599627370496.0, 4503599627370496},  // 2^52 − 0.5
        {-4503599627370495.5, -4503599627370496.0, -4503599627370496},
        {4503599627370494.5, 4503599627370495.0, 4503599627370495},
        {4503599627370497.0, 4503599627370497.0, 4503599627370497},  // 2^52 + 1
        {9007199254740993.0, 9007199254740992.0, 9007199254740992},  // 2^53 + 1 is not a double
        {-0x1p63, -0x1p63, kNoInteger},                              // the smallest integer itself
        {0x1p63, 0x1p63, kNoInteger},
        {1e300, 1e300, kNoInteger},
        {kInf, kInf, kNoInteger},
        {-kInf, -kInf, kNoInteger},
        {0x1p-1074, 0.0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(round_half_away(c.v)),
                  std::bit_cast<std::uint64_t>(c.rounded));
        EXPECT_EQ(round_half_away_i64(c.v), c.whole);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(round_half_away(nan)));
    EXPECT_EQ(round_half_away_i64(nan), kNoInteger);
}

TEST(RoundHalfAway, GivesTheStandardAnswerAtTheFloatBoundaries) {
    struct Case {
        float v;
        float rounded;
    };
    const Case kCases[] = {
        {0.49999997f, 0.0f},  // the float just below 0.5
        {-0.49999997f, -0.0f},
        {0.5f, 1.0f},
        {-0.5f, -1.0f},
        {1.5f, 2.0f},
        {2.5f, 3.0f},
        {-2.5f, -3.0f},
        {-0.0f, -0.0f},
        {-0.3f, -0.0f},
        {8388607.5f, 8388608.0f},  // 2^23 − 0.5
        {-8388607.5f, -8388608.0f},
        {8388606.5f, 8388607.0f},
        {8388609.0f, 8388609.0f},  // 2^23 + 1
        {3.4e38f, 3.4e38f},
        {kInfF, kInfF},
        {-kInfF, -kInfF},
        {0x1p-149f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(round_half_away(c.v)),
                  std::bit_cast<std::uint32_t>(c.rounded));
    }
    EXPECT_TRUE(std::isnan(round_half_away(std::numeric_limits<float>::quiet_NaN())));
}

#ifndef _WIN32
// On Linux the rounding is glibc's to the bit, so moving to it changed no
// result there: random bit patterns (every exponent, NaNs with payloads
// among them) and values near the halves, where a fault would sit.
TEST(RoundHalfAway, IsTheCLibraryRoundToTheBitOnLinux) {
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 2'000'000; ++i) {
        const std::uint64_t bits = random();
        const double d = std::bit_cast<double>(bits);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(round_half_away(d)),
                  std::bit_cast<std::uint64_t>(std::round(d)))
            << std::hex << bits;
        ASSERT_EQ(round_half_away_i64(d), std::llround(d)) << std::hex << bits;
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(round_half_away(f)),
                  std::bit_cast<std::uint32_t>(roundf(f)))
            << std::hex << static_cast<std::uint32_t>(bits);
        // A half of a small number, nudged by a few units in the last place.
        const double half = static_cast<double>(static_cast<std::int32_t>(bits >> 32)) / 2.0;
        const double near = std::bit_cast<double>(std::bit_cast<std::uint64_t>(half) +
                                                  static_cast<std::int64_t>(bits % 7) - 3);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(round_half_away(near)),
                  std::bit_cast<std::uint64_t>(std::round(near)))
            << near;
        ASSERT_EQ(round_half_away_i64(near), std::llround(near)) << near;
        const float near_f = static_cast<float>(near);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(round_half_away(near_f)),
                  std::bit_cast<std::uint32_t>(roundf(near_f)))
            << near_f;
    }
}
#endif

}  // namespace
}  // namespace kr::platform
