#include "import/recolour.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

using assets::Picture;
using assets::PixelLayout;
using assets::RgbaImage;

using Rgba = std::array<std::uint8_t, 4>;

Picture rgba_picture(std::uint32_t width, std::uint32_t height, Rgba fill) {
    std::vector<std::uint8_t> samples;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        samples.insert(samples.end(), fill.begin(), fill.end());
    }
    return Picture{width, height, PixelLayout::rgba, std::move(samples)};
}

void set_pixel(Picture& picture, std::uint32_t x, std::uint32_t y, Rgba value) {
    auto& samples = std::get<std::vector<std::uint8_t>>(picture.samples);
    for (std::size_t c = 0; c < 4; ++c) {
        samples[(std::size_t{y} * picture.width + x) * 4 + c] = value[c];
    }
}

Rgba pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(Recolour, PixelsTakeTheHueTheSaturationFloorAndTheValueFactor) {
    struct Case {
        const char* what;
        Rgba in;
        RecolourParams params;
        Rgba out;
    };
    const RecolourParams mortar{22.0f, 0.75f, 0.9f, 0, 0};
    const Case kCases[] = {
        // V = 1, S = 0.85, C = 0.85, F = 0.4333, X = 0.3683, m = 0.15.
        {"white, reticle colours",
         {255, 255, 255, 200},
         {26.0f, 0.85f, 1.0f, 0, 0},
         {255, 132, 38, 200}},
        // V = 0.4518, S = 0.75, C = 0.3388, X = 0.1242, m = 0.1129.
        {"grey takes the floor", {128, 128, 128, 255}, mortar, {115, 60, 29, 255}},
        // s = 0.8 is above the floor and is kept.
        {"saturated keeps its saturation", {200, 40, 40, 7}, mortar, {180, 89, 36, 7}},
        {"hue -338 is 22", {200, 40, 40, 7}, {-338.0f, 0.75f, 0.9f, 0, 0}, {180, 89, 36, 7}},
        {"hue 382 is 22", {200, 40, 40, 7}, {382.0f, 0.75f, 0.9f, 0, 0}, {180, 89, 36, 7}},
        {"black stays black", {0, 0, 0, 90}, mortar, {0, 0, 0, 90}},
        {"value capped at 1", {255, 255, 255, 1}, {0.0f, 1.0f, 3.0f, 0, 0}, {255, 0, 0, 1}},
        // Stage 2 needs both: either at 0 leaves the alpha as it was.
        {"thicken without a width",
         {128, 128, 128, 33},
         {22.0f, 0.75f, 0.9f, 7, 0},
         {115, 60, 29, 33}},
        {"a width without thicken",
         {128, 128, 128, 33},
         {22.0f, 0.75f, 0.9f, 0, 128},
         {115, 60, 29, 33}},
        // Each sector puts C, X and 0 in its own order.
        {"sector 0", {255, 255, 255, 255}, {0.0f, 1.0f, 1.0f, 0, 0}, {255, 0, 0, 255}},
        {"sector 1", {255, 255, 255, 255}, {60.0f, 1.0f, 1.0f, 0, 0}, {255, 255, 0, 255}},
        {"sector 2", {255, 255, 255, 255}, {120.0f, 1.0f, 1.0f, 0, 0}, {0, 255, 0, 255}},
        {"sector 3", {255, 255, 255, 255}, {180.0f, 1.0f, 1.0f, 0, 0}, {0, 255, 255, 255}},
        {"sector 4", {255, 255, 255, 255}, {240.0f, 1.0f, 1.0f, 0, 0}, {0, 0, 255, 255}},
        {"sector 5", {255, 255, 255, 255}, {300.0f, 1.0f, 1.0f, 0, 0}, {255, 0, 255, 255}},
        {"sector 1, X in red", {255, 255, 255, 255}, {90.0f, 1.0f, 1.0f, 0, 0}, {128, 255, 0, 255}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const RgbaImage out = recolour_image(rgba_picture(3, 2, c.in), c.params);
        ASSERT_EQ(out.width, 3u);
        ASSERT_EQ(out.height, 2u);
        for (std::uint32_t y = 0; y < 2; ++y) {
            for (std::uint32_t x = 0; x < 3; ++x) {
                EXPECT_EQ(pixel_at(out, x, y), c.out);
            }
        }
    }
}

TEST(Recolour, ReadsAnyLayoutAsRgba) {
    // Grey without alpha: (128, 128, 128) opaque.
    const Picture grey{2, 1, PixelLayout::grey, std::vector<std::uint16_t>{128 * 257, 0}};
    const RgbaImage out = recolour_image(grey, {22.0f, 0.75f, 0.9f, 0, 0});
    EXPECT_EQ(pixel_at(out, 0, 0), (Rgba{115, 60, 29, 255}));
    EXPECT_EQ(pixel_at(out, 1, 0), (Rgba{0, 0, 0, 255}));
}

TEST(Recolour, OneOpaquePixelThickenedBy3FillsItsSquareWithItsColour) {
    Picture picture = rgba_picture(5, 4, {10, 200, 30, 0});
    set_pixel(picture, 4, 1, {200, 40, 40, 255});
    const RgbaImage out = recolour_image(picture, {22.0f, 0.75f, 0.9f, 3, 1});
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const std::uint8_t alpha = x >= 3 && y <= 2 ? 255 : 0;
            EXPECT_EQ(pixel_at(out, x, y), (Rgba{180, 89, 36, alpha}));
        }
    }
}

