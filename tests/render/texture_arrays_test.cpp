#include "render/textures/texture_arrays.h"

#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "render/draw_lists.h"
#include "support/counting_image_source.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

namespace kr::render {
namespace {

namespace fs = std::filesystem;

TEST(TextureLayers, LevelsFollowThePowerOfTwoSizes) {
    struct Case {
        std::uint32_t size;
        std::uint32_t levels;
        std::size_t bytes;
    };
    // A power of two gets levels down to 1 × 1: size 8 has sides 8, 4, 2 and 1, so 85 texels or
    // 340 bytes. 600 is not a power of two and keeps its base level alone.
    const Case kCases[] = {
        {2, 2, 16 + 4},  // 2 × 2 and 1 × 1
        {1, 1, 4},
        {600, 1, 600u * 600 * 4},
        {8, 4, (64 + 16 + 4 + 1) * 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        const LayeredTexture t = texture_layers_with_mips(
            c.size, 1, LayerFormat::rgba8unorm,
            std::vector<std::uint8_t>(std::size_t{c.size} * c.size * 4, 128));
        EXPECT_EQ(t.mip_levels, c.levels);
        EXPECT_EQ(t.data.size(), c.bytes);
        // One layer gives no array view; the two layers in the next test do.
        EXPECT_FALSE(t.array_view());
    }
}

TEST(TextureLayers, EachLayerCarriesItsOwnChainInLayerOrder) {
    // Two 2 × 2 layers, black and white, sRGB: each is followed by its own
    // 1 × 1 level.
    std::vector<std::uint8_t> level0(16, 0);
    level0.insert(level0.end(), 16, 255);
    const LayeredTexture t = texture_layers_with_mips(2, 2, LayerFormat::rgba8unorm_srgb, level0);
    // Two layers of 16 + 4 bytes. Layer 0 has its base at 0 and its tail at 16, layer 1 its base
    // at 20 and its tail at 36. Packing level by level would put white bytes at 16 instead.
    ASSERT_EQ(t.data.size(), 40u);
    EXPECT_TRUE(t.array_view());
    EXPECT_EQ(std::vector<std::uint8_t>(t.data.begin() + 16, t.data.begin() + 20),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(t.data.begin() + 20, t.data.begin() + 36),
              std::vector<std::uint8_t>(16, 255));
    EXPECT_EQ(std::vector<std::uint8_t>(t.data.begin() + 36, t.data.end()),
              (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(TextureLayers, StandInsForMissingTextures) {
    const LayeredTexture flat = flat_normal_layers();
    EXPECT_EQ(flat.size, 1u);
    EXPECT_EQ(flat.layer_count, 2u);
    EXPECT_EQ(flat.mip_levels, 1u);
    EXPECT_TRUE(flat.array_view());
    // One texel for each of the two layers. As a normal, 128, 128, 255 points straight out of the
    // surface.
    EXPECT_EQ(flat.data, (std::vector<std::uint8_t>{128, 128, 255, 255, 128, 128, 255, 255}));

    const LayeredTexture grey = neutral_grey_layer();
    EXPECT_EQ(grey.mip_levels, 2u);
    // 2 × 2 texels and then 1 × 1 make 5 texels, 20 bytes; alpha is 128 too, not opaque.
    EXPECT_EQ(grey.data, std::vector<std::uint8_t>(20, 128));
}

class TextureArrayTest : public test::TempDirTest {
protected:
    // Members are constructed in declaration order, so source_ has to stand before the caches that
    // take it.
    test::CountingImageSource source_;
    TextureCaches caches_{source_};
};

TEST_F(TextureArrayTest, TheDefaultTextureAloneMakesATwoLayerArray) {
    const std::vector<SharedPixels> handles = shape_array_handles(std::vector{default_texture()});
    ASSERT_EQ(handles.size(), 2u);
    // The single handle is repeated to fill the second layer. Comparing pointers shows that the
    // buffer is shared and not copied.
    EXPECT_EQ(handles[0].get(), default_texture().get());
    EXPECT_EQ(handles[1].get(), default_texture().get());
    // Two handles are already enough, so nothing is added.
    EXPECT_EQ(shape_array_handles(std::vector{default_texture(), flat_normal_map()}).size(), 2u);

    const LayeredTexture array =
        texture_array_layers(handles, LayerFormat::rgba8unorm_srgb, caches_);
    EXPECT_EQ(array.size, 512u);
    EXPECT_EQ(array.layer_count, 2u);
    // 512 is 2 to the 9th: nine halvings and the base make ten levels.
    EXPECT_EQ(array.mip_levels, 10u);
    EXPECT_TRUE(array.array_view());
    const std::size_t chain = mip_chain_bytes(512, 10);
    ASSERT_EQ(array.data.size(), 2 * chain);
    // Layer-major: layer 0's base and tail, then layer 1's; one tail cached
    // for the one buffer.
    const SharedPixels tail = mip_tail_get(default_texture(), true, caches_);
    EXPECT_TRUE(
        std::equal(default_texture()->begin(), default_texture()->end(), array.data.begin()));
    EXPECT_TRUE(std::equal(tail->begin(), tail->end(), array.data.begin() + kLayerBytes));
    EXPECT_TRUE(
        std::equal(array.data.begin(), array.data.begin() + chain, array.data.begin() + chain));
    // 349524 bytes, counted once although two layers use them. A tail per layer, or a linear one
    // beside the sRGB one, would raise the figure.
    EXPECT_EQ(texture_cache_stats(caches_).mips, chain - kLayerBytes);
}

TEST_F(TextureArrayTest, NormalMapLayersUseTheFlatMapWhereThereIsNone) {
    const fs::path with = dir_ / "bumpy.png";
    const fs::path without = dir_ / "x.png";
    ASSERT_TRUE(test::write_png(with, test::filled_picture(4, 4, 9, 9, 9)));
    ASSERT_TRUE(test::write_png(dir_ / "bumpy.normal.png", test::filled_picture(4, 4, 1, 2, 3)));
    ASSERT_TRUE(test::write_png(without, test::filled_picture(4, 4, 9, 9, 9)));

    // The layers follow the order of this list: no path, a picture with a companion, a picture
    // without one.
    const std::vector<std::optional<fs::path>> paths = {std::nullopt, with, without};
    const std::vector<SharedPixels> layers = normal_map_layers(paths, caches_);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].get(), flat_normal_map().get());
    EXPECT_EQ(std::vector<std::uint8_t>(layers[1]->begin(), layers[1]->begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(layers[2].get(), flat_normal_map().get());

    // Layer 0 alone still gives two layers.
    const std::vector<std::optional<fs::path>> only_default = {std::nullopt};
    EXPECT_EQ(normal_map_layers(only_default, caches_).size(), 2u);
    // An empty list is filled up to two layers as well.
    EXPECT_EQ(normal_map_layers({}, caches_).size(), 2u);
}

TEST(DrawLists, LevelCountsStopAtTheFirstNegativeSizeAndTheSmallestVisibleLevel) {
    struct Case {
        std::vector<float> sizes;
        std::int32_t smallest_visible;
        std::uint32_t levels;
    };
    // The count is the smaller of the sizes before the first negative one and smallest_visible +
    // 1, but at least 1. With 64, 32, -1, 8 and 5 that is min(2, 6) = 2; the 8 after the negative
    // size is not counted.
    const Case kCases[] = {
        {{64, 32, 8}, 5, 3},  {{64, 32, -1, 8}, 5, 2}, {{64, 32, 8}, 0, 1},
        {{64, 32, 8}, 1, 2},  {{-1, 32}, 5, 1},        {{}, 3, 1},
        {{64, 32, 8}, -4, 1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(shape_level_count(c.sizes, c.smallest_visible), c.levels)
            << c.sizes.size() << " sizes, smallest visible " << c.smallest_visible;
    }
}

TEST(DrawLists, DrawsOutOfRangeStayOutOfTheLists) {
    const std::vector<std::uint32_t> level_counts = {2, 1};
    // Each pair is a shape and a level, and the lists hold positions in this array. Shape 0 at
    // level 0 is drawn at positions 0 and 3. Position 4 asks shape 1 for a second level it lacks,
    // and position 5 asks for a third shape, so neither number appears below.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> draws = {
        {0, 0}, {0, 1}, {1, 0}, {0, 0}, {1, 1}, {2, 0}, {0, 1}};
    const DrawLists lists = build_draw_lists(level_counts, draws);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::vector<std::uint32_t>>{{0, 3}, {1, 6}}));
    EXPECT_EQ(lists[1], (std::vector<std::vector<std::uint32_t>>{{2}}));
}

}  // namespace
}  // namespace kr::render
