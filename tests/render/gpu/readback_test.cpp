/*
 * Fills small textures with known colours and checks the bytes that read_texture_pixels returns
 * for them: tightly packed rows, top row first, channels in RGBA order. Textures are filled in two
 * ways that treat colour differently. A render pass clear names channels and goes through the
 * format's conversion, while a queue write stores raw bytes in the format's own order. Comparing
 * both against the same reader separates channel swapping from sRGB encoding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/device_setup.h"
#include "support/headless_gpu.h"

namespace kr::render {
namespace {

using gpu::TextureFormat;

// Clears by way of a render pass without draws, so the texture must be usable as a render
// attachment. The work is submitted but not waited for here; a later read on the same queue comes
// after it.
void clear_texture(const test::HeadlessGpu& g, const gpu::Texture& texture, gpu::Color color) {
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    gpu::RenderPassColorAttachment attachment;
    attachment.view = texture.create_view();
    attachment.load = gpu::LoadOp::clear;
    attachment.clear_value = color;
    { gpu::RenderPass pass = encoder.begin_render_pass({"clear", {attachment}, std::nullopt}); }
    g.queue.submit(encoder.finish());
}

TEST(ReadTexturePixels, ClearedCaptureReadsBackWholeAtEveryWidth) {
    KR_HEADLESS_GPU(g);
    // 100 pads rows to 512 bytes in the buffer, 64 needs no padding, 1 is a
    // lone pixel in a 256-byte row.
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case kCases[] = {{100, 3}, {64, 2}, {1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        gpu::Texture texture = create_capture_texture(g.device, "capture", c.width, c.height,
                                                      TextureFormat::rgba8unorm);
        // Each value is n / 255, which an 8-bit normalized channel stores as exactly n, so the
        // checks below need no tolerance.
        clear_texture(g, texture, {10 / 255.0, 20 / 255.0, 30 / 255.0, 1.0});
        std::vector<std::uint8_t> pixels = read_texture_pixels(g.device, g.queue, texture, c.width,
                                                               c.height, TextureFormat::rgba8unorm);
        // The row padding must be gone from the result: 100 x 3 gives 100 * 4 * 3 = 1200 bytes,
        // where padded rows would give 512 * 3 = 1536.
        ASSERT_EQ(pixels.size(), std::size_t{c.width} * 4 * c.height);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // ASSERT ends the test at the first wrong byte instead of reporting a failure for
            // every pixel after it.
            ASSERT_EQ(pixels[i], 10) << i;
            ASSERT_EQ(pixels[i + 1], 20) << i;
            ASSERT_EQ(pixels[i + 2], 30) << i;
            ASSERT_EQ(pixels[i + 3], 255) << i;
        }
    }
}

// A texture whose rows hold their own index in red, written through the
// queue in the format's own byte order.
gpu::Texture numbered_rows(const test::HeadlessGpu& g, TextureFormat format, std::uint32_t width,
                           std::uint32_t height, std::uint8_t g_byte, std::uint8_t b_byte) {
    // The index is the first byte stored in each pixel, which is red in an RGBA format and blue in
    // a BGRA one. It is cast to one byte, so rows are told apart only up to a height of 256.
    gpu::TextureDescriptor d;
    d.label = "rows";
    d.size = {width, height, 1};
    d.format = format;
    d.usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST |
              gpu::TextureUsage::RENDER_ATTACHMENT;
    gpu::Texture texture = g.device.create_texture(d);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(y), g_byte, b_byte, 255});
        }
    }
    // The source rows are packed without padding, so the row pitch is width * 4, for example 400
    // bytes at width 100.
    g.queue.write_texture({texture, 0, {}}, bytes, {0, width * 4, height}, {width, height, 1});
    return texture;
}

TEST(ReadTexturePixels, TopRowComesFirst) {
    KR_HEADLESS_GPU(g);
    gpu::Texture texture = numbered_rows(g, TextureFormat::rgba8unorm, 100, 3, 7, 9);
    std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, texture, 100, 3, TextureFormat::rgba8unorm);
    ASSERT_EQ(pixels.size(), 1200u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        // A row is 100 * 4 = 400 bytes, so y * 400 is the red of its first pixel and y * 400 + 399
        // the alpha of its last. An upside-down read would give 2, 1, 0 here instead of 0, 1, 2.
        EXPECT_EQ(pixels[y * 400], y);
        EXPECT_EQ(pixels[y * 400 + 399], 255);
    }
}

TEST(ReadTexturePixels, BgraComesBackAsRgbaAndRgbaAsStored) {
    KR_HEADLESS_GPU(g);
    // Stored (B, G, R, A) = (10, 20, 30, 255) reads as (30, 20, 10, 255).
    gpu::Texture bgra = numbered_rows(g, TextureFormat::bgra8unorm_srgb, 3, 1, 20, 30);
    std::vector<std::uint8_t> stored = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255};
    // Replaces the row that numbered_rows wrote; only its texture is used here. One row is 3 * 4 =
    // 12 bytes.
    g.queue.write_texture({bgra, 0, {}}, stored, {0, 12, 1}, {3, 1, 1});
    std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, bgra, 3, 1, TextureFormat::bgra8unorm_srgb);
    EXPECT_EQ(pixels,
              (std::vector<std::uint8_t>{30, 20, 10, 255, 30, 20, 10, 255, 30, 20, 10, 255}));

    gpu::Texture rgba = numbered_rows(g, TextureFormat::rgba8unorm_srgb, 1, 1, 20, 30);
    // The single row has index 0, hence red 0. The 20 and 30 return unchanged, so reading an sRGB
    // format reorders bytes at most and does not decode them to linear.
    EXPECT_EQ(read_texture_pixels(g.device, g.queue, rgba, 1, 1, TextureFormat::rgba8unorm_srgb),
              (std::vector<std::uint8_t>{0, 20, 30, 255}));
}

TEST(ReadTexturePixels, BgraClearSamplesInItsOwnChannels) {
    KR_HEADLESS_GPU(g);
    // A clear to pure red lands in the red channel whatever the byte order.
    gpu::Texture texture =
        create_capture_texture(g.device, "screenshot", 2, 2, TextureFormat::bgra8unorm);
    clear_texture(g, texture, {1.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(read_texture_pixels(g.device, g.queue, texture, 2, 2, TextureFormat::bgra8unorm),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0,
                                         255}));
}

TEST(ReadTexturePixels, SrgbTargetEncodesTheLinearClearColour) {
    KR_HEADLESS_GPU(g);
    // Linear 0.5 is sRGB 0.7354, byte 188; alpha stays linear.
    gpu::Texture texture =
        create_capture_texture(g.device, "mission picture", 1, 1, TextureFormat::rgba8unorm_srgb);
    clear_texture(g, texture, {0.5, 0.0, 1.0, 0.5});
    std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, texture, 1, 1, TextureFormat::rgba8unorm_srgb);
    ASSERT_EQ(pixels.size(), 4u);
    // 0.7354 * 255 is about 187.5, on the edge between two bytes, so either neighbour is accepted.
    // Alpha has the same tolerance because 0.5 * 255 = 127.5.
    EXPECT_NEAR(pixels[0], 188, 1);
    // 0 and 1 are fixed points of the sRGB curve, so green and blue are compared exactly.
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 255);
    EXPECT_NEAR(pixels[3], 128, 1);
}

}  // namespace
}  // namespace kr::render
