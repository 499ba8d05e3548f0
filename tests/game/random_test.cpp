/*
 * Checks the two random generators, world and gameplay, against plain 64-bit versions of the same
 * arithmetic and against fixed values. Each generator keeps its state in a caller's 32-bit
 * variable that a draw advances, so a test runs the real state and a reference state side by side.
 * The world tests then build up from the raw step to masked outputs, unit numbers, bounded
 * integers and directions in a cone. Comparing states as well as results matters, because one
 * extra or missing step would shift the rest of the sequence.
 */
#include "game/random.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace kr::game {
namespace {

using assets::Point3;

constexpr std::int64_t kM = 2147483647;

// The world generator's step written out plainly in 64 bits: the state read as
// a signed 32-bit number, times 16807, non-negative residue modulo 2^31 - 1.
std::uint32_t reference_step(std::uint32_t s) {
    const std::int64_t p = std::int64_t{16807} * static_cast<std::int32_t>(s);
    // The % operator keeps the sign of the dividend, so a negative product needs kM added and a
    // second reduction. State 0xFFFFFFFF reads as -1, its product is -16807, and the result is
    // 2147466840.
    return static_cast<std::uint32_t>(((p % kM) + kM) % kM);
}

// The rules' generator written out plainly in 64 bits.
std::uint32_t reference_gameplay(std::uint32_t& s, std::int32_t n) {
    const std::int64_t p = std::int64_t{16807} * static_cast<std::int32_t>(s);
    const std::int64_t r = p % kM;
    // A remainder of zero or less is raised by 2147483646, one less than the modulus, so for
    // negative states this generator differs from the world step. State -1 gives 2147466839 here.
    s = static_cast<std::uint32_t>(r > 0 ? r : r + 2147483646);
    // The draw runs from 0 to n inclusive. Adding 1 in unsigned arithmetic keeps the largest n
    // from overflowing, and a bound of zero or less returns 0 after the state has already moved.
    return n > 0 ? s % (static_cast<std::uint32_t>(n) + 1u) : 0u;
}

double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

TEST(WorldRandom, StepMatchesSixtyFourBitResidueOnEdgeStates) {
    // 127773 is the largest state whose product with 16807 stays below 2^31 - 1, so its neighbours
    // straddle the first reduction. The values from 0x80000000 up are read as negative.
    const std::uint32_t kStates[] = {0u,          1u,          2u,          127772u,
                                     127773u,     127774u,     29377u,      kKickRngSeed,
                                     0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0x80000001u,
                                     0x80000002u, 0xFFFFFFFFu, 0xFFFE0C1Du, 0x12345678u};
    for (const std::uint32_t s : kStates) {
        SCOPED_TRACE(s);
        std::uint32_t state = s;
        const std::uint32_t next = world_random_step(state);
        EXPECT_EQ(next, reference_step(s));
        EXPECT_EQ(state, next);
    }
}

TEST(WorldRandom, LongRunsFromBothSeedsMatchSixtyFourBitResidue) {
    for (const std::uint32_t seed : {kWorldRngSeed, kKickRngSeed, 0x80000000u}) {
        SCOPED_TRACE(seed);
        std::uint32_t state = seed;
        std::uint32_t expected = seed;
        for (int i = 0; i < 100000; ++i) {
            expected = reference_step(expected);
            // Stops at the first mismatch, since the steps after it would start from different
            // states.
            ASSERT_EQ(world_random_step(state), expected) << "step " << i;
        }
    }
}

TEST(WorldRandom, FirstStatesAndOutputsOfTheWorldSeeds) {
    // Worked out by hand from 16807 × s mod (2^31 - 1).
    std::uint32_t rng = kWorldRngSeed;
    const std::uint32_t kStates[] = {493739239u, 398577865u, 896682062u, 1642665035u, 221477413u};
    // An output is the new state XORed with 0x75bd924, and the mask is not written back: state
    // 493739239 gives 439748035.
    const std::uint32_t kOutputs[] = {439748035u, 278530541u, 841585002u, 1722994031u, 174629633u};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world_random_output(rng), kOutputs[i]);
        EXPECT_EQ(rng, kStates[i]);
    }
    // 0xDEADBEEF is -559038737 as the step reads it.
    std::uint32_t kick = kKickRngSeed;
    const std::uint32_t kKick[] = {1624386513u, 104519680u, 20638514u, 1126637631u, 1035348618u};
    for (const std::uint32_t want : kKick) {
        EXPECT_EQ(world_random_step(kick), want);
    }
}

