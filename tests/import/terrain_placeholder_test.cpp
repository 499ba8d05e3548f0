/*
 * Checks the small shaded picture drawn from a terrain's heights and tinted by its material names.
 * The tests build terrains in memory and compare exact pixel values, first for the shading alone,
 * then for the choice of colour. The last test takes the whole path: a terrain is serialised,
 * written under a temporary missions folder, and read back by mission name. It also pins the error
 * text for an absent file and for one cut short.
 */
#include "import/terrain_placeholder.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kr::import {
namespace {

using assets::TerrainFile;
using Rgb = std::array<std::uint8_t, 3>;

TerrainFile flat_terrain(std::uint8_t shift, std::uint16_t stored_height) {
    TerrainFile terrain;
    terrain.block_shift = shift;
    // The grid is square with a side of 1 << shift, so shift 3 gives 8 × 8 = 64 cells. Both
    // per-cell arrays must have this length.
    const std::size_t cells = std::size_t{1} << (2 * shift);
    terrain.heights.assign(cells, stored_height);
    terrain.material_map.assign(cells, 0);
    return terrain;
}

// Pixels are packed RGB rows without padding. Nothing is bounds-checked, so callers assert the
// image size first.
Rgb pixel_at(const assets::RgbImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
    return {p[0], p[1], p[2]};
}

TEST(TerrainPlaceholder, AFlatTerrainIsOneColourEverywhere) {
    struct Case {
        const char* what;
        std::uint16_t stored_height;
        PlaceholderColour colour;
        // Each channel is colour × t × b × 255, rounded to nearest: green at height 0 is 0.9 × 0.6
        // × 0.6 × 255 = 82.6, so 83; at height 100 it is 0.9 × 0.6 × 0.8 × 255 = 110.2, so 110.
        Rgb pixel;
    };
    // t = 0.6 everywhere; b = 0.6 at height 0 and 0.8 at height 100.
    const Case kCases[] = {
        {"green at 0", 0, {0.55f, 0.9f, 0.5f}, {50, 83, 46}},
        {"blue at 0", 0, {0.55f, 0.65f, 0.95f}, {50, 60, 87}},
        {"red at 0", 0, {0.95f, 0.55f, 0.4f}, {87, 50, 37}},
        {"green at 100", 100 * 32, {0.55f, 0.9f, 0.5f}, {67, 110, 61}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const assets::RgbImage image = render_terrain_placeholder(
            flat_terrain(6, c.stored_height), c.colour, kPlaceholderWidth, kPlaceholderHeight);
        ASSERT_EQ(image.width, 382u);
        ASSERT_EQ(image.height, 132u);
        ASSERT_EQ(image.pixels.size(), 382u * 132u * 3u);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                // ASSERT stops at the first wrong pixel; EXPECT could report all 50424.
                ASSERT_EQ(pixel_at(image, x, y), c.pixel) << x << ", " << y;
            }
        }
    }
}

TEST(TerrainPlaceholder, SlopesShadeAndTheLeftEdgeReadsTheFarColumn) {
    // 4 × 4 cells at 4 × 2 pixels: one cell a pixel, rows 1 and 2. Column 3
    // stands at height 10, so pixel 0 reads it as its west neighbour
    // (t = 0.6 + 0.5, held at 1), pixel 2 as its east one (t = 0.1, held at
    // 0.15), and pixel 3 stands on it (b = 0.62).
    TerrainFile terrain = flat_terrain(2, 0);
    for (std::size_t y = 0; y < 4; ++y) {
        // Cells are stored row by row, and a stored height counts 32 to one unit of height.
        terrain.heights[3 + y * 4] = 10 * 32;
    }
    const assets::RgbImage image = render_terrain_placeholder(terrain, {0.55f, 0.9f, 0.5f}, 4, 2);
    for (std::uint32_t y = 0; y < 2; ++y) {
        // Green channel only: 0.9 × 1 × 0.6 × 255 = 137.7 gives 138, and t = 0.15 two pixels on
        // gives 20.7, so 21.
        EXPECT_EQ(pixel_at(image, 0, y)[1], 138);
        EXPECT_EQ(pixel_at(image, 1, y)[1], 83);
        EXPECT_EQ(pixel_at(image, 2, y)[1], 21);
        EXPECT_EQ(pixel_at(image, 3, y)[1], 85);
    }
}

