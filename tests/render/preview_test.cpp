/*
 * Checks the preview code first on plain numbers, where settings become a field of view, frame
 * constants and a camera, and then on real pictures. The picture tests create a renderer on a
 * headless device, give it a background, draw into a small texture and read the pixels back.
 * Shapes and textures for the drawing test are written to a temporary directory, turned into
 * instances from their paths, and passed with a camera and a light to the frame call.
 */
#include "render/preview.h"

#include <gtest/gtest.h>

#include <cmath>

#include <stb/stb_image_write.h>

#include "render/device_setup.h"
#include "render/render_shared.h"
#include "support/dts_writer.h"
#include "support/headless_gpu.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"

namespace kr::render {
namespace {

// The horizontal field goes in as radians and the vertical one comes out in degrees. A given
// viewport takes the place of the target size: with the 0 x 0 rectangle the result is 0.8976 rad =
// 51.43 degrees, not the 27.08 that 800 x 400 would give.
TEST(Preview, VerticalFieldOfViewFollowsTheAspect) {
    // 800 x 400: 2 atan(tan(0.4488) / 2), about 27.08 degrees.
    EXPECT_NEAR(preview_vertical_fov(0.8976f, std::nullopt, 800, 400), 27.08f, 0.01f);
    // A 0 x 0 viewport counts as 1 x 1: the vertical field equals the horizontal.
    EXPECT_NEAR(preview_vertical_fov(0.8976f, ViewportRect{0, 0, 0, 0}, 800, 400),
                0.8976f * 57.29578f, 1e-3f);
}

TEST(Preview, BackgroundAndLightBecomeTheFrameConstants) {
    // Colour channels go from sRGB to linear, ((0.5 + 0.055) / 1.055)^2.4 = 0.214, while alpha
    // passes through unchanged.
    const Vec4 grey = preview_background(std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f});
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(grey[static_cast<std::size_t>(i)], 0.214f, 0.001f);
    }
    EXPECT_EQ(grey[3], 0.5f);
    // Out-of-range channels are clamped to 0 .. 1. The third is dark enough for the straight part
    // of the sRGB curve: 0.04 / 12.92 = 0.0031.
    const Vec4 clamped = preview_background(std::array<float, 4>{2.0f, -1.0f, 0.04f, 1.0f});
    EXPECT_EQ(clamped[0], 1.0f);
    EXPECT_EQ(clamped[1], 0.0f);
    EXPECT_NEAR(clamped[2], 0.0031f, 0.0001f);
    EXPECT_EQ(clamped[3], 1.0f);
    EXPECT_EQ(preview_background(std::nullopt), (Vec4{0, 0, 0, 0}));

    // The light's direction of travel is negated, so the constant points towards the sun. A zero
    // direction has no length to normalise by and falls back to straight up.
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
    // A zero forward axis must give zero angles, not NaN. Yaw turns from +y towards +x, so +x is a
    // quarter turn, and the axis of length 2 shows that pitch does not depend on its length.
    const Case kCases[] = {
        {{0, 0, 0}, 0.0f, 0.0f}, {{1, 0, 0}, 1.5707964f, 0.0f}, {{0, 0, 2}, 0.0f, 1.5707964f}};
    for (const Case& c : kCases) {
        Mat4 m = kIdentity;
        // Elements 4 to 6 hold the forward (y) axis and 12 to 14 the translation.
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
    // Declared before the renderer that is created with it, so it is destroyed after it.
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    auto preview =
        create_preview_renderer(g.device, g.queue, gpu::TextureFormat::rgba8unorm, shared);
    ASSERT_TRUE(preview.ok()) << preview.error();
    EXPECT_FALSE(preview->renderer.draw_world);
    preview->background = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    // This test calls render_frame directly, so the constants have to be applied by hand first;
    // the drawing test hands its light to render_preview_frame instead.
    apply_preview_frame_constants(*preview, {{0, 0, -1}, {1, 1, 1}, {0.3f, 0.3f, 0.3f}});
    EXPECT_EQ(preview->renderer.near, 0.1f);
    EXPECT_EQ(preview->renderer.far, 2100.0f);
    gpu::Texture target =
        create_capture_texture(g.device, "garage", 8, 8, gpu::TextureFormat::rgba8unorm);
    RenderView view;
    view.fov = preview_vertical_fov(preview->horizontal_fov, std::nullopt, 8, 8);
    ASSERT_TRUE(render_frame(preview->renderer, {g.device, g.queue, target.create_view(), 8, 8},
                             view, 0.0f));
    // Alpha is compared too, so an opaque black clear would fail with 255.
    for (std::uint8_t byte :
         read_texture_pixels(g.device, g.queue, target, 8, 8, gpu::TextureFormat::rgba8unorm)) {
        ASSERT_EQ(byte, 0);
    }
}

class PreviewDrawTest : public test::TempDirTest {
protected:
    RenderShared shared_;
    // Writes a 4 x 4 opaque picture of one colour; the last argument of the write is the row
    // stride, 4 texels of 4 bytes.
    void put_png(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 16; ++i) {
            texels.insert(texels.end(), {r, g, b, 255});
        }
        ASSERT_TRUE(stbi_write_png((dir_ / name).string().c_str(), 4, 4, 4, texels.data(), 16));
    }
    std::string put_shape(const std::string& name, const assets::Shape& shape) {
        write(dir_ / name, test::write_dts(shape).bytes);
        return (dir_ / name).string();
    }
};