TEST(WorldRandom, UnitIsScaledOutputRoundedToFloat) {
    std::uint32_t rng = kWorldRngSeed;
    const double first = 439748035.0 / 2147483648.0;
    EXPECT_EQ(random_unit(rng), static_cast<float>(first));

    std::uint32_t a = kWorldRngSeed;
    std::uint32_t b = kWorldRngSeed;
    for (int i = 0; i < 1000; ++i) {
        const double wide = random_unit_f64(a);
        const float narrow = random_unit(b);
        ASSERT_EQ(narrow, static_cast<float>(wide));
        ASSERT_GE(wide, 0.0);
        ASSERT_LT(wide, 1.0);
    }
    // Both widths take one step per draw, so they can replace each other without shifting the
    // sequence.
    EXPECT_EQ(a, b);
}

TEST(WorldRandom, UnitRoundsTheTopOutputsUpToOne) {
    // 1730807998 steps to 0x78A426DB, whose output is 2^31 - 1: below 1 at
    // double precision, exactly 1 once rounded to a float.
    std::uint32_t a = 1730807998u;
    std::uint32_t b = 1730807998u;
    EXPECT_LT(random_unit_f64(a), 1.0);
    // Code that scales this float must therefore expect its upper bound to be reached.
    EXPECT_EQ(random_unit(b), 1.0f);
}

TEST(WorldRandom, IntOfEqualBoundsIsThatBound) {
    std::uint32_t rng = kWorldRngSeed;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(random_int(rng, 5, 5), 5);
    }
    // A range with a single value still takes one step per draw, so later draws do not depend on
    // whether the bounds were equal.
    EXPECT_EQ(rng, [] {
        std::uint32_t s = kWorldRngSeed;
        for (int i = 0; i < 100; ++i) {
            s = reference_step(s);
        }
        return s;
    }());
}

TEST(WorldRandom, IntDrawsUpperBitsForSmallSpansAndAllBitsForLarge) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t a;
        std::int32_t b;
        bool shifted;  // whether the draw comes from x >> 16
    };
    const Case kCases[] = {
        {0, 1, true},
        {-3, 3, true},
        {10, 32777, true},  // span 32767: every value of x >> 16 reachable
        {0, 65535, true},   // the last span that still shifts
        {0, 65536, false},  // the first that does not
        {-100000, 100000, false},
        {0, kMax, false},
        // Spans of 2^31 and more wrap negative as 32-bit numbers and so shift;
        // the full range also skips the modulo.
        {kMin, 0, true},
        {kMin, kMax, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        std::uint32_t state = kKickRngSeed;
        std::uint32_t ref = kKickRngSeed;
        // Counted in 64 bits because the full range holds 2^32 values, which do not fit in 32.
        const std::int64_t count = std::int64_t{c.b} - c.a + 1;
        for (int i = 0; i < 2000; ++i) {
            ref = reference_step(ref);
            const std::int64_t x = ref ^ 0x75bd924u;
            const std::int64_t r = c.shifted ? x >> 16 : x;
            // For -3..3 the first state is 1624386513, x >> 16 is 26505, the remainder modulo 7 is
            // 3, and the draw is 0.
            const std::int64_t want = c.a + r % count;
            const std::int32_t got = random_int(state, c.a, c.b);
            ASSERT_EQ(got, want) << "draw " << i;
            ASSERT_GE(got, c.a);
            ASSERT_LE(got, c.b);
        }
    }
}

TEST(WorldRandom, IntOfZeroOneIsParityOfUpperBits) {
    std::uint32_t state = kWorldRngSeed;
    std::uint32_t ref = kWorldRngSeed;
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t x = world_random_output(ref);
        ASSERT_EQ(random_int(state, 0, 1), static_cast<std::int32_t>((x >> 16) & 1u));
    }
}

TEST(WorldRandom, ConeDirectionKeepsTiltAndStepsTwice) {
    const Point3 kAxes[] = {{0, 0, 1}, {0, 0, -3}, {1, 0, 0}, {0.3f, -2.0f, 0.5f}};
    for (const Point3& axis : kAxes) {
        SCOPED_TRACE(testing::Message() << axis.x << " " << axis.y << " " << axis.z);
        const double len = std::sqrt(dot(axis, axis));
        std::uint32_t state = kKickRngSeed;
        for (int i = 0; i < 200; ++i) {
            // A copy of the state predicts the draws: the first unit number sets the tilt, and the
            // second completes the two steps expected of the call.
            std::uint32_t probe = state;
            const float u1 = random_unit(probe);
            (void)random_unit(probe);
            const Point3 d = random_cone_direction(state, axis, 10.0f, 45.0f, 0.0f, 360.0f);
            ASSERT_EQ(state, probe);
            ASSERT_NEAR(dot(d, d), 1.0, 1e-5);
            // The axes are not unit vectors, hence the division by the length. Rounding can push
            // the cosine just above 1, where acos has no result, so it is capped.
            const double tilt =
                std::acos(std::fmin(1.0, dot(d, axis) / len)) * 180.0 / 3.14159265358979323846;
            ASSERT_NEAR(tilt, 10.0 + double(u1) * 35.0, 1e-2);
        }
    }
}

