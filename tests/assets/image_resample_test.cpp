/*
 * Checks the picture resampler against answers worked out by hand or taken from a second call.
 * Small builders make a Picture from 8-bit, 16-bit or float samples, resample_to_rgb8 or
 * resample_to_rgba8 turns it into packed 8-bit pixels, and the tests read those at three or four
 * bytes a pixel. Several inputs, such as flat colours and a straight ramp, are chosen so that the
 * right answer does not depend on the kernel's exact weights.
 */
#include "assets/image_resample.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/panic.h"
#include "support/terrain_gen.h"

namespace kr::assets {
namespace {

// Does not compare the sample count with width * height * 3; the panic test at the end relies on
// that to hand over a picture one sample short.
Picture rgb8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> samples) {
    return Picture{width, height, PixelLayout::rgb, std::move(samples)};
}

// A picture of the given size whose every pixel is the same samples.
template <typename Sample>
Picture uniform(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                std::vector<Sample> pixel) {
    // Callers name Sample explicitly, because a braced pixel such as {12, 200, 255} gives the
    // compiler nothing to deduce it from.
    std::vector<Sample> samples;
    samples.reserve(std::size_t{width} * height * pixel.size());
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    }
    return Picture{width, height, layout, std::move(samples)};
}

// Grey picture of one row repeated on every row.
Picture rows_of(const std::vector<std::uint8_t>& row, std::uint32_t height) {
    std::vector<std::uint8_t> samples;
    for (std::uint32_t y = 0; y < height; ++y) {
        samples.insert(samples.end(), row.begin(), row.end());
    }
    // The width is the length of the row. With identical rows, vertical filtering has nothing to
    // change, so a test sees horizontal filtering alone.
    return Picture{static_cast<std::uint32_t>(row.size()), height, PixelLayout::grey,
                   std::move(samples)};
}

// For a grey source red stands for all three channels. In a picture 30 wide, pixel (2, 1) starts
// at (30 + 2) * 3 = 96.
std::uint8_t red_at(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
    return image.pixels[(std::size_t{y} * image.width + x) * 3];
}

TEST(ImageResample, SameSizeGivesThePictureBack) {
    test::SplitMix64 rng(3);
    std::vector<std::uint8_t> samples(37 * 23 * 3);
    for (auto& s : samples) {
        s = rng.byte();
    }
    const Picture picture = rgb8(37, 23, samples);
    const RgbImage out = resample_to_rgb8(picture, 37, 23);
    EXPECT_EQ(out.pixels, samples);
}

TEST(ImageResample, FlatPictureStaysFlatAtEverySize) {
    struct Case {
        std::uint32_t from_w, from_h, to_w, to_h;
    };
    // A single source pixel makes the kernel reach past the border on all sides, and 700x300 to
    // 7x1000 shrinks across while it grows down. To give the flat colour back, the weights for an
    // output pixel must add up to one, at the borders too.
    const Case kCases[] = {
        {1, 1, 512, 512},       {3, 5, 512, 512},    {17, 17, 512, 512},   {1000, 16, 512, 512},
        {1024, 1024, 512, 512}, {700, 300, 7, 1000}, {512, 512, 512, 512},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.from_w << "x" << c.from_h << " to " << c.to_w << "x" << c.to_h);
        const Picture picture =
            uniform<std::uint8_t>(c.from_w, c.from_h, PixelLayout::rgb, {12, 200, 255});
        const RgbImage out = resample_to_rgb8(picture, c.to_w, c.to_h);
        ASSERT_EQ(out.width, c.to_w);
        ASSERT_EQ(out.height, c.to_h);
        ASSERT_EQ(out.pixels.size(), std::size_t{c.to_w} * c.to_h * 3);
        for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
            ASSERT_EQ(out.pixels[i], 12) << i;
            ASSERT_EQ(out.pixels[i + 1], 200) << i;
            ASSERT_EQ(out.pixels[i + 2], 255) << i;
        }
    }
}

