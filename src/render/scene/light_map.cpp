/*
 * Works out which ground samples the sun reaches by sweeping a falling horizon across the terrain,
 * row by row along the sun's travel. The sunlight found is averaged into texels and finished
 * twice, once before and once after the occluders dim it, which gives the two maps of a bake. A
 * shape's light level is read later from the terrain-only map, with rays cast towards the sun.
 * Work is split into bands that write separate ranges, and sums are taken in a fixed order, so the
 * thread count does not change the result.
 */
#include "render/scene/light_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr::render::scene {

namespace {

// Samples along each edge of the sweep. The bake reads sweep samples 2 * tx and 2 * tx + 1 for
// texel tx and averages four of them, so this must stay twice kLightMapSize.
constexpr std::uint32_t kSweep = 1024;
// Below this in both x and y the sun counts as vertical. The bake then puts this value in place of
// both components, because it divides by the larger one.
constexpr float kTiny = 0.01f;

Vec3f add(const Vec3f& a, const Vec3f& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3f sub(const Vec3f& a, const Vec3f& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3f scale(const Vec3f& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
float dot(const Vec3f& a, const Vec3f& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3f neg(const Vec3f& a) {
    return {-a[0], -a[1], -a[2]};
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float mean3(const Vec3f& v) {
    return (v[0] + v[1] + v[2]) / 3.0f;
}

// The % operator keeps the sign of its left operand, so a negative remainder is lifted by n:
// wrap(-1, 1024) is 1023 and wrap(1024, 1024) is 0.
std::int64_t wrap(std::int64_t i, std::int64_t n) {
    const std::int64_t r = i % n;
    return r < 0 ? r + n : r;
}

// The edge is a power of two: a block_shift of 8 gives 256 samples.
std::uint32_t samples_per_edge(const TerrainView& terrain) {
    return 1u << terrain.terrain.block_shift;
}

std::int64_t floor_index(float v) {
    // Far outside any block, but finite: keeps the integer conversion defined.
    const double f = std::floor(static_cast<double>(v));
    // Written as a negated comparison so that NaN lands here too; it becomes index 0, while minus
    // infinity and huge negative values become the lower bound.
    if (!(f > -9.0e15)) {
        return std::isnan(f) ? 0 : static_cast<std::int64_t>(-9.0e15);
    }
    return f < 9.0e15 ? static_cast<std::int64_t>(f) : static_cast<std::int64_t>(9.0e15);
}

// Height at grid coordinate (gx, gy), bilinear over the four samples.
float height_at_grid(const assets::TerrainFile& file, float gx, float gy) {
    // The four cells may lie past the block's edge, since the height lookup wraps. With heights 10
    // and 14 on one row, 20 and 20 on the next, and both fractions 0.5, top is 12, bottom is 20
    // and the result 16.
    const std::int64_t x0 = floor_index(gx);
    const std::int64_t y0 = floor_index(gy);
    const float fx = gx - std::floor(gx);
    const float fy = gy - std::floor(gy);
    const float h00 = assets::terrain_height_at_cell(file, x0, y0);
    const float h10 = assets::terrain_height_at_cell(file, x0 + 1, y0);
    const float h01 = assets::terrain_height_at_cell(file, x0, y0 + 1);
    const float h11 = assets::terrain_height_at_cell(file, x0 + 1, y0 + 1);
    const float top = h00 + (h10 - h00) * fx;
    const float bottom = h01 + (h11 - h01) * fx;
    return top + (bottom - top) * fy;
}

// A vector of zero, NaN or infinite length becomes zero instead of spreading NaN. A zero normal
// then gives a dot product of 0 with the sun, which the bake counts as unlit.
Vec3f normalized_or_zero(const Vec3f& v) {
    const float len = std::sqrt(dot(v, v));
    if (!(len > 0.0f) || !std::isfinite(len)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return scale(v, 1.0f / len);
}

// The normal at grid coordinate (gx, gy): the four sample normals around it,
// blended and normalised.
Vec3f normal_at_grid(const std::vector<Vec3f>& normals, std::uint32_t n, float gx, float gy) {
    const std::int64_t x0 = floor_index(gx);
    const std::int64_t y0 = floor_index(gy);
    const float fx = gx - std::floor(gx);
    const float fy = gy - std::floor(gy);
    // The list must hold n * n normals, row-major. Wrapping both indices lets the last column
    // blend with the first, in step with the repeating heights.
    const auto at = [&](std::int64_t x, std::int64_t y) -> const Vec3f& {
        return normals[static_cast<std::size_t>(wrap(y, n) * n + wrap(x, n))];
    };
    // The four weights sum to one, but a blend of unit vectors that differ is shorter than one,
    // hence the normalising at the end.
    Vec3f sum{};
    sum = add(sum, scale(at(x0, y0), (1.0f - fx) * (1.0f - fy)));
    sum = add(sum, scale(at(x0 + 1, y0), fx * (1.0f - fy)));
    sum = add(sum, scale(at(x0, y0 + 1), (1.0f - fx) * fy));
    sum = add(sum, scale(at(x0 + 1, y0 + 1), fx * fy));
    return normalized_or_zero(sum);
}

// Runs `job(first, end)` over bands of [0, count) on at most `workers`
// threads. The bands are several per worker, so that a worker the machine
// holds back does not hold up a fixed share of the work.
template <typename Job>
void for_each_band(std::size_t count, std::size_t workers, const Job& job) {
    // With 4 workers and 512 rows this makes 16 bands of 32 rows. A count below 16 gives one band
    // per item, so no band is empty. The count must be at least 1, as std::clamp needs its lower
    // bound not to exceed its upper one.
    constexpr std::size_t kBandsPerWorker = 4;
    const std::size_t parts =
        std::clamp<std::size_t>(std::max<std::size_t>(workers, 1) * kBandsPerWorker, 1, count);
    std::vector<std::pair<std::size_t, std::size_t>> bands;
    bands.reserve(parts);
    for (std::size_t p = 0; p < parts; ++p) {
        // Each band ends exactly where the next begins, so the bands cover the range once without
        // overlap and jobs can write their own part of a shared buffer without a lock.
        bands.emplace_back(count * p / parts, count * (p + 1) / parts);
    }
    parallel_map(
        bands,
        [&job](const std::pair<std::size_t, std::size_t>& band) {
            job(band.first, band.second);
            return true;
        },
        workers);
}

// Turns raw sunlight into a finished map: adds the ambient light, softens each texel with three
// neighbours and rounds to the map's levels. The raw buffer is left as it was, so the bake can
// finish it, dim it further and finish it again.
LightMap finish_light_map(const std::vector<float>& raw, const TerrainView& terrain,
                          const SunLight& sun, std::size_t workers) {
    const std::int64_t size = kLightMapSize;
    std::vector<float> lit(raw.size());
    for_each_band(raw.size(), workers, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            // These bands split single floats, not texels, and may begin in the middle of one. The
            // colour channel therefore comes from the absolute index i.
            lit[i] = clamp01(raw[i] + sun.ambient[i % 3]);
        }
    });
    const float sx = sun.direction[0];
    const float sy = sun.direction[1];
    // The neighbours lie on the side the light comes from: the direction points away from the sun,
    // so a positive sx means stepping to x - 1.
    std::int64_t dx = sx > 0.0f ? -1 : 1;
    std::int64_t dy = sy > 0.0f ? -1 : 1;
    // Agrees with the bake, which replaces such a sun by a small positive x and y, for which the
    // step would be -1 both ways.
    if (std::fabs(sx) < kTiny && std::fabs(sy) < kTiny) {
        dx = -1;
        dy = -1;
    }
    LightMap map;
    map.size = kLightMapSize;
    map.terrain_size = samples_per_edge(terrain);
    map.square_size = terrain.square_size;
    map.origin = terrain.origin;
    map.texels.resize(raw.size());
    // A second pass into a separate buffer, because each texel reads lit values that may belong to
    // another band's rows.
    for_each_band(kLightMapSize, workers, [&](std::size_t first, std::size_t end) {
        for (auto ty = static_cast<std::int64_t>(first); ty < static_cast<std::int64_t>(end);
             ++ty) {
            for (std::int64_t tx = 0; tx < size; ++tx) {
                const std::int64_t x1 = wrap(tx + dx, size);
                const std::int64_t y1 = wrap(ty + dy, size);
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](std::int64_t x, std::int64_t y) {
                        return lit[static_cast<std::size_t>((y * size + x) * 3 + c)];
                    };
                    const float mean = (at(tx, ty) + at(x1, ty) + at(tx, y1) + at(x1, y1)) * 0.25f;
                    // Five bits, the brightest level 31/32: the texel's byte
                    // form then never saturates.
                    map.texels[static_cast<std::size_t>((ty * size + tx) * 3 + c)] =
                        std::trunc(mean * 31.0f + 0.5f) * 0.03125f;
                }
            }
        }
    });
    return map;
}

// The texels an occluder's shadow may fall on: `rows` x `cols` from (row0,
// col0) on, wrapping with the block, each texel at most once.
struct Footprint {
    std::int64_t row0 = 0, col0 = 0, rows = 0, cols = 0;
};

// Bounds the shadow by the box's own outline and the places where its eight corners, pushed along
// the sunlight, meet the ground. A corner that meets no ground adds nothing beyond the outline.
Footprint occluder_footprint(const TerrainView& terrain, const SunLight& sun,
                             const Occluder& occluder) {
    const std::uint32_t n = samples_per_edge(terrain);
    float fx0 = occluder.min[0], fx1 = occluder.max[0];
    float fy0 = occluder.min[1], fy1 = occluder.max[1];
    for (int top = 0; top < 2; ++top) {
        const float z = top ? occluder.max[2] : occluder.min[2];
        for (int c = 0; c < 4; ++c) {
            const Vec3f corner{(c & 1) ? occluder.max[0] : occluder.min[0],
                               (c & 2) ? occluder.max[1] : occluder.min[1], z};
            if (const auto ground = march_to_terrain(terrain, corner, sun.direction)) {
                fx0 = std::min(fx0, (*ground)[0]);
                fx1 = std::max(fx1, (*ground)[0]);
                fy0 = std::min(fy0, (*ground)[1]);
                fy1 = std::max(fy1, (*ground)[1]);
            }
        }
    }
    const float texel = static_cast<float>(n) * terrain.square_size / kLightMapSize;
    Footprint f;
    // One texel of margin goes before the lower bound, and the negated floor rounds the upper
    // bound up. Bounds of 3.2 and 5.5 texels give col0 = 2, col1 = 6 and five columns. The start
    // is deliberately not wrapped: shading needs the position next to the occluder.
    f.col0 = floor_index((fx0 - terrain.origin) / texel) - 1;
    const std::int64_t col1 = -floor_index(-((fx1 - terrain.origin) / texel));
    f.row0 = floor_index((fy0 - terrain.origin) / texel) - 1;
    const std::int64_t row1 = -floor_index(-((fy1 - terrain.origin) / texel));
    // A footprint wider than the block covers every texel once.
    const std::int64_t size = kLightMapSize;
    // The cap also keeps a texel from being dimmed twice by the same occluder, which would happen
    // if the columns wrapped past their own start.
    f.cols = std::min(col1 - f.col0 + 1, size);
    f.rows = std::min(row1 - f.row0 + 1, size);
    return f;
}

// The occluder's static shadow on the raw buffer's texel rows from `first`
// to `end` (after wrapping): each texel keeps the share of its 16 rays to
// the sun that the occluder lets through.
void shade_occluder_rows(std::vector<float>& raw, const TerrainView& terrain,
                         const Vec3f& toward_sun, const Occluder& occluder, const Footprint& f,
                         std::int64_t first, std::int64_t end) {
    const std::uint32_t n = samples_per_edge(terrain);
    const float texel = static_cast<float>(n) * terrain.square_size / kLightMapSize;
    const std::int64_t size = kLightMapSize;
    static constexpr float kOffsets[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    for (std::int64_t r = 0; r < f.rows; ++r) {
        const std::int64_t row = f.row0 + r;
        const std::int64_t wrapped = wrap(row, size);
        // The band is tested on the wrapped row, since that is the row of the buffer being
        // written. Testing the unwrapped one would let two workers write the same texel.
        if (wrapped < first || wrapped >= end) {
            continue;
        }
        for (std::int64_t k = 0; k < f.cols; ++k) {
            const std::int64_t col = f.col0 + k;
            float* px = &raw[static_cast<std::size_t>((wrapped * size + wrap(col, size)) * 3)];
            // A texel with no sunlight left cannot get darker, so its 16 rays are saved.
            if (!(px[0] > 0.0f || px[1] > 0.0f || px[2] > 0.0f)) {
                continue;
            }
            // Uses the unwrapped column and row, so that the rays start on the ground beside the
            // occluder even when the texel stored is on the far side of the block.
            const float x_start = terrain.origin + static_cast<float>(col) * texel;
            const float y_start = terrain.origin + static_cast<float>(row) * texel;
            int hits = 0;
            for (int l = 0; l < 4; ++l) {
                const float y = y_start + (static_cast<float>(l) + 0.5f) * 0.25f * texel;
                for (const float off : kOffsets) {
                    const float x = x_start + off * texel;
                    const Vec3f point{x, y, terrain_height_at(terrain, x, y)};
                    if (ray_hits_occluder(occluder, point, toward_sun)) {
                        ++hits;
                    }
                }
            }
            // With 4 of 16 rays blocked the texel keeps 0.75 of its light. Shadows multiply: two
            // occluders that each block half leave a quarter.
            const float keep = clamp01(1.0f - static_cast<float>(hits) / 16.0f);
            for (int c = 0; c < 3; ++c) {
                px[c] *= keep;
            }
        }
    }
}

// Every occluder's shadow in turn: a worker owns bands of texel rows and
// shades them occluder after occluder, so each texel is dimmed in the
// occluders' order, as one thread would.
void shade_occluders(std::vector<float>& raw, const TerrainView& terrain, const SunLight& sun,
                     const std::vector<Occluder>& occluders, std::size_t workers) {
    std::vector<std::pair<const Occluder*, Footprint>> casting;
    for (const Occluder& occluder : occluders) {
        // An occluder without triangles can block no ray, and its box may be the inverted one that
        // make_occluder gives for an empty list, so no footprint is taken from it.
        if (!occluder.triangles.empty()) {
            casting.emplace_back(&occluder, occluder_footprint(terrain, sun, occluder));
        }
    }
    if (casting.empty()) {
        return;
    }
    const Vec3f toward_sun = neg(sun.direction);
    for_each_band(kLightMapSize, workers, [&](std::size_t first, std::size_t end) {
        for (const auto& [occluder, footprint] : casting) {
            shade_occluder_rows(raw, terrain, toward_sun, *occluder, footprint,
                                static_cast<std::int64_t>(first), static_cast<std::int64_t>(end));
        }
    });
}

}  // namespace

SunLight make_sun_light(const Vec3f& direction, const Vec3f& color, const Vec3f& ambient) {
    SunLight sun;
    const float inv = 1.0f / std::sqrt(dot(direction, direction));
    // A zero vector gives an infinite inverse and an infinite one gives zero; both fail here, as
    // does NaN. A direction of (0, 3, -4) has the inverse 0.2 and becomes (0, 0.6, -0.8).
    if (std::isfinite(inv) && inv > 0.0f) {
        sun.direction = scale(direction, inv);
    } else {
        sun.direction = {0.0f, 0.70710677f, -0.70710677f};
    }
    for (int c = 0; c < 3; ++c) {
        // A NaN colour would light nothing and everything at once: dark.
        sun.color[c] = std::isnan(color[c]) ? 0.0f : clamp01(color[c]);
        sun.ambient[c] = std::isnan(ambient[c]) ? 0.0f : clamp01(ambient[c]);
    }
    return sun;
}

float terrain_height_at(const TerrainView& terrain, float x, float y) {
    // With an origin of -1024 and squares of 8, world x = -1020 is grid coordinate 0.5, halfway
    // between the first two samples.
    return height_at_grid(terrain.terrain, (x - terrain.origin) / terrain.square_size,
                          (y - terrain.origin) / terrain.square_size);
}

std::optional<Vec3f> march_to_terrain(const TerrainView& terrain, const Vec3f& origin,
                                      const Vec3f& step) {
    const auto under = [&](const Vec3f& q) {
        return q[2] <= terrain_height_at(terrain, q[0], q[1]);
    };
    // A start already at or under the ground is returned unchanged, not lifted to the surface.
    if (under(origin)) {
        return origin;
    }
    for (int i = 1; i <= 250; ++i) {
        // Each position is computed from the origin, so rounding errors do not pile up over the
        // steps. With a unit step the search reaches 250 world units.
        if (!under(add(origin, scale(step, static_cast<float>(i))))) {
            continue;
        }
        float lo = static_cast<float>(i - 1);
        float hi = static_cast<float>(i);
        // Keeps lo above the ground and hi at or under it. Twelve halvings narrow the gap to
        // 1/4096 of a step, and returning hi means the result is never above the ground.
        for (int b = 0; b < 12; ++b) {
            const float mid = (lo + hi) * 0.5f;
            if (under(add(origin, scale(step, mid)))) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        return add(origin, scale(step, hi));
    }
    return std::nullopt;
}

bool ray_hits_occluder(const Occluder& occluder, const Vec3f& origin, const Vec3f& direction) {
    // Clips the ray against the box first, so that most of the cost of the triangle loop is spent
    // only on rays that can hit. The box must enclose every triangle, or real hits are lost here.
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        if (direction[a] == 0.0f) {
            // Parallel to this pair of faces: the ray is inside the slab
            // everywhere or nowhere.
            if (origin[a] < occluder.min[a] || origin[a] > occluder.max[a]) {
                return false;
            }
            continue;
        }
        const float t1 = (occluder.min[a] - origin[a]) / direction[a];
        const float t2 = (occluder.max[a] - origin[a]) / direction[a];
        enter = std::max(enter, std::min(t1, t2));
        leave = std::min(leave, std::max(t1, t2));
    }
    // Rejects a ray that misses the box and one whose box lies wholly behind its origin, where
    // leave is negative. An origin inside the box passes, as enter is then raised to 0.
    if (!(leave >= std::max(enter, 0.0f))) {
        return false;
    }
    for (const auto& [a, b, c] : occluder.triangles) {
        const Vec3f e1 = sub(b, a);
        const Vec3f e2 = sub(c, a);
        const Vec3f pv = cross(direction, e2);
        const float det = dot(e1, pv);
        // The ray runs parallel to the triangle or the triangle has no area; dividing by det would
        // give meaningless coordinates. Only the size of det is tested, not its sign, so triangles
        // block from both sides.
        if (std::fabs(det) < 1e-9f) {
            continue;
        }
        const Vec3f tv = sub(origin, a);
        const float u = dot(tv, pv) / det;
        if (!(u >= 0.0f && u <= 1.0f)) {
            continue;
        }
        const Vec3f qv = cross(tv, e1);
        const float v = dot(direction, qv) / det;
        if (v < 0.0f || u + v > 1.0f) {
            continue;
        }
        if (dot(e2, qv) / det > 0.05f) {
            return true;
        }
    }
    return false;
}

Occluder make_occluder(std::vector<std::array<Vec3f, 3>> triangles) {
    Occluder occluder;
    constexpr float big = std::numeric_limits<float>::max();
    // Starts inverted so that the first vertex sets both bounds. With no triangles the box stays
    // inverted.
    occluder.min = {big, big, big};
    occluder.max = {-big, -big, -big};
    for (const auto& triangle : triangles) {
        for (const Vec3f& v : triangle) {
            for (int a = 0; a < 3; ++a) {
                occluder.min[a] = std::min(occluder.min[a], v[a]);
                occluder.max[a] = std::max(occluder.max[a], v[a]);
            }
        }
    }
    occluder.triangles = std::move(triangles);
    return occluder;
}

std::vector<Vec3f> terrain_sample_normals(const TerrainView& terrain) {
    const std::int64_t n = samples_per_edge(terrain);
    std::vector<Vec3f> normals(static_cast<std::size_t>(n * n));
    for (std::int64_t r = 0; r < n; ++r) {
        for (std::int64_t c = 0; c < n; ++c) {
            const auto h = [&](std::int64_t x, std::int64_t y) {
                return assets::terrain_height_at_cell(terrain.terrain, x, y);
            };
            // Central differences across two squares, which is why z is twice the square size.
            // With squares of 8 and a rise of 16 along x, (-16, 0, 16) normalises to about
            // (-0.707, 0, 0.707). Edge samples rely on the height lookup wrapping.
            const float dx = h(c + 1, r) - h(c - 1, r);
            const float dy = h(c, r + 1) - h(c, r - 1);
            normals[static_cast<std::size_t>(r * n + c)] =
                normalized_or_zero({-dx, -dy, 2.0f * terrain.square_size});
        }
    }
    return normals;
}

LightBake bake_light_map(const TerrainView& terrain, const SunLight& sun,
                         const std::vector<Occluder>& occluders, std::size_t workers) {
    const std::uint32_t n = samples_per_edge(terrain);
    const std::vector<Vec3f> normals = terrain_sample_normals(terrain);

    float sx = sun.direction[0];
    float sy = sun.direction[1];
    const float sz = sun.direction[2];
    if (std::fabs(sx) < kTiny && std::fabs(sy) < kTiny) {
        sx = kTiny;
        sy = kTiny;
    }
    const Vec3f diffuse_dir{sx, sy, sz};
    // The sweep advances along the axis on which the sun travels faster, so the sideways shift per
    // row stays within -1..1 and major is not zero.
    const bool major_is_x = std::fabs(sx) >= std::fabs(sy);
    const float major = major_is_x ? sx : sy;
    const float minor = major_is_x ? sy : sx;

    // Sweep samples per terrain square. With n = 256 and squares of 8, k is 4 and samples are 2
    // units apart; a sun of (0, 0.707, -0.707) then has a lateral of 0 and a drop of -2 per row.
    const float k = static_cast<float>(kSweep) / static_cast<float>(n);
    const float lateral = minor / std::fabs(major);
    const float drop = sz / std::fabs(major) * (terrain.square_size / k);

    // The sweep runs row by row towards the sun's travel, each row's horizon
    // from the row before; the sample at step j of row J is ground point
    // (x, y) below. What a sample needs besides the horizon (its height and
    // how squarely the sun meets it) does not depend on the sweep, so the
    // workers work it out for every sample ahead, in the sweep's layout.
    const auto row_of = [&](std::size_t J) { return major > 0.0f ? J : kSweep - 1 - J; };
    const auto sample_xy = [&](std::size_t J, std::size_t j) {
        const std::size_t row = row_of(J);
        return major_is_x ? std::pair{row, j} : std::pair{j, row};
    };
    constexpr std::size_t kSamples = std::size_t{kSweep} * kSweep;
    std::vector<float> heights(kSamples);
    std::vector<float> facing(kSamples);
    for_each_band(kSweep, workers, [&](std::size_t first, std::size_t end) {
        for (std::size_t J = first; J < end; ++J) {
            for (std::size_t j = 0; j < kSweep; ++j) {
                const auto [x, y] = sample_xy(J, j);
                const float gx = (static_cast<float>(x) + 0.5f) / k;
                const float gy = (static_cast<float>(y) + 0.5f) / k;
                heights[J * kSweep + j] = height_at_grid(terrain.terrain, gx, gy);
                facing[J * kSweep + j] = dot(normal_at_grid(normals, n, gx, gy), diffuse_dir);
            }
        }
    });

    // The horizon of step j reads the row before between two of its steps,
    // at the same place in every row.
    std::vector<std::uint32_t> left(kSweep);
    std::vector<std::uint32_t> right(kSweep);
    std::vector<float> blend(kSweep);
    for (std::uint32_t j = 0; j < kSweep; ++j) {
        // Light arriving at step j crossed the row before at j - lateral. For j = 10 and a lateral
        // of 0.25 that is 9.75: left 9, right 10, blend 0.75.
        const float src = static_cast<float>(j) - lateral;
        const float fl = std::floor(src);
        const std::int64_t i0 = wrap(floor_index(src), kSweep);
        left[j] = static_cast<std::uint32_t>(i0);
        right[j] = static_cast<std::uint32_t>(wrap(i0 + 1, kSweep));
        blend[j] = src - fl;
    }
    std::vector<std::uint8_t> sunlit(kSamples, 0);
    // A horizon far below the terrain, so that nothing shades the first row before the sweep has
    // met any ground.
    std::vector<float> prev(kSweep, -1e11f);
    std::vector<float> current(kSweep, 0.0f);
    // A tiled terrain is swept twice: the first pass only builds up the horizon that the block
    // before it would cast over the edge, and the second starts from it and records the lit
    // samples.
    const int passes = terrain.tile ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        for (std::size_t J = 0; J < kSweep; ++J) {
            const float* h_row = &heights[J * kSweep];
            std::uint8_t* lit_row = &sunlit[J * kSweep];
            for (std::size_t j = 0; j < kSweep; ++j) {
                const float p0 = prev[left[j]];
                const float horizon = p0 + (prev[right[j]] - p0) * blend[j] + drop;
                const float h = h_row[j];
                // In shadow the falling horizon is passed on; otherwise the ground becomes the new
                // horizon. With a drop of -2, a height of 20 followed by flat ground at 15 gives
                // 18 and 16, both shaded, then 14, which is lit.
                if (horizon > h) {
                    current[j] = horizon;
                    continue;
                }
                current[j] = h;
                if (last) {
                    lit_row[j] = 1;
                }
            }
            std::swap(prev, current);
        }
    }

    // Each texel sums the sun on its four samples in the order the sweep met
    // them, then takes their mean.
    std::vector<float> raw(static_cast<std::size_t>(kLightMapSize) * kLightMapSize * 3, 0.0f);
    for_each_band(kLightMapSize, workers, [&](std::size_t first, std::size_t end) {
        // The inverse of sample_xy and row_of: it must follow the same axis and direction choices,
        // or texels would read the light of other ground.
        const auto sweep_index = [&](std::size_t x, std::size_t y) {
            const std::size_t row = major_is_x ? x : y;
            const std::size_t j = major_is_x ? y : x;
            const std::size_t J = major > 0.0f ? row : kSweep - 1 - row;
            return J * kSweep + j;
        };
        for (std::size_t ty = first; ty < end; ++ty) {
            for (std::size_t tx = 0; tx < kLightMapSize; ++tx) {
                std::array<std::size_t, 4> order{
                    sweep_index(2 * tx, 2 * ty), sweep_index(2 * tx + 1, 2 * ty),
                    sweep_index(2 * tx, 2 * ty + 1), sweep_index(2 * tx + 1, 2 * ty + 1)};
                // Float addition depends on its order, so the samples are added in sweep order,
                // whatever the sun's direction makes of the four indices.
                std::sort(order.begin(), order.end());
                float* px = &raw[(ty * kLightMapSize + tx) * 3];
                for (const std::size_t i : order) {
                    const float d = facing[i];
                    // The normal must point against the light's travel, so only a negative product
                    // is lit, and -d is the cosine falloff. Two lit samples of four with -d = 0.8
                    // and a colour of 0.7 give 0.28.
                    if (sunlit[i] != 0 && d < 0.0f) {
                        for (int c = 0; c < 3; ++c) {
                            px[c] += -d * sun.color[c];
                        }
                    }
                }
                for (int c = 0; c < 3; ++c) {
                    px[c] *= 0.25f;
                }
            }
        }
    });

    LightBake bake;
    // Must come before shade_occluders, which dims raw in place; the other way round, both maps
    // would carry the shapes' shadows.
    bake.terrain_only = finish_light_map(raw, terrain, sun, workers);
    shade_occluders(raw, terrain, sun, occluders, workers);
    bake.final_map = finish_light_map(raw, terrain, sun, workers);
    return bake;
}

Vec3f sample_light_map(const LightMap& map, float x, float y) {
    // An unbaked or short map reads as black instead of indexing past its texels.
    if (map.size == 0 || map.texels.size() < static_cast<std::size_t>(map.size) * map.size * 3) {
        return {0.0f, 0.0f, 0.0f};
    }
    const float per = static_cast<float>(map.size) / static_cast<float>(map.terrain_size);
    // The half shifts texel centres onto whole numbers. With 512 texels over 256 squares of 8 and
    // an origin of 0, x = 10 gives 2 * 10 / 8 - 0.5 = 2, exactly the centre of texel 2.
    const float u = per * (x - map.origin) / map.square_size - 0.5f;
    const float v = per * (y - map.origin) / map.square_size - 0.5f;
    const std::int64_t size = map.size;
    const std::int64_t x0 = wrap(floor_index(u), size);
    const std::int64_t y0 = wrap(floor_index(v), size);
    const std::int64_t x1 = wrap(x0 + 1, size);
    const std::int64_t y1 = wrap(y0 + 1, size);
    const float fu = u - std::floor(u);
    const float fv = v - std::floor(v);
    Vec3f out{};
    for (int c = 0; c < 3; ++c) {
        const auto at = [&](std::int64_t tx, std::int64_t ty) {
            return map.texels[static_cast<std::size_t>((ty * size + tx) * 3 + c)];
        };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fu;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fu;
        out[c] = top + (bottom - top) * fv;
    }
    return out;
}

float static_light_level(const TerrainView& terrain, const SunLight& sun,
                         const LightMap& terrain_only, const std::vector<Occluder>& occluders,
                         const LitShape& shape) {
    const float zm = (shape.min[2] + shape.max[2]) * 0.5f;
    const Vec3f points[5] = {
        {(shape.min[0] + shape.max[0]) * 0.5f, (shape.min[1] + shape.max[1]) * 0.5f, zm},
        {shape.min[0], shape.min[1], zm},
        {shape.max[0], shape.min[1], zm},
        {shape.min[0], shape.max[1], zm},
        {shape.max[0], shape.max[1], zm},
    };
    Vec3f avg{};
    // Only the four corners at mid-height sample the ground light, each where sunlight passing
    // through it lands. A corner that meets no ground is looked up at its own x and y. The centre,
    // point 0, serves only the visibility test below.
    for (int i = 1; i < 5; ++i) {
        const Vec3f& corner = points[i];
        const auto ground = march_to_terrain(terrain, corner, sun.direction);
        const Vec3f& at = ground ? *ground : corner;
        avg = add(avg, sample_light_map(terrain_only, at[0], at[1]));
    }
    avg = scale(avg, 0.25f);

    int visible = 5;
    if (!occluders.empty()) {
        visible = 0;
        const Vec3f toward_sun = neg(sun.direction);
        for (const Vec3f& p : points) {
            bool blocked = false;
            for (std::size_t o = 0; o < occluders.size() && !blocked; ++o) {
                // A shape skips its own triangles so it does not shade itself, except with
                // tree_lighting, where they count. The index refers to this same occluder list, so
                // the list's order must match the one the shape was set up with.
                if (!shape.tree_lighting && shape.occluder && *shape.occluder == o) {
                    continue;
                }
                blocked = ray_hits_occluder(occluders[o], p, toward_sun);
            }
            visible += blocked ? 0 : 1;
        }
    }
    const float b = std::isnan(shape.light_boost) ? 0.0f : clamp01(shape.light_boost);
    Vec3f lit{};
    for (int c = 0; c < 3; ++c) {
        // Ambient 0.3, colour 0.7, ground light 0.75, four of five points visible and no boost
        // give 0.8 * 0.45 + 0.3 = 0.66, so a level of 0.36. A boost of 0.5 raises that to 0.53.
        // The max is needed because rounded map values can fall just below the ambient light.
        lit[c] = clamp01((1.0f - b) * (static_cast<float>(visible) / 5.0f) *
                             std::max(avg[c] - sun.ambient[c], 0.0f) +
                         sun.ambient[c] + b * sun.color[c]);
    }
    return clamp01(mean3(lit) - mean3(sun.ambient));
}

}  // namespace kr::render::scene