TEST(WorldRandom, ConeAzimuthStartsInThePlaneOfAxisAndItsHorizontal) {
    // Tilt 90 and azimuth 0 land on axis × (0, 0, 1) itself (up to sign), and
    // azimuth 90 on the vector across both.
    std::uint32_t state = 1u;
    // Equal lower and upper angles take the random numbers out of the result. The cross product
    // here is (0, -1, 0), so only y has size.
    const Point3 d0 = random_cone_direction(state, {1, 0, 0}, 90.0f, 90.0f, 0.0f, 0.0f);
    EXPECT_NEAR(std::fabs(d0.y), 1.0, 1e-6);
    const Point3 d90 = random_cone_direction(state, {1, 0, 0}, 90.0f, 90.0f, 90.0f, 90.0f);
    EXPECT_NEAR(std::fabs(d90.z), 1.0, 1e-6);
}

TEST(WorldRandom, ConeAboutAZeroAxisUsesUp) {
    std::uint32_t a = kWorldRngSeed;
    std::uint32_t b = kWorldRngSeed;
    const Point3 d = random_cone_direction(a, {0, 0, 0}, 0.0f, 30.0f, 0.0f, 360.0f);
    const Point3 up = random_cone_direction(b, {0, 0, 1}, 0.0f, 30.0f, 0.0f, 360.0f);
    // Equal seeds make the two directions match exactly if the zero axis is replaced by (0, 0, 1).
    EXPECT_EQ(d, up);
}

TEST(GameplayRandom, FirstDrawsFromTheRulesSeed) {
    // Worked out by hand: the state after each draw and the draw.
    struct Case {
        std::int32_t n;
        std::uint32_t state;
        std::uint32_t value;
    };
    const Case kCases[] = {
        {100, 1139321486u, 76u}, {100, 1612018550u, 71u}, {0, 542079298u, 0u},
        {-5, 1101130912u, 0u},   {7, 1840651785u, 1u},
    };
    std::uint32_t state = 0x5208dd0du;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        // The first state, 1139321486, leaves 76 modulo 101. The draws with bounds 0 and -5 return
        // 0 but still advance the state.
        EXPECT_EQ(gameplay_random(state, c.n), c.value);
        EXPECT_EQ(state, c.state);
    }
}

TEST(GameplayRandom, MatchesSixtyFourBitReferenceOverLongRuns) {
    const std::int32_t kBounds[] = {0,
                                    -1,
                                    1,
                                    2,
                                    99,
                                    65535,
                                    std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min()};
    for (const std::uint32_t seed : {1u, 2147483646u, 0x5208dd0du, 0x80000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        std::uint32_t state = seed;
        std::uint32_t ref = seed;
        for (int i = 0; i < 20000; ++i) {
            // Cycles through the eight bounds, so valid and non-positive ones mix within a single
            // sequence. The 8 has to match the length of kBounds.
            const std::int32_t n = kBounds[i % 8];
            const std::uint32_t got = gameplay_random(state, n);
            ASSERT_EQ(got, reference_gameplay(ref, n)) << "draw " << i;
            ASSERT_EQ(state, ref);
            if (n > 0) {
                ASSERT_LE(got, static_cast<std::uint32_t>(n));
            }
        }
    }
}

// The seed becomes its non-negative residue modulo 2^31 - 1, with 0 replaced by 1. So 2147483647
// gives 1, and -1 gives 2147483646.
TEST(GameplayRandom, SeedIsBroughtIntoRange) {
    struct Case {
        std::int64_t seed;
        std::uint32_t state;
    };
    const Case kCases[] = {
        {0, 1u},
        {1, 1u},
        {2, 2u},
        {12345, 12345u},
        {2147483646, 2147483646u},
        {2147483647, 1u},
        {2147483648, 1u},
        {2147483649, 2u},
        {-1, 2147483646u},
        {-2147483647, 1u},
        {-2147483648LL, 2147483646u},
        {4294967295LL, 1u},
        {1700000000123LL, static_cast<std::uint32_t>(1700000000123LL % 2147483647)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seed);
        // Starts from an unrelated value to show that the old state has no part in the new one.
        std::uint32_t state = 77u;
        seed_gameplay_random(state, c.seed);
        EXPECT_EQ(state, c.state);
    }
}

}  // namespace
}  // namespace kr::game
