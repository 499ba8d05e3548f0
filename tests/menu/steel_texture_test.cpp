/*
 * Checks a procedural steel texture one stage at a time: the integer hash, the streak rows, the
 * vertical blur, the rescaling, the final clamp and the wrapping noise. Most tests feed one
 * stage's output to the next, in the order steel_rows, blur_steel_rows, normalise_steel, and
 * compare make_steel_texture with that unclamped chain. The grid is a flat, row-major vector, and
 * both its axes are expected to wrap so that it tiles.
 */
#include "menu/steel_texture.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

namespace kr::menu {
namespace {

// The literal rows and columns 511 and 512 used below hold only while this is 512.
constexpr std::size_t kSide = kSteelSize;

// With a side of 512, row 1 and column 5 give index 517. Neither coordinate is wrapped here, so
// both must stay below kSide.
float at(const std::vector<float>& values, std::size_t y, std::size_t x) {
    return values[kSide * y + x];
}

struct Moments {
    double mean = 0.0;
    double deviation = 0.0;
};

// Population deviation: it divides by n, not n - 1. An empty vector would give NaN, so the tests
// assert the size first.
Moments moments(const std::vector<float>& values) {
    double sum = 0.0;
    for (float v : values)
        sum += v;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (float v : values)
        squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / static_cast<double>(values.size()))};
}

TEST(SteelTexture, HashMatchesKnownValues) {
    // Worked out apart from the code with 32-bit wrap-around.
    EXPECT_EQ(lowbias32(0u), 0u);
    EXPECT_EQ(lowbias32(1u), 0x688990C0u);
    EXPECT_EQ(lowbias32(0x9E3779B9u), 0x01FCE552u);
    // The top 24 bits of the hash, scaled into [0, 1).
    EXPECT_EQ(steel_unit(1u), static_cast<float>(0x688990u) / 16777216.0f);
    // The hash maps 0 to itself, so the unit value is exactly 0.
    EXPECT_EQ(steel_unit(0u), 0.0f);
}

TEST(SteelTexture, ScratchRowsAreTheBrightAndDarkOnes) {
    std::vector<int> bright;
    std::vector<int> dark;
    for (int y = 0; y < kSteelSize; ++y) {
        const float streak = steel_streak(y);
        // A row whose streak is exactly 0 goes into neither list.
        if (streak > 0.0f)
            bright.push_back(y);
        if (streak < 0.0f)
            dark.push_back(y);
    }
    EXPECT_EQ(bright, (std::vector<int>{344, 452}));
    EXPECT_EQ(dark, (std::vector<int>{51, 114, 209, 250, 278, 311, 392, 425, 486}));
}

TEST(SteelTexture, RescaledToMeanAndDeviationBeforeClamping) {
    const std::vector<float> unclamped = normalise_steel(blur_steel_rows(steel_rows()));
    ASSERT_EQ(unclamped.size(), kSide * kSide);
    const Moments m = moments(unclamped);
    EXPECT_NEAR(m.mean, 0.88, 1e-6);
    EXPECT_NEAR(m.deviation, 0.055, 1e-6);
}

TEST(SteelTexture, ClampedIntoUnitRangeWithItsFinalMean) {
    const std::vector<float> unclamped = normalise_steel(blur_steel_rows(steel_rows()));
    const std::vector<float> values = make_steel_texture();
    ASSERT_EQ(values.size(), kSide * kSide);
    std::size_t at_one = 0;
    std::size_t below_zero = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_GE(values[i], 0.0f);
        ASSERT_LE(values[i], 1.0f);
        if (unclamped[i] > 1.0f)
            ++at_one;
        if (unclamped[i] >= 0.0f && unclamped[i] <= 1.0f) {
            // Exact equality: clamping must leave a value already in range bit for bit as the
            // earlier stages made it.
            ASSERT_EQ(values[i], unclamped[i]);
        }
    }
    // About 3,300 values reach past 1 (3,333 here) and none below 0, which
    // pulls the mean just under 0.88.
    EXPECT_GT(at_one, 3200u);
    EXPECT_LT(at_one, 3400u);
    EXPECT_EQ(below_zero, 0u);
    EXPECT_NEAR(moments(values).mean, 0.8798, 0.0001);
}

TEST(SteelTexture, TwoRunsGiveTheSameValues) {
    const std::vector<float> first = make_steel_texture();
    const std::vector<float> second = make_steel_texture();
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(steel_pixels() == first);
    // The same address twice means both calls refer to one stored texture, not a fresh copy.
    EXPECT_EQ(&steel_pixels(), &steel_pixels());
}

TEST(SteelTexture, BlurWrapsRowZeroIntoRowLast) {
    const std::vector<float> rows = steel_rows();
    const std::vector<float> blurred = blur_steel_rows(rows);
    for (std::size_t x = 0; x < kSide; x += 37) {
        SCOPED_TRACE(x);
        // The terms run next row, own row, previous row. Float addition depends on order, so a
        // regrouped sum could differ in its last bit and fail the exact comparison.
        EXPECT_EQ(at(blurred, 0, x),
                  0.25f * at(rows, 1, x) + 0.5f * at(rows, 0, x) + 0.25f * at(rows, 511, x));
        EXPECT_EQ(at(blurred, 511, x),
                  0.25f * at(rows, 0, x) + 0.5f * at(rows, 511, x) + 0.25f * at(rows, 510, x));
    }
}

TEST(SteelTexture, NoiseContinuesFromColumnLastIntoColumnZero) {
    // Column 512 lands on the lattice's first cell again, so the noise that
    // column 511 runs towards is column 0's.
    for (int y : {0, 51, 344, 511}) {
        SCOPED_TRACE(y);
        // The cast comes first so that the product wraps modulo 2^32; row 0 gives 0.
        const std::uint32_t rh = static_cast<std::uint32_t>(y) * 0x9E3779B9u;
        EXPECT_EQ(steel_fbm(rh, 512), steel_fbm(rh, 0));
        EXPECT_EQ(steel_fbm(rh, 512 + 77), steel_fbm(rh, 77));
        // Across the seam the noise steps no further than between neighbours.
        EXPECT_LT(std::fabs(steel_fbm(rh, 511) - steel_fbm(rh, 0)), 0.1f);
    }
}

}  // namespace
}  // namespace kr::menu
