#include "game/terrain.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/panic.h"
#include "support/terrain_gen.h"

namespace kr::game {
namespace {

using assets::Point3;

// A terrain of the given block shift and stored heights that has been through
// our writer and reader, as a mission's terrain is.
assets::TerrainFile terrain_file(std::uint8_t block_shift, std::vector<std::uint16_t> heights) {
    test::TerrainGenOptions options;
    options.min_block_shift = block_shift;
    options.max_block_shift = block_shift;
    options.max_name_bytes = 8;
    assets::TerrainFile t = test::random_terrain(block_shift, options);
    t.heights = std::move(heights);
    auto bytes = assets::write_terrain_file(t);
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    auto read = assets::read_terrain_file(*bytes);
    EXPECT_TRUE(read.ok()) << read.error();
    return *read;
}

Heightfield heightfield(std::uint8_t block_shift, std::vector<std::uint16_t> heights,
                        float square_size) {
    return build_world_terrain(terrain_file(block_shift, std::move(heights)), square_size);
}

// Random heights of at most `max_stored` / 32 metres.
std::vector<std::uint16_t> random_heights(std::uint8_t block_shift, std::uint64_t seed,
                                          std::uint64_t max_stored) {
    test::SplitMix64 rng(seed);
    std::vector<std::uint16_t> out(std::size_t{1} << (2 * block_shift));
    for (auto& h : out) {
        h = static_cast<std::uint16_t>(rng.between(0, max_stored));
    }
    return out;
}

// The stored height of grid point (ix, iy) in metres, indices wrapped.
double stored_height(const Heightfield& t, std::int64_t ix, std::int64_t iy) {
    const auto wrap = [&](std::int64_t i) { return ((i % t.side) + t.side) % t.side; };
    return t.heights[wrap(ix) + wrap(iy) * t.side];
}

float world_x(const Heightfield& t, double grid_x) {
    return static_cast<float>(t.origin_x + grid_x * t.square_size);
}
float world_y(const Heightfield& t, double grid_y) {
    return static_cast<float>(t.origin_y + grid_y * t.square_size);
}

void expect_bits(float got, float want) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
        << got << " vs " << want;
}

void expect_eq(const Point3& got, const Point3& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

TEST(WorldTerrain, BuildsScaledHeightsCentredOnTheOrigin) {
    struct Case {
        std::uint8_t block_shift;
        float square_size;
        std::int64_t side;
        float origin;
    };
    const Case kCases[] = {{1, 8.0f, 2, -8.0f}, {3, 2.5f, 8, -10.0f}, {5, 8.0f, 32, -128.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.block_shift);
        std::vector<std::uint16_t> stored(std::size_t(c.side * c.side));
        for (std::size_t i = 0; i < stored.size(); ++i) {
            stored[i] = static_cast<std::uint16_t>(i * 7);
        }
        stored.back() = 65535;
        const Heightfield t = heightfield(c.block_shift, stored, c.square_size);
        EXPECT_EQ(t.side, c.side);
        EXPECT_EQ(t.square_size, c.square_size);
        EXPECT_EQ(t.origin_x, c.origin);
        EXPECT_EQ(t.origin_y, c.origin);
        ASSERT_EQ(t.heights.size(), stored.size());
        // Kept in the file's row order, stored / 32.
        EXPECT_EQ(t.heights[1], 7.0f / 32.0f);
        EXPECT_EQ(t.heights[std::size_t(c.side)], float(c.side * 7) / 32.0f);
        EXPECT_EQ(t.heights.back(), 2047.96875f);
    }
}

TEST(WorldTerrain, PanicsOnAHeightCountThatDoesNotFitTheBlockShift) {
    assets::TerrainFile t;
    t.block_shift = 2;
    t.heights.assign(15, 0);
    EXPECT_THROW(build_world_terrain(t, 8.0f), platform::Panic);
}

// Grid 2 × 2, square size 8, origin (−8, −8): square (0, 0) is cut along A–D,
// square (1, 0) along B–C and takes its B and D from column 0 across the wrap.
TEST(TerrainHeight, GivesEachTriangleOfBothDiagonals) {
    // Metres: h(0,0) = 1, h(1,0) = 3, h(0,1) = 2, h(1,1) = 5.
    const Heightfield t = heightfield(1, {32, 96, 64, 160}, 8.0f);
    struct Case {
        const char* name;
        float u, v;  // grid coordinates
        float height;
        Point3 normal;
    };
    const Case kCases[] = {
        {"even, above the diagonal", 0.25f, 0.5f, 2.25f, {-3, -1, 8}},
        {"even, below the diagonal", 0.5f, 0.25f, 2.5f, {-2, -2, 8}},
        {"even, on the diagonal", 0.5f, 0.5f, 3.0f, {-3, -1, 8}},
        {"even, corner A", 0.0f, 0.0f, 1.0f, {-3, -1, 8}},
        {"odd, above the diagonal", 1.75f, 0.5f, 2.25f, {3, -1, 8}},
        {"odd, below the diagonal", 1.25f, 0.5f, 3.5f, {2, -2, 8}},
        {"odd, on the diagonal", 1.5f, 0.5f, 3.0f, {3, -1, 8}},
        {"odd, corner A", 1.0f, 0.0f, 3.0f, {2, -2, 8}},
        {"odd square (0, 1), wrapping in y", 0.25f, 1.5f, 2.25f, {-3, 1, 8}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float x = world_x(t, c.u);
        const float y = world_y(t, c.v);
        const TerrainSample s = terrain_height_normal(t, x, y);
        EXPECT_EQ(s.height, c.height);
        expect_eq(s.normal, c.normal);
        EXPECT_EQ(terrain_height(t, x, y), c.height);
    }
}

TEST(TerrainHeight, GridPointsAndEdgesGiveTheStoredHeights) {
    const Heightfield t = heightfield(3, random_heights(3, 11, 65535), 8.0f);
    // Every point on a grid line lies on the straight edge between its two
    // grid points, whichever of the neighbouring squares holds it; with these
    // steps the arithmetic is exact, so the values must match to the bit.
    const double kSteps[] = {0.0, 0.25, 0.5, 0.75};
    for (std::int64_t k = -1; k <= t.side; ++k) {
        for (std::int64_t j = -1; j <= t.side; ++j) {
            for (const double f : kSteps) {
                SCOPED_TRACE(testing::Message() << k << ", " << j << " + " << f);
                const double along_y = stored_height(t, k, j) +
                                       f * (stored_height(t, k, j + 1) - stored_height(t, k, j));
                EXPECT_EQ(terrain_height(t, world_x(t, double(k)), world_y(t, j + f)),
                          float(along_y));
                const double along_x = stored_height(t, j, k) +
                                       f * (stored_height(t, j + 1, k) - stored_height(t, j, k));
                EXPECT_EQ(terrain_height(t, world_x(t, j + f), world_y(t, double(k))),
                          float(along_x));
            }
        }
    }
}

TEST(TerrainHeight, RepeatsBeyondTheGrid) {
    const Heightfield t = heightfield(2, random_heights(2, 5, 65535), 8.0f);
    const float period = float(t.side) * t.square_size;
    const float kShifts[] = {period, -period, 7 * period, -1000 * period};
    // Points on a 1/8-square lattice, so every shifted coordinate is exact.
    for (int i = 0; i < 4 * 8; ++i) {
        for (int j = 0; j < 4 * 8; j += 3) {
            const float x = world_x(t, i / 8.0 + 1 / 16.0);
            const float y = world_y(t, j / 8.0);
            const TerrainSample here = terrain_height_normal(t, x, y);
            for (const float shift : kShifts) {
                SCOPED_TRACE(testing::Message() << i << ", " << j << " shifted " << shift);
                const TerrainSample x_shifted = terrain_height_normal(t, x + shift, y);
                const TerrainSample y_shifted = terrain_height_normal(t, x, y + shift);
                expect_bits(x_shifted.height, here.height);
                expect_bits(y_shifted.height, here.height);
                expect_eq(x_shifted.normal, here.normal);
                expect_eq(y_shifted.normal, here.normal);
            }
        }
    }
}

// Walks straight lines across the whole grid and over the wrap seam on both
// sides in small steps: no step may change the height by more than the
// steepest slope allows.
TEST(TerrainHeight, WalksAcrossSquaresAndTheWrapSeamWithoutJumps) {
    const Heightfield t = heightfield(3, random_heights(3, 23, 100 * 32), 4.0f);
    const float max_slope = 100.0f / t.square_size;  // per metre along one axis
    const float reach = float(t.side) * t.square_size * 0.75f;
    struct Line {
        float x0, y0, dx, dy;
    };
    const Line kLines[] = {
        {-reach, 1.3f, 1, 0},   {-reach, -16.0f, 1, 0}, {2.7f, -reach, 0, 1},
        {-reach, -reach, 1, 1}, {-reach, reach, 1, -1}, {-reach, -5.0f, 1, 0.3f},
    };
    const float step = 0.01f;
    for (const Line& line : kLines) {
        SCOPED_TRACE(testing::Message() << line.x0 << ", " << line.y0);
        float previous = terrain_height(t, line.x0, line.y0);
        const int steps = int(2 * reach / step);
        for (int i = 1; i <= steps; ++i) {
            const float x = line.x0 + float(i) * step * line.dx;
            const float y = line.y0 + float(i) * step * line.dy;
            const float h = terrain_height(t, x, y);
            const float limit = max_slope * step * (std::fabs(line.dx) + std::fabs(line.dy));
            ASSERT_LE(std::fabs(h - previous), limit + 1e-3f) << "at " << x << ", " << y;
            previous = h;
        }
    }
}

TEST(TerrainHeight, NonFiniteAndFarPointsSaturateIntoAWrappedSquare) {
    // Column 3 and column 0 differ, so the two saturated ends are told apart.
    std::vector<std::uint16_t> stored(16);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<std::uint16_t>(32 * (i % 4 + 1) + 320 * (i / 4));
    }
    const Heightfield t = heightfield(2, stored, 8.0f);
    const float y = world_y(t, 1.0);
    // Beyond the 64-bit range the index saturates: the largest index wraps to
    // column 3, the smallest to column 0.
    EXPECT_EQ(terrain_height(t, 1e30f, y), float(stored_height(t, 3, 1)));
    EXPECT_EQ(terrain_height(t, -1e30f, y), float(stored_height(t, 0, 1)));
    const float kOdd[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (const float x : kOdd) {
        SCOPED_TRACE(x);
        const TerrainSample s = terrain_height_normal(t, x, y);
        EXPECT_EQ(s.normal.z, t.square_size);
        EXPECT_TRUE(std::isfinite(s.normal.x));
        const TerrainSample s2 = terrain_height_normal(t, y, x);
        EXPECT_EQ(s2.normal.z, t.square_size);
    }
}

struct TraceCase {
    const char* name;
    Point3 start;
    Point3 end;
    std::optional<float> fraction;
    Point3 point;
};

TEST(TerrainTrace, OnFlatGround) {
    // 4 × 4 squares of 8 m, all 10 m high; grid lines at −16, −8, 0, 8, 16.
    const Heightfield t = heightfield(2, std::vector<std::uint16_t>(16, 320), 8.0f);
    const TraceCase kCases[] = {
        {"vertical, ends below", {1, 1, 20}, {1, 1, 0}, 0.5f, {1, 1, 10}},
        {"vertical, ends on the ground", {1, 1, 20}, {1, 1, 10}, std::nullopt, {}},
        {"starts on the ground and goes down", {1, 1, 10}, {3, 2, 0}, 0.0f, {1, 1, 10}},
        {"starts below, ends below", {1, 1, 5}, {30, 2, 0}, std::nullopt, {}},
        {"starts below, ends above", {1, 1, 5}, {30, 2, 40}, std::nullopt, {}},
        {"stays above", {-50, 3, 11}, {50, -7, 10.5f}, std::nullopt, {}},
        {"across many squares and the seam", {-30, 5, 20}, {40, -9, 0}, 0.5f, {5, -2, 10}},
        {"through grid corners", {-12, -12, 20}, {12, 12, 0}, 0.5f, {0, 0, 10}},
        {"leaves the grid before it hits",
         {0, 0, 20},
         {-100, 60, 8},
         10.0f / 12.0f,
         {-250.0f / 3.0f, 50, 10}},
    };
    for (const TraceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<TerrainHit> hit = trace_terrain(t, c.start, c.end);
        ASSERT_EQ(hit.has_value(), c.fraction.has_value());
        if (!hit) {
            continue;
        }
        EXPECT_NEAR(hit->fraction, *c.fraction, 1e-6);
        EXPECT_NEAR(hit->point.x, c.point.x, 1e-4);
        EXPECT_NEAR(hit->point.y, c.point.y, 1e-4);
        EXPECT_EQ(hit->point.z, c.point.z);
        expect_eq(hit->normal, {0, 0, 1});
    }
}

// Ridges along both diagonals: h(0,0) = h(1,1) = 10 m, h(1,0) = h(0,1) = 0.
// A level segment at 5 m across a square, from near one low corner to near
// the other, is above the ground at both ends and below it at the ridge.
TEST(TerrainTrace, FindsTheEntryBeforeADiagonalRidge) {
    const Heightfield t = heightfield(1, {320, 0, 0, 320}, 8.0f);
    const TraceCase kCases[] = {
        {"square cut along A-D",
         {world_x(t, 0.875), world_y(t, 0.125), 5},
         {world_x(t, 0.125), world_y(t, 0.875), 5},
         1.0f / 6.0f,
         {world_x(t, 0.75), world_y(t, 0.25), 5}},
        {"square cut along B-C",
         {world_x(t, 1.125), world_y(t, 0.125), 5},
         {world_x(t, 1.875), world_y(t, 0.875), 5},
         1.0f / 6.0f,
         {world_x(t, 1.25), world_y(t, 0.25), 5}},
    };
    for (const TraceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<TerrainHit> hit = trace_terrain(t, c.start, c.end);
        ASSERT_TRUE(hit.has_value());
        EXPECT_FLOAT_EQ(hit->fraction, *c.fraction);
        EXPECT_NEAR(hit->point.x, c.point.x, 1e-5);
        EXPECT_NEAR(hit->point.y, c.point.y, 1e-5);
        EXPECT_NEAR(hit->point.z, c.point.z, 1e-5);
        const Point3 n = hit->normal;
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-6);
        EXPECT_GT(n.z, 0.0f);
    }
}

// Random segments over random ground, many of them longer than the grid:
// the hit must lie where dense sampling of the clearance first finds the
// segment below the ground, and on both the segment and the ground.
TEST(TerrainTrace, AgreesWithDenseSamplingOnRandomGround) {
    const Heightfield t = heightfield(3, random_heights(3, 77, 100 * 32), 4.0f);
    test::SplitMix64 rng(99);
    const auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * float(rng.next() >> 40) / float(1 << 24);
    };
    const float reach = float(t.side) * t.square_size;
    int hits = 0;
    for (int n = 0; n < 200; ++n) {
        const Point3 start{uniform(-reach, reach), uniform(-reach, reach), uniform(100, 160)};
        const Point3 end{uniform(-2 * reach, 2 * reach), uniform(-2 * reach, 2 * reach),
                         uniform(-20, 120)};
        SCOPED_TRACE(n);
        const auto clearance = [&](float f) {
            return (start.z + f * (end.z - start.z)) -
                   terrain_height(t, start.x + f * (end.x - start.x),
                                  start.y + f * (end.y - start.y));
        };
        constexpr int kSamples = 20000;
        std::optional<int> first_below;
        for (int i = 0; i <= kSamples; ++i) {
            if (clearance(float(i) / kSamples) < 0) {
                first_below = i;
                break;
            }
        }
        const std::optional<TerrainHit> hit = trace_terrain(t, start, end);
        if (first_below) {
            ASSERT_TRUE(hit.has_value());
            EXPECT_LE(hit->fraction, float(*first_below) / kSamples + 1e-5f);
            EXPECT_GE(hit->fraction, float(*first_below - 1) / kSamples - 1e-5f);
        }
        if (!hit) {
            continue;
        }
        ++hits;
        const float z_on_segment = start.z + hit->fraction * (end.z - start.z);
        EXPECT_NEAR(hit->point.z, z_on_segment, 5e-3);
        EXPECT_EQ(hit->point.z, terrain_height(t, hit->point.x, hit->point.y));
        const Point3 nrm = hit->normal;
        EXPECT_NEAR(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z, 1.0, 1e-5);
    }
    // Both outcomes must have been exercised.
    EXPECT_GT(hits, 20);
    EXPECT_LT(hits, 200);
}

// An end that is not finite in x or y makes the ground point at fraction 0
// already start + 0 × ∞ = NaN, so every clearance is NaN and no entry is
// found: no hit, even from a start on the ground that a finite end would hit
// at once. An end at z = −∞ straight below makes only the clearance at 0 NaN;
// the end's is −∞, so the entry is taken at the previous point, fraction 0,
// on the ground below the start.
TEST(TerrainTrace, NonFiniteEndsReportNoHitOrAHitAtTheStart) {
    const Heightfield t = heightfield(2, std::vector<std::uint16_t>(16, 320), 8.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Point3 above{0, 0, 50};
    const Point3 on_ground{0, 0, 10};
    ASSERT_TRUE(trace_terrain(t, above, {100, 0, -50}).has_value());
    ASSERT_EQ(trace_terrain(t, on_ground, {100, 0, -50})->fraction, 0.0f);
    struct Case {
        Point3 start;
        Point3 end;
        bool hit;
    };
    const Case kCases[] = {
        {above, {inf, 0, -50}, false},     {above, {0, -inf, -50}, false},
        {above, {nan, 3, -50}, false},     {above, {inf, inf, inf}, false},
        {above, {0, 0, nan}, false},       {on_ground, {inf, 0, -50}, false},
        {on_ground, {3, nan, -50}, false}, {above, {0, 0, -inf}, true},
        {on_ground, {0, 0, -inf}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "from z " << c.start.z << " to " << c.end.x << ", "
                                        << c.end.y << ", " << c.end.z);
        const std::optional<TerrainHit> hit = trace_terrain(t, c.start, c.end);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (hit) {
            EXPECT_EQ(hit->fraction, 0.0f);
            expect_eq(hit->point, {0, 0, 10});
            expect_eq(hit->normal, {0, 0, 1});
        }
    }
}

}  // namespace
}  // namespace kr::game
