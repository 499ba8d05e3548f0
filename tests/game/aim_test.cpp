/*
 * Checks the ballistics of projectile weapons: the speed a launch table gives for an aim value,
 * the distance such a lob covers, the aim that reaches a target, and the directions in which
 * pellets leave the muzzle. Aim runs from -1 (lowest pitch, longest range) to +1 (highest pitch,
 * shortest range). The lob tests work in a circle, feeding the reach of a known aim to the solver
 * and checking where the solved shot lands. The pellet tests build a weapon and a muzzle matrix
 * with the helpers at the top and compare directions by angle, by tolerance or bit for bit.
 */
#include "game/aim.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "game/params.h"
#include "support/libm_bits.h"

namespace kr::game {
namespace {

using assets::Point3;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// Rounding can push the quotient for two parallel vectors a hair above 1, where acos would return
// NaN; the fmin holds it at 1, so the angle comes out as 0.
double angle_between(const Point3& a, const Point3& b) {
    return std::acos(std::fmin(1.0, dot(a, b) / std::sqrt(dot(a, a) * dot(b, b))));
}

void expect_near(const Point3& got, const Point3& want, double tol = 1e-6) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Compares representations, not values: +0 and -0 differ here although they are equal as floats,
// and a change in the last bit fails.
void expect_bits(const Point3& got, const Point3& want) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.x), std::bit_cast<std::uint32_t>(want.x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.y), std::bit_cast<std::uint32_t>(want.y));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.z), std::bit_cast<std::uint32_t>(want.z));
}

// Row 1 is the direction of fire and row 2 the up axis; the rest stays as in the identity. The
// axes are stored as given, neither normalised nor made perpendicular, so a test can pass scaled
// or parallel ones.
Mat4 muzzle_with(Point3 y, Point3 z) {
    Mat4 m = kIdentityMat4;
    m[1] = {y.x, y.y, y.z, 0.0f};
    m[2] = {z.x, z.y, z.z, 0.0f};
    return m;
}

ProjectileParams lob(float pitch_min, float pitch_max, float range_min, float range_max) {
    ProjectileParams p;
    p.launch_pitch_min = pitch_min;
    p.launch_pitch_max = pitch_max;
    p.launch_range_min = range_min;
    p.launch_range_max = range_max;
    return p;
}

// The spread is the full cone in degrees, so 20 puts the outer pellets 10 degrees off the centre
// line; inner is the share of that half angle at which the inner ring sits.
ProjectileParams ring_weapon(int pellets, float spread, float jitter, float inner) {
    ProjectileParams p;
    p.pellet_count = pellets;
    p.spread_angle = spread;
    p.spread_ring = true;
    p.spread_jitter = jitter;
    p.spread_inner = inner;
    return p;
}

