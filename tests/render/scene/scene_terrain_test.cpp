/*
 * Checks the terrain mesh, the terrain's text fields, the packing of alpha maps and the brightness
 * of detail images. The grid tests build small or flat terrains in memory and compare vertex
 * positions, cell indices and triangle order with values worked out by hand. The mesh covers about
 * 2048 metres around the origin whatever the block size, so a small block repeats while the grid
 * indices keep counting unwrapped. The field tests use a null text for an absent field.
 */
#include "render/scene/scene_terrain.h"

#include <cmath>

#include <gtest/gtest.h>

#include "render/scene/scene_fixtures.h"

namespace kr::render::scene {
namespace {

using test::flat_terrain;
using test::record;

TEST(SceneTerrainGrid, ABlockOf256SquaresOf8MetresIsCoveredExactly) {
    // 256 squares need 257 vertices a side, and 257 * 257 = 66,049. Two triangles a square make
    // 256 * 256 * 6 = 393,216 indices.
    const TerrainGrid grid = build_terrain_grid(flat_terrain(8), 8.0f);
    EXPECT_EQ(grid.vertices.size(), 66'049u);
    EXPECT_EQ(grid.indices.size(), 393'216u);
    EXPECT_FLOAT_EQ(grid.vertices.front().pos[0], -1024.0f);
    EXPECT_FLOAT_EQ(grid.vertices.front().pos[1], -1024.0f);
    EXPECT_FLOAT_EQ(grid.vertices.back().pos[0], 1024.0f);
    EXPECT_FLOAT_EQ(grid.vertices.back().pos[1], 1024.0f);
    EXPECT_EQ(grid.vertices.front().grid, (Vec2f{0, 0}));
}

TEST(SceneTerrainGrid, ASmallBlockRepeatsOverTheSameExtentWithUnwrappedGridIndices) {
    auto terrain = flat_terrain(6);
    // 40 m is stored as 40 * 32 = 1280, a whole number, so the height comes back exactly.
    test::set_height(terrain, 3, 5, 40.0f);
    // The block is 64 * 8 = 512 m wide and centred, so it starts at o = -256. The mesh starts at
    // -1024, which is f = (-1024 + 256) / 8 = -96 cells from there, and 2048 / 8 gives n = 256.
    const TerrainGrid grid = build_terrain_grid(terrain, 8.0f);
    // o = -256, f = -96, n = 256.
    ASSERT_EQ(grid.vertices.size(), 257u * 257u);
    EXPECT_EQ(grid.vertices.front().grid, (Vec2f{-96, -96}));
    EXPECT_EQ(grid.vertices.back().grid, (Vec2f{160, 160}));
    EXPECT_FLOAT_EQ(grid.vertices.front().pos[0], -1024.0f);
    // Cell (3, 5) again 64 cells (512 m) on: row 5 + 96, column 3 + 96 + 64.
    const auto at = [&](std::size_t row, std::size_t col) {
        return grid.vertices[row * 257 + col];
    };
    EXPECT_FLOAT_EQ(at(101, 99).pos[2], 40.0f);
    EXPECT_FLOAT_EQ(at(101, 163).pos[2], 40.0f);
    EXPECT_FLOAT_EQ(at(101, 100).pos[2], 0.0f);
    // The neighbours' normals lean away from the peak.
    EXPECT_GT(at(101, 100).normal[0], 0.0f);
    EXPECT_LT(at(101, 98).normal[0], 0.0f);
}

TEST(SceneTerrainGrid, OtherSquareSizesSpanAbout2048Metres) {
    // The start falls between cells: (-1024 + 1280) / 10 = 25.6 is taken down to 25, so the first
    // vertex is at -1280 + 250 = -1030. With 205 squares the last is at -1280 + 2300 = 1020.
    const TerrainGrid grid = build_terrain_grid(flat_terrain(8), 10.0f);
    // o = -1280, f = 25, n = 205.
    ASSERT_EQ(grid.vertices.size(), 206u * 206u);
    EXPECT_FLOAT_EQ(grid.vertices.front().pos[0], -1030.0f);
    EXPECT_FLOAT_EQ(grid.vertices.back().pos[0], 1020.0f);
    EXPECT_EQ(grid.vertices.front().grid[0], 25.0f);
}

TEST(SceneTerrainGrid, DiagonalsAlternateWithTheAbsoluteCell) {
    // f = -96 (even) and f = 25 (odd) must give the same diagonal for the
    // same absolute cell parity.
    for (const auto& [shift, size] : {std::pair<std::uint8_t, float>{6, 8.0f}, {8, 10.0f}}) {
        const TerrainGrid grid = build_terrain_grid(flat_terrain(shift), size);
        const std::int64_t f = static_cast<std::int64_t>(grid.vertices.front().grid[0]);
        // The grid is square, so the root of the vertex count is the length of a row: 257 or 206.
        const std::uint32_t stride = static_cast<std::uint32_t>(std::sqrt(grid.vertices.size()));
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::uint32_t m = k;
            const bool even = ((f + k) & 1) == (f & 1);
            // Both quads lie in the first row, where the corner index equals the column; each
            // takes six indices.
            const std::uint32_t* quad = &grid.indices[k * 6];
            if (even) {
                // This split runs from m to m + stride + 1; the other joins m + 1 and m + stride.
                EXPECT_EQ(std::vector<std::uint32_t>(quad, quad + 6),
                          (std::vector<std::uint32_t>{m, m + 1, m + stride + 1, m, m + stride + 1,
                                                      m + stride}));
            } else {
                EXPECT_EQ(std::vector<std::uint32_t>(quad, quad + 6),
                          (std::vector<std::uint32_t>{m, m + 1, m + stride, m + 1, m + stride + 1,
                                                      m + stride}));
            }
        }
    }
}

TEST(SceneTerrainSquareSize, AbsentMalformedOrUnusableGivesEight) {
    struct Case {
        const char* text;
        float size;
    };
    // A leading space is enough to refuse the text. The value 1 is a number but is refused too,
    // while 4 is accepted. NaN needs its own care, since it compares false with every bound.
    const Case kCases[] = {{nullptr, 8}, {"ten", 8}, {" 4", 8},  {"4", 4}, {"10", 10},
                           {"0", 8},     {"-3", 8},  {"nan", 8}, {"1", 8}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        assets::FieldList fields;
        if (c.text) {
            fields.emplace_back("square_size", c.text);
        }
        EXPECT_FLOAT_EQ(scene_square_size(record("Terrain", fields)), c.size);
    }
}

TEST(SceneTerrainAlpha, EachMapFillsOneChannelOfItsHalf) {
    // A shift of 1 gives 2 x 2 cells, hence four bytes a map. Map 0 lands in channel 0 of lo, and
    // map 5 in channel 5 - 4 = 1 of hi; channels without a map stay 0.
    auto terrain = flat_terrain(1);
    terrain.alpha_maps[0] = std::vector<std::uint8_t>{1, 2, 3, 4};
    terrain.alpha_maps[5] = std::vector<std::uint8_t>{9, 8, 7, 6};
    const AlphaTextures alpha = build_alpha_textures(terrain);
    EXPECT_EQ(alpha.lo,
              (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(alpha.hi,
              (std::vector<std::uint8_t>{0, 9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0}));
}

TEST(SceneTerrainDetail, BrightnessIsNormalisedToAMeanOf128) {
    // A mean of 0 allows no scale factor, so a black image has to come back unchanged.
    SceneImage black(kSceneImageBytes, 0);
    normalize_detail_brightness(black);
    EXPECT_EQ(black, SceneImage(kSceneImageBytes, 0));

    // Mean 64 with alpha 10: every colour doubled, 200 clamped at 255.
    SceneImage image(kSceneImageBytes);
    // Pixels alternate between 100 and 28, so the mean is 64 and the factor 2, giving 200 and 56.
    // The alpha of 10 is neither counted nor scaled.
    for (std::size_t i = 0; i < image.size(); i += 4) {
        const bool bright = (i / 4) % 2 == 0;
        image[i] = bright ? 100 : 28;
        image[i + 1] = image[i];
        image[i + 2] = image[i];
        image[i + 3] = 10;
    }
    normalize_detail_brightness(image);
    EXPECT_EQ(image[0], 200);
    EXPECT_EQ(image[4], 56);
    EXPECT_EQ(image[3], 10);

    SceneImage hot(kSceneImageBytes, 64);
    hot[0] = 200;  // not enough to move the mean off 64 by a whole level
    normalize_detail_brightness(hot);
    // 200 * 2 = 400 is held at 255, since a byte would otherwise wrap to 144.
    EXPECT_EQ(hot[0], 255);
    EXPECT_EQ(hot[1], 128);
}

TEST(SceneTerrainTile, ZeroAndFalseAreOffEverythingElseOn) {
    struct Case {
        const char* text;
        bool tile;
    };
    // Spaces around the 0 are ignored and FALSE matches in capitals, but the test is on text and
    // not on value: "0.0" counts as on.
    const Case kCases[] = {{nullptr, false}, {"0", false},  {" 0 ", false}, {"FALSE", false},
                           {"1", true},      {"yes", true}, {"", true},     {"0.0", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        assets::FieldList fields;
        if (c.text) {
            fields.emplace_back("tile", c.text);
        }
        EXPECT_EQ(terrain_tile_flag(record("Terrain", fields)), c.tile);
    }
}

}  // namespace
}  // namespace kr::render::scene
