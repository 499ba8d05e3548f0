/*
 * Prepares the terrain for drawing: a checked square size, a vertex and index grid, the alpha maps
 * packed into two four-channel buffers, and a detail image brought to an even brightness. Cells
 * and world positions are linked by one formula, world = square size * cell + origin, so the
 * origin and the grid must be given the same square size. The grid divides by that size and relies
 * on scene_square_size having made it finite and at least 2. The functions share no state.
 */
#include "render/scene/scene_terrain.h"

#include <cmath>
#include <limits>

#include "platform/ascii.h"
#include "render/scene/scene_fields.h"
#include "ron/reader.h"

namespace kr::render::scene {

namespace {

// Converting a double outside the integer's range is undefined in C++, so the ends are clamped
// first. The largest 64-bit integer rounds up to 2^63 as a double, which no longer fits; that is
// why the upper test is `>=`. NaN becomes 0.
std::int64_t saturating_index(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (v <= lo) {
        return std::numeric_limits<std::int64_t>::min();
    }
    if (v >= hi) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(v);
}

}  // namespace

float scene_square_size(const assets::FieldRecord& terrain_object) {
    const float s = number_field(terrain_object, "square_size", kDefaultSquareSize);
    // Written as a negated `>=`, so zero and negative sizes fail as well as small ones. The lower
    // bound also limits how many cells the grid needs to cover its span.
    if (!std::isfinite(s) || !(s >= 2.0f)) {
        return kDefaultSquareSize;
    }
    return s;
}

// Centres the terrain on zero: 256 squares of 8 units start at -1024.
float terrain_origin_of(std::uint32_t terrain_size, float square_size) {
    return static_cast<float>(terrain_size) * square_size * -0.5f;
}

TerrainGrid build_terrain_grid(const assets::TerrainFile& terrain, float square_size) {
    const float s = square_size;
    const std::uint32_t size = 1u << terrain.block_shift;
    const float o = terrain_origin_of(size, s);
    // The first cell is the one at or before world -1024. With 256 squares of 8 units it is cell
    // 0; with squares of 4 the origin is -512 and it is cell -128, so cell numbers may be
    // negative.
    const std::int64_t f = saturating_index(std::floor((-1024.0f - o) / s));
    const std::int64_t n = saturating_index(std::ceil(kGridSpan / s));
    const auto h = [&](std::int64_t x, std::int64_t y) {
        return assets::terrain_height_at_cell(terrain, x, y);
    };
    TerrainGrid grid;
    // n squares need n + 1 vertices along each side.
    const auto edge = static_cast<std::size_t>(n + 1);
    grid.vertices.reserve(edge * edge);
    for (std::int64_t i = 0; i <= n; ++i) {
        const std::int64_t cy = f + i;
        for (std::int64_t j = 0; j <= n; ++j) {
            const std::int64_t cx = f + j;
            TerrainVertex v;
            v.pos = {s * static_cast<float>(cx) + o, s * static_cast<float>(cy) + o, h(cx, cy)};
            // Central differences: the two samples lie two squares apart, hence nz = 2 * s. With s
            // = 8 and a rise of 16 along x the vector is (-16, 0, 16), normalised to about
            // (-0.707, 0, 0.707). Neighbours come from the terrain and not from the grid, so
            // border vertices need no special case.
            const float nx = -(h(cx + 1, cy) - h(cx - 1, cy));
            const float ny = -(h(cx, cy + 1) - h(cx, cy - 1));
            const float nz = 2.0f * s;
            const float inv = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
            v.normal = {nx * inv, ny * inv, nz * inv};
            v.grid = {static_cast<float>(cx), static_cast<float>(cy)};
            grid.vertices.push_back(v);
        }
    }
    grid.indices.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 6);
    const auto stride = static_cast<std::uint32_t>(n + 1);
    for (std::int64_t r = 0; r < n; ++r) {
        for (std::int64_t k = 0; k < n; ++k) {
            const auto m = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(k);
            const std::uint32_t tr = m + 1;
            const std::uint32_t bl = m + stride;
            const std::uint32_t br = m + stride + 1;
            // Parity of the absolute cell, so the checkerboard does not move
            // with the grid's start.
            const bool same = ((f + k) & 1) == ((f + r) & 1);
            // Neighbouring cells split along opposite diagonals: m to br here, tr to bl in the
            // other case. Both branches keep the same winding.
            if (same) {
                grid.indices.insert(grid.indices.end(), {m, tr, br, m, br, bl});
            } else {
                grid.indices.insert(grid.indices.end(), {m, tr, bl, tr, br, bl});
            }
        }
    }
    return grid;
}

AlphaTextures build_alpha_textures(const assets::TerrainFile& terrain) {
    const std::size_t side = std::size_t{1} << terrain.block_shift;
    const std::size_t texels = side * side;
    AlphaTextures out;
    out.lo.assign(texels * 4, 0);
    out.hi.assign(texels * 4, 0);
    for (std::size_t k = 0; k < terrain.alpha_maps.size(); ++k) {
        if (!terrain.alpha_maps[k]) {
            continue;
        }
        const std::vector<std::uint8_t>& map = *terrain.alpha_maps[k];
        std::vector<std::uint8_t>& buffer = k < 4 ? out.lo : out.hi;
        const std::size_t count = std::min(map.size(), texels);
        for (std::size_t i = 0; i < count; ++i) {
            // Map k fills channel k % 4, so map 5 goes to channel 1 of `hi`, and its texel 10
            // lands in byte 41. Texels beyond the end of a short map stay 0.
            buffer[i * 4 + k % 4] = map[i];
        }
    }
    return out;
}

void normalize_detail_brightness(SceneImage& image) {
    const std::size_t texels = image.size() / 4;
    if (texels == 0) {
        return;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < texels; ++i) {
        sum += (static_cast<double>(image[i * 4]) + image[i * 4 + 1] + image[i * 4 + 2]) / 3.0;
    }
    const double mean = sum / static_cast<double>(texels);
    // A black or nearly black image is left alone, which also keeps the division below away from
    // zero.
    if (!(mean > 1.0)) {
        return;
    }
    for (std::size_t i = 0; i < texels; ++i) {
        for (int c = 0; c < 3; ++c) {
            std::uint8_t& byte = image[i * 4 + static_cast<std::size_t>(c)];
            // Scales the mean to 128: with a mean of 64 a byte of 100 becomes 200, and one of 200
            // would be 400 and is clamped to 255. The fourth byte of each texel is not touched.
            const double v = std::round(static_cast<double>(byte) * 128.0 / mean);
            byte = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
}

// Unlike flag_field, any text other than "0" or "false" counts as true, so even "0.0" turns tiling
// on; only an absent field is false by default.
bool terrain_tile_flag(const assets::FieldRecord& terrain_object) {
    const auto text = assets::find_field_value(terrain_object, "tile");
    if (!text) {
        return false;
    }
    if (ron::trim_white_space(*text) == "0" || equals_ignore_ascii_case(*text, "false")) {
        return false;
    }
    return true;
}

}  // namespace kr::render::scene