TEST(TerrainPlaceholder, TheFirstNamedMaterialChoosesTheColour) {
    struct Case {
        std::array<const char*, 3> names;
        PlaceholderColour colour;
    };
    const PlaceholderColour blue{0.55f, 0.65f, 0.95f};
    const PlaceholderColour red{0.95f, 0.55f, 0.4f};
    const PlaceholderColour green{0.55f, 0.9f, 0.5f};
    // Empty names are skipped and the first other name decides alone, even when it matches nothing
    // and a later one would. Blue wins over red within one path, matching is case-sensitive, and a
    // folder that merely starts with the word does not count. Green is the fallback.
    const Case kCases[] = {
        {{"", "", ""}, green},
        {{"~/data/terrains/blue/blue01", "", ""}, blue},
        {{"~/data/terrains/red/blue/x", "", ""}, blue},
        {{"", "~/data/terrains/red/red01", "~/data/terrains/blue/b"}, red},
        {{"~/data/terrains/Blue/b", "~/data/terrains/blue/b", ""}, green},
        {{"~/data/terrains/BlueTerrain/blueterrain01", "", ""}, green},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.names[0] << " | " << c.names[1] << " | " << c.names[2]);
        TerrainFile terrain = flat_terrain(1, 0);
        for (std::size_t i = 0; i < 3; ++i) {
            terrain.material_names[i] = c.names[i];
        }
        const PlaceholderColour got = placeholder_colour(terrain);
        EXPECT_EQ(got.red, c.colour.red);
        EXPECT_EQ(got.green, c.colour.green);
        EXPECT_EQ(got.blue, c.colour.blue);
    }
}

class MissionPlaceholder : public test::TempDirTest {};

TEST_F(MissionPlaceholder, ReadsTheMissionsTerrainOrNamesItsFailure) {
    TerrainFile terrain = flat_terrain(3, 0);
    terrain.material_names[2] = "~/data/terrains/blue/blue01";
    // One byte per cell, 64 for the 8 × 8 grid of shift 3.
    terrain.alpha_maps[2] = std::vector<std::uint8_t>(64, 0);
    const auto bytes = assets::write_terrain_file(terrain);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    std::filesystem::create_directories(dir_ / "missions");
    write(dir_ / "missions" / "blue1.ter", std::string(bytes->begin(), bytes->end()));
    const Result<assets::RgbImage> image = mission_placeholder(dir_, "blue1");
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(image->width, 382u);
    ASSERT_EQ(image->height, 132u);
    // The last pixel of the picture, with the value of flat blue ground at height 0: the name in
    // slot 2 was found past two empty slots.
    EXPECT_EQ(pixel_at(*image, 381, 131), (Rgb{50, 60, 87}));

    write(dir_ / "missions" / "short.ter", std::string(bytes->begin(), bytes->begin() + 5));
    const Result<assets::RgbImage> missing = mission_placeholder(dir_, "bluebrain");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              (dir_ / "missions" / "bluebrain.ter").string() + ": No such file or directory");
    const Result<assets::RgbImage> broken = mission_placeholder(dir_, "short");
    ASSERT_FALSE(broken.ok());
    // rfind from position 0 makes this a prefix check, leaving the offset after 0x open.
    EXPECT_EQ(broken.error().rfind(
                  (dir_ / "missions" / "short.ter").string() + ": unexpected end of file at 0x", 0),
              0u)
        << broken.error();
}

}  // namespace
}  // namespace kr::import