TEST(ImageResample, ConvertsEveryLayoutAndSampleTypeToRgb8) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Picture picture;
        std::uint8_t r, g, b;
    };
    // A 16-bit sample is divided by 257 (65535 / 255): 128 * 257 gives 128, and 32768 gives
    // 127.502, which rounds to 128. A float is multiplied by 255, so 0.5 gives 127.5 and rounds to
    // 128. Alpha 0 must not darken the colour: {90, 0} stays 90.
    const Case kCases[] = {
        {"grey 8-bit", uniform<std::uint8_t>(4, 4, PixelLayout::grey, {77}), 77, 77, 77},
        {"grey and alpha: alpha dropped",
         uniform<std::uint8_t>(4, 4, PixelLayout::grey_alpha, {90, 0}), 90, 90, 90},
        {"rgba: alpha dropped", uniform<std::uint8_t>(4, 4, PixelLayout::rgba, {1, 2, 3, 0}), 1, 2,
         3},
        {"16-bit full and empty",
         uniform<std::uint16_t>(4, 4, PixelLayout::rgb, {65535, 0, 128 * 257}), 255, 0, 128},
        {"16-bit just above a half step", uniform<std::uint16_t>(4, 4, PixelLayout::grey, {32768}),
         128, 128, 128},
        {"16-bit rgba", uniform<std::uint16_t>(4, 4, PixelLayout::rgba, {257, 514, 771, 9}), 1, 2,
         3},
        {"float, half rounds away from zero",
         uniform<float>(4, 4, PixelLayout::rgb, {0.5f, 1.0f, 0.0f}), 128, 255, 0},
        {"float out of range is clamped",
         uniform<float>(4, 4, PixelLayout::rgb, {2.0f, -1.0f, inf}), 255, 0, 255},
        {"float not-a-number counts as 0",
         uniform<float>(4, 4, PixelLayout::grey_alpha, {nan, 1.0f}), 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Size 4 keeps the picture's size and 9 enlarges it, so the conversion is checked with and
        // without a change of scale.
        for (std::uint32_t size : {4u, 9u}) {
            const RgbImage out = resample_to_rgb8(c.picture, size, size);
            ASSERT_EQ(out.pixels.size(), std::size_t{size} * size * 3);
            for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
                ASSERT_EQ(out.pixels[i], c.r) << i;
                ASSERT_EQ(out.pixels[i + 1], c.g) << i;
                ASSERT_EQ(out.pixels[i + 2], c.b) << i;
            }
        }
    }
}

TEST(ImageResample, ShrinkingFiltersOutDetailTheSmallerPictureCannotHold) {
    // Columns 0, 0, 255 over and over: a third of a shrink samples exactly the
    // middle columns, all dark, unless the kernel is widened to span them all.
    std::vector<std::uint8_t> row;
    for (int i = 0; i < 90; ++i) {
        row.push_back(i % 3 == 2 ? 255 : 0);
    }
    const RgbImage out = resample_to_rgb8(rows_of(row, 3), 30, 1);
    // The mean of 0, 0 and 255 is 85. Three output pixels at each end are left out, since the
    // widened kernel reaches past the border there and sees a different share of bright columns.
    for (std::uint32_t x = 3; x < 27; ++x) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(red_at(out, x, 0), 85, 2);
    }
}

TEST(ImageResample, EnlargingFollowsARampAndClampsRingingAtASharpEdge) {
    std::vector<std::uint8_t> ramp;
    for (int i = 0; i < 128; ++i) {
        ramp.push_back(static_cast<std::uint8_t>(2 * i));
    }
    const RgbImage smooth = resample_to_rgb8(rows_of(ramp, 1), 256, 1);
    // Pixel 8 sits at source position 3.75, where the ramp is worth 7.5; the tolerance of 1 leaves
    // room for rounding. Eight pixels at each end are skipped because the ramp stops at the border
    // and the filtered curve may bend there.
    for (std::uint32_t x = 8; x < 248; ++x) {
        SCOPED_TRACE(x);
        // Output pixel x sits at source position (x + 0.5) / 2 − 0.5.
        EXPECT_NEAR(red_at(smooth, x, 0), 2 * ((x + 0.5) / 2 - 0.5), 1.0);
    }

    // A hard step rings above 255 and below 0 on either side of the edge;
    // clamping keeps those pixels at the extremes instead of wrapping round.
    std::vector<std::uint8_t> step(16, 0);
    std::fill(step.begin() + 8, step.end(), 255);
    // Each source column becomes four output pixels, so the edge falls between pixels 31 and 32,
    // and pixels 30 to 33 are left unchecked as the slope itself. An undershoot that wrapped round
    // would come out near 255 and fail the first bound.
    const RgbImage sharp = resample_to_rgb8(rows_of(step, 1), 64, 1);
    for (std::uint32_t x = 0; x < 30; ++x) {
        EXPECT_LT(red_at(sharp, x, 0), 16) << x;
    }
    for (std::uint32_t x = 34; x < 64; ++x) {
        EXPECT_GT(red_at(sharp, x, 0), 240) << x;
    }
    // The first lobe's undershoot and overshoot, either side of the edge.
    EXPECT_EQ(red_at(sharp, 28, 0), 0);
    EXPECT_EQ(red_at(sharp, 35, 0), 255);
}

