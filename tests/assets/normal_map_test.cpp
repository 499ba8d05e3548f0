/*
 * Checks the maker that turns a picture into a 512 by 512 tiling normal map. A slow reference
 * version, written with plain loops, repeats the steps: heights from grey values, double blurs at
 * three radii, summed slopes, then a unit normal packed into bytes. Some tests compare the real
 * maker and its blur with this reference for exact equality; others check sizes, flat input and
 * the direction of the tilt. Both versions share resample_to_rgb8, so the comparison does not test
 * the resampling itself.
 */
#include "assets/normal_map.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/terrain_gen.h"

namespace kr::assets {
namespace {

// Side of the finished map, which the reference must share with the maker. It is also the period
// at which coordinates wrap.
constexpr int kN = 512;

Picture grey8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> samples) {
    return Picture{width, height, PixelLayout::grey, std::move(samples)};
}

Picture flat_grey(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
    // The width is widened before multiplying, so the product is not formed in 32 bits.
    return grey8(width, height, std::vector<std::uint8_t>(std::size_t{width} * height, value));
}

struct Rgb {
    std::uint8_t r, g, b;
};
// Rows are stored one after another with three bytes a pixel: x 255, y 2 in a map 512 wide starts
// at (2 * 512 + 255) * 3 = 3837.
Rgb pixel(const RgbImage& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// The remainder of a negative number is negative in C++, so -1 gives -1, then 511 after adding kN.
// The second remainder brings indices that were already in range back down, such as 5 + 512 to 5.
int wrap(int i) {
    return ((i % kN) + kN) % kN;
}

// The blur written plainly, with an index remainder at every step: the
// optimised one must match it to the bit.
std::vector<float> plain_blur(const std::vector<float>& v, int r) {
    const float d = static_cast<float>(2 * r + 1);
    std::vector<float> h(v.size());
    std::vector<float> out(v.size());
    for (int y = 0; y < kN; ++y) {
        for (int x = 0; x < kN; ++x) {
            float s = 0.0f;
            // Adds from the lowest index up and divides once at the end. Float sums depend on
            // their order, so another order could break the exact match.
            for (int k = x - r; k <= x + r; ++k) {
                s += v[y * kN + wrap(k)];
            }
            h[y * kN + x] = s / d;
        }
    }
    for (int y = 0; y < kN; ++y) {
        for (int x = 0; x < kN; ++x) {
            float s = 0.0f;
            for (int k = y - r; k <= y + r; ++k) {
                s += h[wrap(k) * kN + x];
            }
            out[y * kN + x] = s / d;
        }
    }
    return out;
}

// Maps -1..1 to 0..255. Zero gives 127.5, which std::round takes away from zero to 128, the middle
// value the tests compare with.
std::uint8_t plain_channel(float v) {
    float c = std::round((v * 0.5f + 0.5f) * 255.0f);
    return static_cast<std::uint8_t>(c < 0.0f ? 0.0f : (c > 255.0f ? 255.0f : c));
}

// The whole maker after the resampling, one formula at a time.
std::vector<std::uint8_t> plain_normal_map(const Picture& picture) {
    const RgbImage rgb = resample_to_rgb8(picture, kN, kN);
    std::vector<float> heights(kN * kN);
    for (int i = 0; i < kN * kN; ++i) {
        const float r = rgb.pixels[i * 3];
        const float g = rgb.pixels[i * 3 + 1];
        const float b = rgb.pixels[i * 3 + 2];
        heights[i] = ((0.299f * r + 0.587f * g) + 0.114f * b) / 255.0f;
    }
    std::vector<float> gx(kN * kN, 0.0f);
    std::vector<float> gy(kN * kN, 0.0f);
    // Radius and weight of each pass. Every pass blurs the original heights twice, not the result
    // of the pass before, and adds its weighted slope to the same sums.
    const struct {
        int r;
        float w;
    } passes[] = {{1, 1.0f}, {2, 1.2f}, {5, 1.5f}};
    for (const auto& pass : passes) {
        const auto b = plain_blur(plain_blur(heights, pass.r), pass.r);
        auto at = [&](int y, int x) { return b[wrap(y) * kN + wrap(x)]; };
        for (int y = 0; y < kN; ++y) {
            for (int x = 0; x < kN; ++x) {
                // Difference of the right and left columns, with the middle row counted twice. On
                // a ramp that rises by 1 per pixel this gives 4 * 2 = 8, and the factor 0.125
                // brings it back to a slope of 1.
                const float sx = ((2 * at(y, x + 1) + at(y - 1, x + 1)) + at(y + 1, x + 1)) -
                                 ((2 * at(y, x - 1) + at(y - 1, x - 1)) + at(y + 1, x - 1));
                const float sy = ((2 * at(y + 1, x) + at(y + 1, x - 1)) + at(y + 1, x + 1)) -
                                 ((2 * at(y - 1, x) + at(y - 1, x - 1)) + at(y - 1, x + 1));
                gx[y * kN + x] += sx * 0.125f * pass.w;
                gy[y * kN + x] += sy * 0.125f * pass.w;
            }
        }
    }
    std::vector<std::uint8_t> out;
    for (int i = 0; i < kN * kN; ++i) {
        // A height rising to the right gives a negative x and so red below 128; one rising
        // downwards gives green above 128. The z part is 1 before scaling, so the length is at
        // least 1 and the division can't fail.
        const float nx = -20.0f * gx[i];
        const float ny = 20.0f * gy[i];
        const float l = std::sqrt((nx * nx + ny * ny) + 1.0f);
        out.push_back(plain_channel(nx / l));
        out.push_back(plain_channel(ny / l));
        out.push_back(plain_channel(1.0f / l));
    }
    return out;
}

TEST(NormalMap, RefusesPicturesBelow17PixelsAndAcceptsFrom17) {
    struct Case {
        std::uint32_t width, height;
        bool made;
    };
    // Both sides must reach 17, so a long picture with one side of 16 is refused. An accepted one
    // gives 512 * 512 * 3 = 786432 bytes whatever its own size.
    const Case kCases[] = {
        {16, 16, false}, {1000, 16, false}, {16, 1000, false}, {1, 1, false},
        {17, 17, true},  {17, 1000, true},  {1024, 17, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const auto map = make_normal_map(flat_grey(c.width, c.height, 99));
        ASSERT_EQ(map.has_value(), c.made);
        if (map) {
            EXPECT_EQ(map->width, 512u);
            EXPECT_EQ(map->height, 512u);
            EXPECT_EQ(map->pixels.size(), 786432u);
        }
    }
}

TEST(NormalMap, FlatPictureFacesStraightUpEverywhere) {
    struct Case {
        const char* what;
        Picture picture;
    };
    const Case kCases[] = {
        {"black grey 8-bit", flat_grey(64, 64, 0)},
        {"white grey 8-bit", flat_grey(20, 700, 255)},
        {"colour 16-bit",
         Picture{30, 30, PixelLayout::rgb, std::vector<std::uint16_t>(30 * 30 * 3, 40000)}},
        {"colour and alpha float",
         Picture{600, 33, PixelLayout::rgba, std::vector<float>(600 * 33 * 4, 0.3f)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto map = make_normal_map(c.picture);
        ASSERT_TRUE(map.has_value());
        // With no slope the normal is (0, 0, 1), stored as 128, 128, 255 whatever the grey or
        // colour was. ASSERT stops at the first wrong pixel instead of reporting up to 262144 of
        // them.
        for (std::size_t i = 0; i < map->pixels.size(); i += 3) {
            ASSERT_EQ(map->pixels[i], 128) << i;
            ASSERT_EQ(map->pixels[i + 1], 128) << i;
            ASSERT_EQ(map->pixels[i + 2], 255) << i;
        }
    }
}

TEST(NormalMap, LeftDarkRightBrightTiltsRedAtBothEdges) {
    // The vector starts out as zeros, so the left half stays black. Scaling 64 to 512 is a factor
    // of 8, which puts the edge at column 32 between map columns 255 and 256.
    std::vector<std::uint8_t> samples(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 32; x < 64; ++x) {
            samples[y * 64 + x] = 255;
        }
    }
    const auto map = make_normal_map(grey8(64, 64, samples));
    ASSERT_TRUE(map.has_value());
    for (int y : {0, 100, 300, 511}) {
        SCOPED_TRACE(y);
        // Rising to the right: the normal leans left, red below the middle.
        EXPECT_LT(pixel(*map, 255, y).r, 128);
        EXPECT_LT(pixel(*map, 256, y).r, 128);
        // The wrap from the white right border back to the black left one
        // falls to the right: red above the middle.
        EXPECT_GT(pixel(*map, 0, y).r, 128);
        EXPECT_GT(pixel(*map, 511, y).r, 128);
        // Nothing changes from row to row.
        EXPECT_EQ(pixel(*map, 255, y).g, 128);
        EXPECT_EQ(pixel(*map, 100, y).r, 128);
    }
}

TEST(NormalMap, BrighteningDownwardsTiltsGreenUpExceptWhereTheTileWraps) {
    std::vector<std::uint8_t> samples(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            samples[y * 64 + x] = static_cast<std::uint8_t>(y * 4);
        }
    }
    const auto map = make_normal_map(grey8(64, 64, samples));
    ASSERT_TRUE(map.has_value());
    for (int x : {0, 200, 511}) {
        SCOPED_TRACE(x);
        // Stays 20 rows away from both ends. Two blurs of radius 5 and the slope step reach 11
        // rows, and nearer the border the drop from 252 back to 0 would mix in.
        for (int y = 20; y < 492; y += 50) {
            EXPECT_GT(pixel(*map, x, y).g, 128) << y;
            EXPECT_EQ(pixel(*map, x, y).r, 128) << y;
        }
        EXPECT_LT(pixel(*map, x, 0).g, 128);
        EXPECT_LT(pixel(*map, x, 511).g, 128);
    }
}

TEST(NormalMap, MatchesTheStepsComputedOneByOneToTheBit) {
    // A fixed seed gives the same noise on each run. Sides of 40 and 70 differ, so swapped width
    // and height would show.
    test::SplitMix64 rng(11);
    std::vector<std::uint8_t> samples(40 * 70 * 3);
    for (auto& s : samples) {
        s = rng.byte();
    }
    const Picture picture{40, 70, PixelLayout::rgb, samples};
    const auto map = make_normal_map(picture);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->pixels, plain_normal_map(picture));
}

TEST(BoxBlurWrapped, MatchesThePlainSumsAndWrapsOnAllSides) {
    test::SplitMix64 rng(5);
    std::vector<float> values(kN * kN);
    for (auto& v : values) {
        v = static_cast<float>(rng.next() % 1000) / 999.0f;
    }
    // Radius 0 averages one cell and must give back the input.
    for (int r : {0, 1, 2, 5}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(box_blur_wrapped(values, r), plain_blur(values, r));
    }

    // One lit corner cell spreads into the three other corners.
    std::vector<float> impulse(kN * kN, 0.0f);
    // With radius 1 the value 9 is divided by 3 along the row and by 3 along the column, which
    // leaves 1 in each of the nine cells around the corner, wrapped ones included.
    impulse[0] = 9.0f;
    const auto b = box_blur_wrapped(impulse, 1);
    for (int y : {511, 0, 1}) {
        for (int x : {511, 0, 1}) {
            EXPECT_EQ(b[y * kN + x], 1.0f) << x << "," << y;
        }
    }
    // Column 2 and row 510 are the first ones beyond the blur's reach, so they must stay at zero.
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(b[510 * kN], 0.0f);
}

}  // namespace
}  // namespace kr::assets