// A red cube tank whose seat is 2.5 above its centre, and a green cube
// occupant.
assets::Shape seated_tank() {
    assets::Shape s = test::red_cube_shape();
    s.names.push_back("CodeSeat");
    // The seat hangs from node 0 without a turn: 32767 is the 16-bit form of 1, which makes this
    // the identity rotation.
    s.nodes.push_back({"CodeSeat", 0u, test::quat16(0, 0, 0, 32767), {0.0f, 0.0f, 2.5f}});
    s.sub_shapes = {{0, 2, 0, 1}};
    return s;
}

TEST_F(PreviewDrawTest, TankIsDrawnWithItsOccupantOnTheSeatOverATransparentBackground) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    assets::Shape occupant = test::red_cube_shape();
    // Same geometry as the tank with another texture, so a pixel's colour tells which of the two
    // shapes covers it.
    occupant.materials = {{"green.png", 0u, {}, {}}};
    put_png("green.png", 0, 255, 0);
    const std::string tank_path = put_shape("tank.dts", seated_tank());
    const std::string occupant_path = put_shape("occupant.dts", occupant);

    const std::vector<DynamicInstance> instances =
        build_preview_tank_instance(tank_path, occupant_path);
    ASSERT_EQ(instances.size(), 2u);
    // The tank comes first and its occupant second, raised by the seat's height in element 14, the
    // z translation.
    EXPECT_NEAR(instances[1].model[14], 2.5f, 1e-4f);
    // A tank without a seat comes alone.
    EXPECT_EQ(build_preview_tank_instance(occupant_path, tank_path).size(), 1u);

    auto preview =
        create_preview_renderer(g.device, g.queue, gpu::TextureFormat::rgba8unorm, shared_);
    ASSERT_TRUE(preview.ok()) << preview.error();
    preview->background = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    constexpr std::uint32_t kSize = 64;
    gpu::Texture target =
        create_capture_texture(g.device, "garage", kSize, kSize, gpu::TextureFormat::rgba8unorm);
    // From 8 in front, level with the tank's centre; light from behind the
    // camera. The vertical field is the horizontal one (square view): the
    // half height at distance 7 is 7 tan(0.4488) = 3.37, so the occupant
    // (z 1.5 .. 3.5) covers rows 0 .. 17 and the tank the middle.
    const ViewCamera camera{{0.0f, -8.0f, 0.0f}, 0.0f, 0.0f};
    const PreviewLight light{{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);  // the second frame finds both shapes already loaded
        ASSERT_TRUE(render_preview_frame(*preview,
                                         {g.device, g.queue, target.create_view(), kSize, kSize},
                                         std::nullopt, instances, camera, light));
        const std::vector<std::uint8_t> pixels = read_texture_pixels(
            g.device, g.queue, target, kSize, kSize, gpu::TextureFormat::rgba8unorm);
        // Rows count from the top, four bytes to a pixel: (32, 32) starts at byte (32 * 64 + 32) *
        // 4 = 8320. Widening to int makes failures print numbers instead of characters.
        auto at = [&](std::uint32_t x, std::uint32_t y) {
            const std::size_t i = (std::size_t{y} * kSize + x) * 4;
            return std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
        };
        // ambient + sun = 0.7, made linear: 0.448 of the texture, 114.
        const auto tank = at(32, 32);
        EXPECT_NEAR(tank[0], 114, 2);
        EXPECT_NEAR(tank[1], 0, 2);
        EXPECT_EQ(tank[3], 255);
        // Off the middle of its face the corner normals turn from the light.
        const auto seated = at(32, 10);
        // Row 10 meets the front face at z = (32 - 10.5) / 32 * 3.37 = 2.26, inside the occupant
        // and above the tank's top at 1.
        EXPECT_NEAR(seated[0], 0, 2);
        EXPECT_GT(seated[1], 100);
        // The bottom left corner looks past both cubes, so the transparent background must survive
        // there.
        EXPECT_EQ(at(0, 63), (std::array<int, 4>{0, 0, 0, 0}));
    }
    // Still one entry for each shape file after two frames.
    EXPECT_EQ(preview->renderer.dynamic_meshes.size(), 2u);
}

}  // namespace
}  // namespace kr::render