TEST(ImageResample, RgbaKeepsTheColourOfRgbAndFiltersAlphaAlike) {
    test::SplitMix64 rng(11);
    std::vector<std::uint8_t> rgba(37 * 23 * 4);
    for (auto& s : rgba) {
        s = rng.byte();
    }
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> alpha_as_grey;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        alpha_as_grey.push_back(rgba[i + 3]);
    }
    const RgbaImage out = resample_to_rgba8(Picture{37, 23, PixelLayout::rgba, rgba}, 50, 11);
    const RgbImage colour = resample_to_rgb8(rgb8(37, 23, rgb), 50, 11);
    const RgbImage alpha =
        resample_to_rgb8(Picture{37, 23, PixelLayout::grey, alpha_as_grey}, 50, 11);
    ASSERT_EQ(out.pixels.size(), 50u * 11 * 4);
    // Equality with the plain RGB result means that alpha does not weight the colours, even where
    // it is 0.
    for (std::size_t p = 0; p < 50 * 11; ++p) {
        ASSERT_EQ(out.pixels[p * 4], colour.pixels[p * 3]) << p;
        ASSERT_EQ(out.pixels[p * 4 + 1], colour.pixels[p * 3 + 1]) << p;
        ASSERT_EQ(out.pixels[p * 4 + 2], colour.pixels[p * 3 + 2]) << p;
        ASSERT_EQ(out.pixels[p * 4 + 3], alpha.pixels[p * 3]) << p;
    }

    // Layouts without alpha are opaque; grey with alpha keeps its alpha.
    const RgbaImage opaque =
        resample_to_rgba8(uniform<std::uint8_t>(3, 3, PixelLayout::rgb, {1, 2, 3}), 5, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(opaque.pixels.begin(), opaque.pixels.begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 255}));
    const RgbaImage grey =
        resample_to_rgba8(uniform<std::uint8_t>(3, 3, PixelLayout::grey_alpha, {9, 70}), 2, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(grey.pixels.begin(), grey.pixels.begin() + 4),
              (std::vector<std::uint8_t>{9, 9, 9, 70}));
}

TEST(ImageResample, TriangleInterpolatesLinearlyWithoutOvershoot) {
    // Source centres at 0.5 and 1.5; output centres at 0.25, 0.75, 1.25 and
    // 1.75: weights (1, 0), (0.75, 0.25), (0.25, 0.75), (0, 1).
    const RgbaImage up = resample_to_rgba8(rows_of({0, 255}, 1), 4, 1, ResampleFilter::triangle);
    // 0.25 * 255 is 63.75 and rounds to 64; 0.75 * 255 is 191.25 and rounds to 191. The outer two
    // centres lie beyond the source centres and take the end pixel alone.
    const std::uint8_t expected[] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(up.pixels[x * 4], expected[x]) << x;
    }
    // The same size is the identity with this kernel too.
    const Picture picture = rgb8(3, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    const RgbaImage same = resample_to_rgba8(picture, 3, 1, ResampleFilter::triangle);
    EXPECT_EQ(same.pixels,
              (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));
}

TEST(ImageResample, PictureNotHoldingItsSamplesPanics) {
    // A 2x2 RGB picture needs 12 samples and gets 11. The empty picture below does hold its 0
    // samples, so it has to be refused for its size.
    EXPECT_THROW((void)resample_to_rgb8(rgb8(2, 2, std::vector<std::uint8_t>(11)), 4, 4),
                 platform::Panic);
    EXPECT_THROW((void)resample_to_rgb8(rgb8(0, 0, {}), 4, 4), platform::Panic);
}

}  // namespace
}  // namespace kr::assets
