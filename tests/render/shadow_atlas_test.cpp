/*
 * Checks the arithmetic that gives shadow casters their atlas tiles, and the cell window a terrain
 * mesh takes from its vertices.
 */
#include "render/shadow_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/terrain_draw.h"

// Where the shadow atlas puts each caster, how large it is, and the window
// of terrain cells the shadow spans count in.
namespace kr::render {
namespace {

TEST(ShadowAtlas, SizeFollowsTheShadowQualityAndTilesRunRowByRow) {
    EXPECT_EQ(shadow_atlas_size(0), 512u);
    EXPECT_EQ(shadow_atlas_size(1), 1024u);
    EXPECT_EQ(shadow_atlas_size(2), 2048u);
    // A quality above 2 gets the largest atlas.
    EXPECT_EQ(shadow_atlas_size(7), 2048u);
    struct Case {
        std::uint32_t index;
        std::uint32_t tile;
        AtlasTile want;
    };
    // Eight tiles make a row: index 8 is column 0 of row 1, so with tile 128 its y is 128; index
    // 63 is column 7 of row 7, at 7 * 256 = 1792.
    const Case kCases[] = {
        {0, 64, {0, 0, 64}},
        {7, 64, {448, 0, 64}},
        {8, 128, {0, 128, 128}},
        {63, 256, {1792, 1792, 256}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(atlas_tile(c.index, c.tile), c.want);
    }
}

TEST(ShadowAtlas, TerrainWindowIsTheFirstCellAndTheCellsOfARow) {
    std::vector<scene::TerrainVertex> grid;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            grid.push_back({{}, {}, {static_cast<float>(x - 128), static_cast<float>(y - 130)}});
        }
    }
    TerrainMesh mesh;
    terrain_mesh_window(grid, mesh);
    EXPECT_EQ(mesh.first_column, -128);
    EXPECT_EQ(mesh.first_row, -130);
    EXPECT_EQ(mesh.cells_per_row, 3);
    // The same mesh is passed again, so an empty grid has to clear the 3 left by the first call.
    terrain_mesh_window({}, mesh);
    EXPECT_EQ(mesh.cells_per_row, 0);
}

}  // namespace
}  // namespace kr::render
