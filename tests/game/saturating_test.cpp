/*
 * Checks that turning a double into a 32-bit integer drops the fraction and stops at the type's
 * limits.
 */
#include "game/saturating.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace kr::game {
namespace {

TEST(SaturatingTrunc, ThirtyTwoBitsHoldAtTheirEndsAndNotANumberIsZero) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // 2147483647.5 still truncates to kMax by itself, while 2147483648.0 is the first value past
    // it. -2147483648.0 is kMin exactly and still fits.
    const Case kCases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483647.5, kMax},
        {2147483648.0, kMax},
        {-2147483648.0, kMin},
        {-2147483649.0, kMin},
        {1e300, kMax},
        {-INFINITY, kMin},
        {NAN, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(saturating_trunc_i32(c.value), c.expected);
    }
}

}  // namespace
}  // namespace kr::game
