#include "render/preview.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/device_setup.h"
#include "support/headless_gpu.h"

namespace kr::render {
namespace {

TEST(Preview, VerticalFieldOfViewFollowsTheAspect) {
    // 800 x 400: 2 atan(tan(0.4488) / 2), about 27.08 degrees.
    EXPECT_NEAR(preview_vertical_fov(0.8976f, std::nullopt, 800, 400), 27.08f, 0.01f);
    // A 0 x 0 viewport counts as 1 x 1: the vertical field equals the horizontal.
    EXPECT_NEAR(preview_vertical_fov(0.8976f, ViewportRect{0, 0, 0, 0}, 800, 400),
                0.8976f * 57.29578f, 1e-3f);
}

TEST(Preview, BackgroundAndLightBecomeTheFrameConstants) {
    const Vec4 grey = preview_background(std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f});
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(grey[static_cast<std::size_t>(i)], 0.214f, 0.001f);
    }
    EXPECT_EQ(grey[3], 0.5f);
    const Vec4 clamped = preview_background(std::array<float, 4>{2.0f, -1.0f, 0.04f, 1.0f});
    EXPECT_EQ(clamped[0], 1.0f);
    EXPECT_EQ(clamped[1], 0.0f);
    EXPECT_NEAR(clamped[2], 0.0031f, 0.0001f);
    EXPECT_EQ(clamped[3], 1.0f);
    EXPECT_EQ(preview_background(std::nullopt), (Vec4{0, 0, 0, 0}));

    const Vec4 sun = preview_sun_dir({0.0f, 0.7071f, -0.7071f});
    EXPECT_NEAR(sun[0], 0.0f, 1e-6f);
    EXPECT_NEAR(sun[1], -0.7071f, 1e-4f);
    EXPECT_NEAR(sun[2], 0.7071f, 1e-4f);
    EXPECT_EQ(preview_sun_dir({0.0f, 0.0f, 0.0f}), (Vec4{0, 0, 1, 0}));
}

TEST(Preview, CameraTransformGivesPositionYawAndPitch) {
    struct Case {
        std::array<float, 3> forward;
        float yaw, pitch;
    };
    const Case kCases[] = {
        {{0, 0, 0}, 0.0f, 0.0f}, {{1, 0, 0}, 1.5707964f, 0.0f}, {{0, 0, 2}, 0.0f, 1.5707964f}};
    for (const Case& c : kCases) {
        Mat4 m = kIdentity;
        m[4] = c.forward[0];
        m[5] = c.forward[1];
        m[6] = c.forward[2];
        m[12] = 3.0f;
        m[13] = -4.0f;
        m[14] = 5.0f;
        const ViewCamera camera = direction_to_yaw_pitch(m);
        EXPECT_EQ(camera.position, (std::array<float, 3>{3.0f, -4.0f, 5.0f}));
        EXPECT_NEAR(camera.yaw, c.yaw, 1e-6f);
        EXPECT_NEAR(camera.pitch, c.pitch, 1e-6f);
    }
}

TEST(Preview, TransparentBackgroundClearsTheViewToTransparentBlack) {
    KR_HEADLESS_GPU(g);
    auto preview = create_preview_renderer(g.device, g.queue, gpu::TextureFormat::rgba8unorm);
    ASSERT_TRUE(preview.ok()) << preview.error();
    EXPECT_FALSE(preview->renderer.draw_world);
    preview->background = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    apply_preview_frame_constants(*preview, {{0, 0, -1}, {1, 1, 1}, {0.3f, 0.3f, 0.3f}});
    EXPECT_EQ(preview->renderer.near, 0.1f);
    EXPECT_EQ(preview->renderer.far, 2100.0f);
    gpu::Texture target =
        create_capture_texture(g.device, "garage", 8, 8, gpu::TextureFormat::rgba8unorm);
    RenderView view;
    view.fov = preview_vertical_fov(preview->horizontal_fov, std::nullopt, 8, 8);
    ASSERT_TRUE(render_frame(preview->renderer, {g.device, g.queue, target.create_view(), 8, 8},
                             view, 0.0f));
    for (std::uint8_t byte :
         read_texture_pixels(g.device, g.queue, target, 8, 8, gpu::TextureFormat::rgba8unorm)) {
        ASSERT_EQ(byte, 0);
    }
}

}  // namespace
}  // namespace kr::render
