/*
 * Checks how a surface picks its present mode, size and usages, first with plain values and then
 * on a device whose surface has no window. The device tests follow the order a frame needs: make a
 * context, make a surface from it, open a device, configure, then acquire an image, record,
 * submit, read back and present. One surface and one configuration run through the whole headless
 * test, so each step there depends on those before it. The final test adds a second context,
 * because drawing must go to the context that owns the device.
 */
#include "render/gpu/surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "render/device_setup.h"
#include "render/gpu_choice.h"
#include "support/headless_gpu.h"

namespace kr::render::gpu {
namespace {

using Modes = std::vector<PresentMode>;

TEST(ChoosePresentMode, VsyncIsFifoAndNoVsyncPrefersImmediateThenMailbox) {
    struct Case {
        const char* what;
        bool vsync;
        Modes supported;
        PresentMode chosen;
    };
    // In the rows where several modes are offered, the expected one is last in the list, so taking
    // the first entry would fail. An empty list still gives fifo, so a caller gets a usable mode
    // even when nothing is reported.
    const Case kCases[] = {
        {"vsync with everything offered",
         true,
         {PresentMode::mailbox, PresentMode::immediate, PresentMode::fifo},
         PresentMode::fifo},
        {"no vsync with everything offered",
         false,
         {PresentMode::fifo, PresentMode::mailbox, PresentMode::immediate},
         PresentMode::immediate},
        {"no vsync, fifo and mailbox",
         false,
         {PresentMode::fifo, PresentMode::mailbox},
         PresentMode::mailbox},
        {"no vsync, fifo only", false, {PresentMode::fifo}, PresentMode::fifo},
        {"no vsync, nothing listed", false, {}, PresentMode::fifo},
        {"vsync, nothing listed", true, {}, PresentMode::fifo},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose_present_mode(c.vsync, c.supported), c.chosen);
    }
}

TEST(SurfaceSize, EachSideIsAtLeastOne) {
    struct Case {
        std::uint32_t w, h, want_w, want_h;
    };
    // The sides are raised separately: 0 x 600 becomes 1 x 600 and leaves the height alone. The
    // odd 801 x 601 must come through unchanged, which rules out rounding.
    const Case kCases[] = {{0, 0, 1, 1}, {0, 600, 1, 600}, {800, 0, 800, 1}, {801, 601, 801, 601}};
    for (const Case& c : kCases) {
        SurfaceSize size = surface_size(c.w, c.h);
        EXPECT_EQ(size.width, c.want_w);
        EXPECT_EQ(size.height, c.want_h);
    }
}

TEST(GameSurfaceConfiguration, OneFrameAheadCopyUsagesAndThePresentMode) {
    SurfaceConfiguration base;
    base.width = 800;
    base.height = 600;
    SurfaceCapabilities caps;
    caps.present_modes = {PresentMode::fifo, PresentMode::immediate};
    caps.usages = TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC;
    SurfaceConfiguration game = game_surface_configuration(base, caps, false);
    EXPECT_EQ(game.present_mode, PresentMode::immediate);
    // The game replaces the latency; default_configuration gives 2 in the headless test below.
    EXPECT_EQ(game.desired_maximum_frame_latency, 1u);
    // Copy-destination is not supported here, so it is not asked for.
    EXPECT_EQ(game.usage, TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC);
    EXPECT_EQ(game.width, 800u);
    // With the same base and capabilities, the vsync flag alone moves the choice from immediate to
    // fifo.
    EXPECT_EQ(game_surface_configuration(base, caps, true).present_mode, PresentMode::fifo);
}

// A surface over a context with no window: everything but the swap, so what
// draws into a window is tested without a display.
TEST(HeadlessSurface, ConfiguresHandsOutAnImageToClearAndReadBackAndPresents) {
#ifdef _WIN32
    if (!test::headless_gl_available()) {
        GTEST_SKIP() << test::kNoHeadlessGl;
    }
#endif
    // Comes before any drawing here, since a process that has already drawn keeps the rasteriser
    // threads it started with.
    test::rasterise_on_the_calling_thread();
    auto context = create_headless_context();
    ASSERT_TRUE(context.ok()) << context.error();
    // The context is moved out of its result, so `context` must not be used again below.
    auto surface = create_surface(std::shared_ptr<GlContext>(std::move(*context)));
    ASSERT_TRUE(surface.ok()) << surface.error();
    auto gpu = create_gpu(&*surface, Instance{});
    ASSERT_TRUE(gpu.ok()) << gpu.error();

    SurfaceCapabilities caps = surface->capabilities(gpu->adapter);
    // Has to stop the test on failure: front() on an empty list is undefined.
    ASSERT_FALSE(caps.formats.empty());
    EXPECT_EQ(caps.formats.front(), TextureFormat::rgba8unorm_srgb);
    // Without a window there is no swap interval to set.
    EXPECT_EQ(caps.present_modes, Modes{PresentMode::fifo});

    // A minimised window's 0 × 0 is configured as 1 × 1.
    auto minimised = surface->default_configuration(gpu->adapter, 0, 0);
    ASSERT_TRUE(minimised.has_value());
    EXPECT_EQ(minimised->width, 1u);
    EXPECT_EQ(minimised->height, 1u);
    // The default asks for drawing only. The copy usages that read-back and the copy at the end
    // rely on are added by game_surface_configuration.
    EXPECT_EQ(minimised->usage, TextureUsage::RENDER_ATTACHMENT);
    EXPECT_EQ(minimised->desired_maximum_frame_latency, 2u);

    auto defaults = surface->default_configuration(gpu->adapter, 6, 4);
    ASSERT_TRUE(defaults.has_value());
    SurfaceConfiguration config = game_surface_configuration(*defaults, caps, true);
    // All three usages appear because this surface supports them; the plain-value test above drops
    // COPY_DST for want of support.
    EXPECT_EQ(config.usage,
              TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC | TextureUsage::COPY_DST);
    // Until configure has run there is no size or format to make an image from, so acquiring must
    // report an error. The same call succeeds in the loop below.
    EXPECT_FALSE(surface->get_current_texture().ok());
    surface->configure(gpu->device, config);

    const Device& device = gpu->device;
    const Queue& queue = gpu->queue;
    // Several rounds show that an image can be acquired again after the previous one was
    // presented, which a single frame would not.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        auto image = surface->get_current_texture();
        ASSERT_TRUE(image.ok()) << image.error();
        EXPECT_EQ(image->texture.size().width, 6u);
        EXPECT_EQ(image->texture.size().height, 4u);
        CommandEncoder encoder = device.create_command_encoder();
        {
            RenderPassDescriptor pass;
            // 0.5 linear is 188 once encoded for the sRGB image.
            pass.color_attachments.push_back(
                test::cleared(image->texture.create_view(), {0.5, 0.0, 1.0, 1.0}));
            // The pass must have ended before the encoder is finished. It draws nothing: the clear
            // alone writes the pixels.
            encoder.begin_render_pass(pass).end();
        }
        queue.submit(encoder.finish());
        std::vector<std::uint8_t> pixels =
            read_texture_pixels(device, queue, image->texture, 6, 4, config.format);
        // 6 x 4 pixels of four bytes are 96 bytes, so the rows come back packed with no padding
        // between them.
        ASSERT_EQ(pixels.size(), 6u * 4u * 4u);
        EXPECT_EQ(pixels[0], 188);
        EXPECT_EQ(pixels[1], 0);
        EXPECT_EQ(pixels[2], 255);
        EXPECT_EQ(pixels[3], 255);
        // Presenting gives the image up, so the read-back has to come first.
        surface->present();
    }