// The expected speed is sqrt(range × g / sin(2 × pitch)) with g = 10 × gravity × gravity_scale,
// and the aim picks both pitch and range. In the last row aim 0 gives 30 degrees and 20 m, so the
// speed is sqrt(200 / sin 60°), about 15.2. At 0 and 90 degrees the sine would be 0; the floor of
// 0.001 keeps the speed finite, at about 447 for sqrt(200 / 0.001).
TEST(LaunchSpeed, FollowsTheLaunchTable) {
    struct Case {
        const char* what;
        ProjectileParams params;
        float aim;
        double speed;
    };
    const Case kCases[] = {
        {"no table, any aim", lob(0, 0, 10, 50), -1.0f, 30.0},
        {"no table, any aim", lob(0, 0, 10, 50), 0.7f, 30.0},
        {"lobbed without a range", lob(20, 60, 0, 0), 0.0f, 30.0},
        {"45 degrees at the longest range", lob(45, 60, 5, 20), -1.0f, std::sqrt(20.0 * 10.0)},
        {"45 degrees at the shortest range", lob(10, 45, 8, 20), 1.0f, std::sqrt(8.0 * 10.0)},
        {"aim beyond +1 is clamped", lob(10, 45, 8, 20), 7.0f, std::sqrt(8.0 * 10.0)},
        {"0 degrees floors the sine", lob(0, 30, 5, 20), -1.0f, std::sqrt(20.0 * 10.0 / 0.001)},
        {"90 degrees floors the sine", lob(60, 90, 5, 20), 1.0f, std::sqrt(5.0 * 10.0 / 0.001)},
        {"middle aim, middle pitch and range", lob(20, 40, 10, 30), 0.0f,
         std::sqrt(20.0 * 10.0 / std::sin(60.0 * kRad))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(launch_speed_for_aim(c.params, c.aim, 1.0f), c.speed, c.speed * 1e-5);
    }
    // Gravity scales the speed with its square root.
    ProjectileParams heavy = lob(45, 60, 5, 20);
    // Scale 2 times gravity 2 makes g = 40, so the speed is sqrt(800), about 28.3, twice that of
    // the same lob at gravity 1.
    heavy.gravity_scale = 2.0f;
    EXPECT_NEAR(launch_speed_for_aim(heavy, -1.0f, 2.0f), std::sqrt(20.0 * 40.0), 1e-3);
}

// Without a downward pull the table's formula would take the root of zero or of a negative number,
// and a lob would never come down. The speed falls back to the plain velocity, the reach is empty
// and the solver answers -1, even for a target at distance 0.
TEST(LaunchSpeed, NonPositiveGravityGivesNoNaNAndNoReach) {
    struct Case {
        const char* what;
        float gravity_scale;
        float gravity;
    };
    const Case kCases[] = {
        {"zero gravity", 1.0f, 0.0f},
        {"negative gravity", 1.0f, -1.0f},
        {"negative gravity scale", -2.0f, 1.0f},
        {"zero gravity scale", 0.0f, 1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ProjectileParams p = lob(20, 60, 10, 80);
        p.gravity_scale = c.gravity_scale;
        for (float aim : {-1.0f, 0.0f, 1.0f}) {
            const float speed = launch_speed_for_aim(p, aim, c.gravity);
            EXPECT_EQ(speed, p.velocity);
            EXPECT_EQ(launch_reach(p, aim, 0.0f, c.gravity), std::nullopt);
        }
        // As for a target out of reach.
        EXPECT_EQ(solve_launch_aim(p, 30.0f, 0.0f, c.gravity), -1.0f);
        EXPECT_EQ(solve_launch_aim(p, 0.0f, 0.0f, c.gravity), -1.0f);
    }
}

TEST(LaunchAim, SolvedAimLandsOnRandomReachableTargets) {
    const ProjectileParams weapons[] = {lob(15, 60, 20, 120), lob(5, 45, 8, 40)};
    const float gravities[] = {1.0f, 0.5f};
    std::mt19937 gen(20240611u);
    // Keeps the top 24 bits of a draw, which a float holds exactly, and divides by 2^24 = 16777216
    // to get a value from 0 up to but not including 1. The standard fixes the output of mt19937
    // but not that of its distributions, so scaling by hand gives the same draws with any standard
    // library.
    const auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(gen() >> 8) * (1.0f / 16777216.0f);
    };
    int tried = 0;
    // Accepted targets advance n, while tried counts all draws, so the assertion below ends the
    // loop if too many are turned down. A rejected draw keeps its n and with it the same weapon
    // and gravity.
    for (int n = 0; n < 200; ++tried) {
        ASSERT_LT(tried, 1000);
        const ProjectileParams& w = weapons[n % 2];
        const float gravity = gravities[(n / 2) % 2];
        const float aim = uniform(-0.98f, 0.98f);
        const float height = uniform(-5.0f, 5.0f);
        // Reachable: some aim lands there, and the flattest lob carries
        // past it (a target only the steeper lobs can climb to reads as out
        // of reach).
        const auto target = launch_reach(w, aim, height, gravity);
        const auto longest = launch_reach(w, -1.0f, height, gravity);
        if (!target || !longest || *longest <= *target) {
            continue;
        }
        SCOPED_TRACE(testing::Message()
                     << "target " << n << " aim " << aim << " height " << height);
        const float solved = solve_launch_aim(w, *target, height, gravity);
        // Strictly inside the range: the ends are also what the solver gives for targets out of
        // reach, so an end value would not show a real solution.
        EXPECT_GT(solved, -1.0f);
        EXPECT_LT(solved, 1.0f);
        const auto landed = launch_reach(w, solved, height, gravity);
        ASSERT_TRUE(landed.has_value());
        EXPECT_NEAR(*landed, *target, 0.01f);
        ++n;
    }
}

// The solver answers with the end nearest to the target: -1 when it is too far, +1 when it is too
// near. The limits themselves already give the ends, and a target too high for any lob is treated
// like one too far.
TEST(LaunchAim, TargetsBeyondTheReachGiveTheEnds) {
    const ProjectileParams w = lob(15, 60, 20, 120);
    const float longest = *launch_reach(w, -1.0f, 0.0f, 1.0f);
    const float shortest = *launch_reach(w, 1.0f, 0.0f, 1.0f);
    ASSERT_GT(longest, shortest);
    struct Case {
        const char* what;
        float distance;
        float height;
        float aim;
    };
    const Case kCases[] = {
        {"farther than the longest lob", longest + 1.0f, 0.0f, -1.0f},
        {"exactly the longest lob", longest, 0.0f, -1.0f},
        {"nearer than the shortest lob", shortest - 1.0f, 0.0f, 1.0f},
        {"exactly the shortest lob", shortest, 0.0f, 1.0f},
        {"higher than any lob climbs", 10.0f, 10000.0f, -1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(solve_launch_aim(w, c.distance, c.height, 1.0f), c.aim);
    }
    // The flattest lob of this weapon cannot climb 2.1 m; a target that only
    // steeper lobs reach reads as out of reach all the same.
    const ProjectileParams flat_low = lob(5, 45, 8, 40);
    // At aim -1 this weapon fires at 5 degrees with the speed for 40 m and peaks at about 0.9 m.
    // At aim -0.1 the pitch is 23 degrees and the peak about 2.7 m, which clears the 2.1 m asked
    // for.
    ASSERT_EQ(launch_reach(flat_low, -1.0f, 2.1f, 1.0f), std::nullopt);
    const auto steep = launch_reach(flat_low, -0.1f, 2.1f, 1.0f);
    ASSERT_TRUE(steep.has_value());
    EXPECT_EQ(solve_launch_aim(flat_low, *steep, 2.1f, 1.0f), -1.0f);
    // A weapon without a table still lobs at pitch 0 with its own speed.
    const ProjectileParams flat = lob(0, 0, 0, 0);
    EXPECT_EQ(solve_launch_aim(flat, 1000.0f, 0.0f, 1.0f), -1.0f);
}

// The horizontal part of the muzzle's y axis is normalised and scaled by the cosine of the launch
// pitch, and the sine becomes z. For (0.6, 0.8, 0.5) at 35 degrees, halfway from 20 to 50, the
// heading (0.6, 0.8) stays and the 0.5 leaves no trace.
TEST(PelletDirections, LaunchPitchReplacesTheMuzzleElevation) {
    const Mat4 tilted = muzzle_with({0.0f, 0.8f, 0.6f}, {0.0f, -0.6f, 0.8f});
    struct Case {
        const char* what;
        ProjectileParams params;
        Mat4 muzzle;
        float aim;
        Point3 want;
    };
    const double p35 = 35.0 * kRad;
    const Case kCases[] = {
        {"no table: the muzzle's y axis", lob(0, 0, 0, 0), tilted, -1.0f, {0.0f, 0.8f, 0.6f}},
        {"lobbed at aim 0, horizontal part kept",
         lob(20, 50, 10, 40),
         muzzle_with({0.6f, 0.8f, 0.5f}, {0.0f, 0.0f, 1.0f}),
         0.0f,
         {float(0.6 * std::cos(p35)), float(0.8 * std::cos(p35)), float(std::sin(p35))}},
        {"lobbed without a range is still pitched",
         lob(20, 50, 0, 0),
         tilted,
         0.0f,
         {0.0f, float(std::cos(p35)), float(std::sin(p35))}},
        {"vertical muzzle: heading falls back to +y",
         lob(20, 50, 10, 40),
         muzzle_with({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}),
         1.0f,
         {0.0f, float(std::cos(50 * kRad)), float(std::sin(50 * kRad))}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ProjectileParams spread = c.params;
        spread.spread_angle = 40.0f;  // one pellet ignores the spread
        spread.spread_ring = true;
        const auto dirs = pellet_directions(spread, c.muzzle, c.aim, 99);
        ASSERT_EQ(dirs.size(), 1u);
        expect_near(dirs[0], c.want);
    }
}

// Pellet 0 flies down the middle and the other n - 1 are spaced evenly round it. Counting those
// from 0, the odd ones sit at 0.5 × 10 = 5 degrees and the even ones at the full 10. With n = 5
// the step is 90 degrees: right, up, left, down.
TEST(PelletDirections, RingWithoutJitterSitsOnTheHalfAndInnerCones) {
    const Mat4 muzzle = kIdentityMat4;  // fires along +y, up +z: ring right +x, side +z
    for (int n : {2, 5, 9}) {
        SCOPED_TRACE(n);
        const auto dirs = pellet_directions(ring_weapon(n, 20.0f, 0.0f, 0.5f), muzzle, 0.0f, 1234);
        ASSERT_EQ(dirs.size(), static_cast<std::size_t>(n));
        expect_bits(dirs[0], {0.0f, 1.0f, 0.0f});
        const double half = 10.0 * kRad;
        const double step = 2.0 * kPi / (n - 1);
        for (int i = 0; i + 1 < n; ++i) {
            SCOPED_TRACE(i);
            const Point3& d = dirs[static_cast<std::size_t>(i + 1)];
            EXPECT_NEAR(dot(d, d), 1.0, 1e-6);
            EXPECT_NEAR(angle_between(d, dirs[0]), (i % 2 == 1 ? 0.5 : 1.0) * half, 1e-5);
            double around = std::atan2(double(d.z), double(d.x));
            // atan2 gives negative angles for the lower half, which are moved up to compare with i
            // × step. The small margin keeps a first pellet that rounding puts just below 0 from
            // being read as a full turn.
            if (around < -1e-6) {
                around += 2.0 * kPi;
            }
            EXPECT_NEAR(around, i * step, 1e-5);
        }
    }
}

// Parallel y and z axes have a zero cross product and so give no right vector. The ring then takes
// +x as its right, which puts pellet 1 at 10 degrees from +z toward +x.
TEST(PelletDirections, RingRightFallsBackWhenTheMuzzleLooksAlongItsUp) {
    const Mat4 muzzle = muzzle_with({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f});
    const auto dirs = pellet_directions(ring_weapon(2, 20.0f, 0.0f, 1.0f), muzzle, 0.0f, 5);
    ASSERT_EQ(dirs.size(), 2u);
    expect_near(dirs[1], {float(std::sin(10 * kRad)), 0.0f, float(std::cos(10 * kRad))});
}

// Positions run evenly from -1 to 1 and are bent by sign(t) × |t|^exponent. With five pellets and
// exponent 2, position 0.5 becomes 0.25, or 5 of the 20 degrees of half cone. Exponents 0 and NaN
// act like 0.1, which turns 0.5 into about 0.93. The first pellet is the rightmost.
TEST(PelletDirections, FanTurnsAboutTheMuzzleUpAcrossTheCone) {
    const Mat4 muzzle = kIdentityMat4;
    struct Case {
        int pellets;
        float exponent;
        std::vector<double> fractions;  // of the half cone, counter-clockwise from above
    };
    const Case kCases[] = {
        {3, 1.0f, {-1.0, 0.0, 1.0}},
        {2, 1.0f, {-1.0, 1.0}},
        {5, 2.0f, {-1.0, -0.25, 0.0, 0.25, 1.0}},
        {5, 0.0f, {-1.0, -std::pow(0.5, 0.1), 0.0, std::pow(0.5, 0.1), 1.0}},
        {5, std::nanf(""), {-1.0, -std::pow(0.5, 0.1), 0.0, std::pow(0.5, 0.1), 1.0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pellets << " pellets, exponent " << c.exponent);
        ProjectileParams p;
        p.pellet_count = c.pellets;
        p.spread_angle = 40.0f;
        p.spread_exponent = c.exponent;
        const auto dirs = pellet_directions(p, muzzle, 0.0f, 77);
        ASSERT_EQ(dirs.size(), c.fractions.size());
        for (std::size_t i = 0; i < dirs.size(); ++i) {
            SCOPED_TRACE(i);
            const double a = c.fractions[i] * 20.0 * kRad;
            expect_near(dirs[i], {float(-std::sin(a)), float(std::cos(a)), 0.0f});
        }
    }
}

TEST(PelletDirections, GoldenVectorsForFixedSeeds) {
#ifdef _WIN32
    // Exact bits depend on how the platform's math functions round. The skip ends the whole test,
    // so the hash values at the bottom are not checked on Windows either.
    GTEST_SKIP() << test::kLibmBitsDiffer;
#endif
    // Ring: 5 pellets, 20 degree cone, full jitter, inner ring at half.
    const ProjectileParams ring = ring_weapon(5, 20.0f, 1.0f, 0.5f);
    struct Golden {
        std::uint32_t seed;
        Point3 dirs[5];
    };
    const Golden kRings[] = {
        {1u,
         {{0x0p+0f, 0x1p+0f, 0x0p+0f},
          {0x1.303ebp-3f, 0x1.f4d922p-1f, -0x1.28e976p-3f},
          {0x1.18f0ep-4f, 0x1.fd866ep-1f, 0x1.1fe122p-4f},
          {-0x1.e37476p-4f, 0x1.f8fd3p-1f, 0x1.d7cd76p-4f},
          {-0x1.00078ep-4f, 0x1.fdf206p-1f, -0x1.065a4ep-4f}}},
        {0xDEADBEEFu,
         {{0x0p+0f, 0x1p+0f, 0x0p+0f},
          {0x1.308e8cp-3f, 0x1.fa2836p-1f, 0x1.8a4fbap-6f},
          {-0x1.08a71ap-6f, 0x1.fd604ep-1f, 0x1.98d2b8p-4f},
          {-0x1.3bac26p-3f, 0x1.f9b858p-1f, -0x1.98b40ap-6f},
          {0x1.c8306ap-7f, 0x1.fe0d64p-1f, -0x1.60597cp-4f}}},
    };
    for (const auto& g : kRings) {
        SCOPED_TRACE(g.seed);
        const auto dirs = pellet_directions(ring, kIdentityMat4, 0.0f, g.seed);
        ASSERT_EQ(dirs.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            expect_bits(dirs[i], g.dirs[i]);
        }
    }

    // Fan of a lobbed weapon from a muzzle turned off +y with a scaled up axis.
    ProjectileParams fan = lob(10, 50, 0, 0);
    // Aim 0.25 lies 0.625 of the way from 10 to 50 degrees, so the pitch is 35 and the four
    // pellets share z = sin 35°, about 0.574. Positions ±1 and ±1/3 raised to the power 1.5 put
    // them 15 and about 2.9 degrees to either side of the heading. The up axis of length 2 must
    // not widen these angles.
    fan.pellet_count = 4;
    fan.spread_angle = 30.0f;
    fan.spread_exponent = 1.5f;
    const Point3 kFan[] = {
        {0x1.49e8bep-1f, 0x1.02f638p-1f, 0x1.25abdp-1f},
        {0x1.0c38cep-1f, 0x1.426cf6p-1f, 0x1.25abdp-1f},
        {0x1.d4da5cp-2f, 0x1.5bc5aep-1f, 0x1.25abdp-1f},
        {0x1.387526p-2f, 0x1.8538dcp-1f, 0x1.25abdp-1f},
    };
    const auto dirs =
        pellet_directions(fan, muzzle_with({0.6f, 0.8f, 0.0f}, {0.0f, 0.0f, 2.0f}), 0.25f, 0);
    ASSERT_EQ(dirs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expect_bits(dirs[i], kFan[i]);
    }

    // The jitter hash on its own, wrapping 32-bit arithmetic.
    const std::pair<std::uint32_t, std::uint32_t> kHashes[] = {
        {0u, 0u},           {1u, 6850960u}, {0x9E3779B9u, 130277u}, {0xFFFFFFFFu, 6776962u},
        {12345u, 9514748u},
    };
    for (const auto& [in, out] : kHashes) {
        EXPECT_EQ(pellet_hash(in), out) << in;
    }
}

TEST(PelletDirections, ConsecutiveSeedsTurnTheRingDifferently) {
    const ProjectileParams ring = ring_weapon(4, 20.0f, 1.0f, 1.0f);
    const auto a = pellet_directions(ring, kIdentityMat4, 0.0f, 41);
    const auto b = pellet_directions(ring, kIdentityMat4, 0.0f, 42);
    const auto again = pellet_directions(ring, kIdentityMat4, 0.0f, 41);
    ASSERT_EQ(a.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        expect_bits(again[i], a[i]);
    }
    // Pellet 0 lies on the axis and has no angle round it, so pellet 1 shows how the ring is
    // turned.
    EXPECT_NE(std::atan2(a[1].z, a[1].x), std::atan2(b[1].z, b[1].x));
}

}  // namespace
}  // namespace kr::game
