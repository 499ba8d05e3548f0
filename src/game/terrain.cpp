#include "game/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "game/saturating.h"
#include "platform/panic.h"
#include "platform/thread_scratch.h"

namespace kr::game {

namespace {

// The thread's buffer of a terrain trace's grid crossings.
struct TraceFractionsTag;

// A floored grid coordinate as a 64-bit index. Out-of-range values saturate
// and NaN gives 0, so that any query point lands in some wrapped square
// instead of in undefined behaviour.
std::int64_t saturate_to_i64(float floored) {
    return saturating_trunc(floored);
}

// A floored grid coordinate and its saturate_to_i64 index, taken together.
struct Floored {
    float value = 0.0f;
    std::int64_t index = 0;
};

// std::floor and saturate_to_i64 of it, without the library call where the
// integer conversion gives the same: below 2^23 in size a float converts to
// an int32 exactly after truncation, and truncation differs from floor only
// for a negative non-integer (one less) and in the sign of a zero, which
// follows the coordinate's. Larger values are integers already, and they,
// infinities and NaN take the library's floor.
[[gnu::always_inline]] inline Floored floor_coordinate(float f) {
    if (!(std::fabs(f) < 8388608.0f)) {
        const float floored = std::floor(f);
        return {floored, saturate_to_i64(floored)};
    }
    std::int32_t i = static_cast<std::int32_t>(f);
    if (static_cast<float>(i) > f) {
        --i;
    }
    const float floored = i == 0 ? std::copysign(0.0f, f) : static_cast<float>(i);
    return {floored, i};
}

struct Corners {
    float a, b, c, d;
};

// The corner heights A, B, C, D of square (ix, iy), indices wrapped. side is a
// power of two, so the never-negative remainder is the low bits of the
// two's-complement index; the sum ix + 1 is taken in unsigned arithmetic, where
// its wrap-around agrees with the grid's. In line in both point queries, where
// a call would cost a third of the query.
[[gnu::always_inline]] inline Corners square_corners(const Heightfield& t, std::int64_t ix,
                                                     std::int64_t iy) {
    const auto side = static_cast<std::uint64_t>(t.side);
    const std::uint64_t mask = side - 1;
    const std::uint64_t x0 = static_cast<std::uint64_t>(ix) & mask;
    const std::uint64_t x1 = (static_cast<std::uint64_t>(ix) + 1) & mask;
    const std::uint64_t row0 = (static_cast<std::uint64_t>(iy) & mask) * side;
    const std::uint64_t row1 = ((static_cast<std::uint64_t>(iy) + 1) & mask) * side;
    const float* h = t.heights.data();
    return {h[x0 + row0], h[x1 + row0], h[x0 + row1], h[x1 + row1]};
}

[[gnu::always_inline]] inline bool odd_square(std::int64_t ix, std::int64_t iy) {
    return ((ix ^ iy) & 1) != 0;
}

// Adds the fractions at which the segment's track crosses the grid lines of
// one axis. A non-finite end would ask for endless crossings, so such an axis
// adds none.
void add_grid_crossings(std::vector<float>& fractions, float g0, float g1) {
    const float d = g1 - g0;
    if (!(std::fabs(d) > 1e-9f) || !std::isfinite(g0) || !std::isfinite(g1)) {
        return;
    }
    const std::int64_t first = saturate_to_i64(std::ceil(std::min(g0, g1)));
    const std::int64_t last = saturate_to_i64(std::floor(std::max(g0, g1)));
    if (first > last) {
        return;
    }
    for (std::int64_t k = first;; ++k) {
        fractions.push_back((static_cast<float>(k) - g0) / d);
        if (k == last) {
            break;
        }
    }
}

}  // namespace

Heightfield build_world_terrain(const assets::TerrainFile& terrain, float square_size) {
    const unsigned shift = terrain.block_shift % 64u;
    const std::uint64_t side = std::uint64_t{1} << shift;
    // Past 2^32 points a side the square no longer fits 64 bits, and no
    // height list could match it anyway.
    if (shift >= 32 || terrain.heights.size() != side * side) {
        platform::panic("terrain holds " + std::to_string(terrain.heights.size()) +
                        " heights, not the square of 2^" + std::to_string(shift));
    }
    Heightfield out;
    out.heights.reserve(terrain.heights.size());
    for (const std::uint16_t h : terrain.heights) {
        out.heights.push_back(static_cast<float>(h) * 0.03125f);
    }
    out.side = static_cast<std::int64_t>(side);
    out.square_size = square_size;
    out.origin_x = static_cast<float>(out.side) * square_size * -0.5f;
    out.origin_y = out.origin_x;
    return out;
}

namespace {

// The one body of both point queries: the height alone leaves the normal's
// subtractions out, with the height's expressions the same either way.
template <bool kNormal>
[[gnu::always_inline]] inline TerrainSample sample_terrain(const Heightfield& terrain, float x,
                                                           float y) {
    const float s = terrain.square_size;
    const float fx = (x - terrain.origin_x) / s;
    const float fy = (y - terrain.origin_y) / s;
    const auto [floor_x, ix] = floor_coordinate(fx);
    const auto [floor_y, iy] = floor_coordinate(fy);
    const float u = fx - floor_x;
    const float v = fy - floor_y;
    const auto [a, b, c, d] = square_corners(terrain, ix, iy);

    // The triangle of the greater-or-equal case owns the diagonal; both give
    // the same height on it.
    TerrainSample out;
    if (!odd_square(ix, iy)) {
        if (v >= u) {
            out.height = a + v * (c - a) + u * (d - c);
            if constexpr (kNormal) {
                out.normal = {c - d, a - c, s};
            }
        } else {
            out.height = a + u * (b - a) + v * (d - b);
            if constexpr (kNormal) {
                out.normal = {a - b, b - d, s};
            }
        }
    } else {
        const float w = 1.0f - u;
        if (v >= w) {
            out.height = b + w * (c - d) + v * (d - b);
            if constexpr (kNormal) {
                out.normal = {c - d, b - d, s};
            }
        } else {
            out.height = b + w * (a - b) + v * (c - a);
            if constexpr (kNormal) {
                out.normal = {a - b, a - c, s};
            }
        }
    }
    return out;
}

}  // namespace

TerrainSample terrain_height_normal(const Heightfield& terrain, float x, float y) {
    return sample_terrain<true>(terrain, x, y);
}

float terrain_height(const Heightfield& terrain, float x, float y) {
    return sample_terrain<false>(terrain, x, y).height;
}

std::optional<TerrainHit> trace_terrain(const Heightfield& terrain, const assets::Point3& start,
                                        const assets::Point3& end) {
    const float s = terrain.square_size;
    const float gx0 = (start.x - terrain.origin_x) / s;
    const float gy0 = (start.y - terrain.origin_y) / s;
    const float gx1 = (end.x - terrain.origin_x) / s;
    const float gy1 = (end.y - terrain.origin_y) / s;
    const float gdx = gx1 - gx0;
    const float gdy = gy1 - gy0;

    // A buffer the thread keeps for its next trace, which is never begun
    // inside this one.
    std::vector<float>& fractions =
        platform::thread_scratch<TraceFractionsTag, std::vector<float>>();
    fractions.clear();
    fractions.push_back(0.0f);
    fractions.push_back(1.0f);
    add_grid_crossings(fractions, gx0, gx1);
    add_grid_crossings(fractions, gy0, gy1);
    std::sort(fractions.begin(), fractions.end());

    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float dz = end.z - start.z;
    const auto clearance = [&](float t) {
        return (start.z + t * dz) - terrain_height(terrain, start.x + t * dx, start.y + t * dy);
    };

    const float c0 = clearance(0.0f);
    if (c0 < 0.0f) {
        return std::nullopt;
    }
    // Between two tested fractions the ground is one plane and the segment a
    // line, so interpolating the clearance finds the entry exactly.
    float tp = 0.0f;
    float cp = c0;
    std::optional<float> hit;
    const auto enters_ground = [&](float t) {
        const float ct = clearance(t);
        if (ct < 0.0f) {
            hit = cp - ct > 0.0f ? tp + (t - tp) * cp / (cp - ct) : tp;
            return true;
        }
        tp = t;
        cp = ct;
        return false;
    };

    for (std::size_t i = 0; i + 1 < fractions.size(); ++i) {
        const float ta = fractions[i];
        const float tb = fractions[i + 1];
        if (tb - ta <= 0.0f) {
            continue;
        }
        const float tm = (ta + tb) / 2.0f;
        const Floored fx = floor_coordinate(gx0 + tm * gdx);
        const Floored fy = floor_coordinate(gy0 + tm * gdy);
        const float cx = fx.value;
        const float cy = fy.value;
        const bool odd = odd_square(fx.index, fy.index);
        // Signed distance to the square's diagonal, in local coordinates.
        const auto diagonal = [&](float t) {
            const float u = gx0 + t * gdx - cx;
            const float v = gy0 + t * gdy - cy;
            return odd ? u + v - 1.0f : u - v;
        };
        const float sa = diagonal(ta);
        const float sb = diagonal(tb);
        if (sa * sb < 0.0f && enters_ground(ta + (tb - ta) * sa / (sa - sb))) {
            break;
        }
        if (enters_ground(tb)) {
            break;
        }
    }
    if (!hit) {
        return std::nullopt;
    }

    const float t = *hit;
    const float x = start.x + t * dx;
    const float y = start.y + t * dy;
    const TerrainSample sample = terrain_height_normal(terrain, x, y);
    const assets::Point3 n = sample.normal;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return TerrainHit{t, {x, y, sample.height}, {n.x / length, n.y / length, n.z / length}};
}

}  // namespace kr::game