    // Copies go both ways, as screenshots and the repeated frame use them.
    Texture held = create_capture_texture(device, "held", 6, 4, config.format);
    auto image = surface->get_current_texture();
    ASSERT_TRUE(image.ok());
    CommandEncoder encoder = device.create_command_encoder();
    {
        RenderPassDescriptor pass;
        pass.color_attachments.push_back(test::cleared(held.create_view(), {0.0, 1.0, 0.0, 1.0}));
        encoder.begin_render_pass(pass).end();
    }
    // This image is not cleared in this round, so any green in it must have come through the copy.
    encoder.copy_texture_to_texture({held, 0, {}}, {image->texture, 0, {}}, {6, 4, 1});
    queue.submit(encoder.finish());
    std::vector<std::uint8_t> pixels =
        read_texture_pixels(device, queue, image->texture, 6, 4, config.format);
    // Pixel 23 is the last of the 24, at column 5 and row 3, with its bytes starting at 92;
    // checking it shows the copy reached the far corner. The earlier frames held red 188 and green
    // 0, so leftover contents would fail both checks.
    EXPECT_EQ(pixels[4 * 23 + 1], 255);
    EXPECT_EQ(pixels[4 * 23 + 0], 0);
    surface->present();

    // A new size remakes the image.
    config.width = 3;
    config.height = 2;
    // The held image was presented first, so none is outstanding when the surface is configured
    // again.
    surface->configure(device, config);
    auto resized = surface->get_current_texture();
    ASSERT_TRUE(resized.ok());
    EXPECT_EQ(resized->texture.size().width, 3u);
}

}  // namespace
}  // namespace kr::render::gpu

namespace kr::render::gpu {
namespace {

// Making a surface touches its context directly; a device on another
// context must still draw in its own afterwards.
TEST(HeadlessSurface, ADeviceOnAnotherContextKeepsDrawingInItsOwn) {
    // This device and its target are made before the surface, so the surface's context is the last
    // one touched when the drawing below begins.
    KR_HEADLESS_GPU(other);
    Texture target =
        create_capture_texture(other.device, "target", 2, 2, TextureFormat::rgba8unorm);
    auto context = create_headless_context();
    ASSERT_TRUE(context.ok()) << context.error();
    auto surface = create_surface(std::shared_ptr<GlContext>(std::move(*context)));
    ASSERT_TRUE(surface.ok()) << surface.error();

    CommandEncoder encoder = other.device.create_command_encoder();
    {
        RenderPassDescriptor pass;
        pass.color_attachments.push_back(test::cleared(target.create_view(), {0, 0, 1, 1}));
        encoder.begin_render_pass(pass).end();
    }
    other.queue.submit(encoder.finish());
    std::vector<std::uint8_t> pixels =
        read_texture_pixels(other.device, other.queue, target, 2, 2, TextureFormat::rgba8unorm);
    ASSERT_EQ(pixels.size(), 16u);
    // Byte 2 is blue in rgba order, and the target is linear, so 1.0 reads back as 255. A clear
    // that went to the other context would not show up in this texture.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[0], 0);
}

}  // namespace
}  // namespace kr::render::gpu