TEST(Recolour, AWhollyTransparentPictureFlattensToTransparentBlack) {
    const RgbaImage out =
        recolour_image(rgba_picture(4, 4, {200, 40, 40, 0}), {22.0f, 0.75f, 0.9f, 7, 128});
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(pixel_at(out, i % 4, i / 4), (Rgba{0, 0, 0, 0}));
    }
}

// One opaque column (x = 10) of a 64 × 32 picture.
Picture column_picture(std::uint32_t width, std::uint32_t height) {
    Picture picture = rgba_picture(width, height, {0, 0, 0, 0});
    for (std::uint32_t y = 0; y < height; ++y) {
        set_pixel(picture, 10, y, {255, 255, 255, 255});
    }
    return picture;
}

std::vector<std::uint8_t> alpha_row(const RgbaImage& image, std::uint32_t y) {
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < image.width; ++x) {
        row.push_back(pixel_at(image, x, y)[3]);
    }
    return row;
}

TEST(Recolour, ANarrowMaskIsThickenedAtTheWorkingWidth) {
    // Worked at 128 × 64: the column becomes 64, 191, 191, 64 at x = 19..22;
    // the 7 × 7 square spreads 191 over 17..24 and 64 to 16 and 25; back at
    // 64 wide each pixel weighs x = 2i − 1..2i + 2 by 1/8, 3/8, 3/8, 1/8.
    std::vector<std::uint8_t> worked(64, 0);
    const std::uint8_t kWorked[] = {8, 120, 191, 191, 191, 120, 8};
    std::copy(std::begin(kWorked), std::end(kWorked), worked.begin() + 7);
    const RgbaImage out = recolour_image(column_picture(64, 32), {26.0f, 0.85f, 1.0f, 7, 128});
    ASSERT_EQ(out.width, 64u);
    ASSERT_EQ(out.height, 32u);
    for (std::uint32_t y = 0; y < 32; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(alpha_row(out, y), worked);
    }
    EXPECT_EQ(pixel_at(out, 40, 3), (Rgba{255, 132, 38, 0}));

    // At its own width (at_width 64, and a wide picture whatever at_width):
    // the square alone, 255 over x = 7..13.
    std::vector<std::uint8_t> square(64, 0);
    std::fill(square.begin() + 7, square.begin() + 14, 255);
    EXPECT_EQ(alpha_row(recolour_image(column_picture(64, 32), {26.0f, 0.85f, 1.0f, 7, 64}), 5),
              square);
    square.resize(200, 0);
    EXPECT_EQ(alpha_row(recolour_image(column_picture(200, 100), {26.0f, 0.85f, 1.0f, 6, 128}), 50),
              square);
}

}  // namespace
}  // namespace kr::import
