#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "support/dts_writer.h"
#include "support/headless_gpu.h"
#include "support/render_shapes.h"
#include "support/rgba_pixels.h"
#include "support/temp_dir.h"

// Shapes from our own .dts writer drawn through the renderer's real
// pipelines on the headless device, and the pixels compared with the shade
// worked out here on the CPU.
namespace kr::render {
namespace {

using gpu::TextureFormat;

constexpr std::uint32_t kSize = 64;

using Rgba = test::RgbaPixel;

Rgba pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y) {
    return test::rgba_pixel_at(pixels, kSize, x, y);
}

// The sRGB decode curve the shader applies to the clamped light.
double to_linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

class FrameShapeTest : public test::TempDirTest {
protected:
    RenderShared shared_;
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

    // A sun straight at the camera, grey ambient, blue fog far beyond the
    // shapes: a lit face in view gets ambient + sun = 0.7 of its texture.
    RendererScene scene_of(const std::string& shape, std::vector<Mat4> placements) {
        RendererScene scene;
        scene.toward_sun = {0.0f, -1.0f, 0.0f};
        scene.sun_color = {0.5f, 0.5f, 0.5f, 1.0f};
        scene.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        scene.fog_color = {0.0f, 0.0f, 1.0f, 1.0f};
        scene.visible_distance = 10000.0f;
        scene.fog_distance = 10000.0f;
        std::vector<ShapePlacement> list;
        for (const Mat4& m : placements) {
            list.push_back({shape, m});
        }
        RegistryShapeHost host(shared_.textures);
        scene.static_shapes = build_scene_shape_meshes(list, host);
        return scene;
    }

    std::vector<std::uint8_t> draw(Renderer& renderer, test::HeadlessGpu& g,
                                   const RenderView& view) {
        gpu::Texture target =
            create_capture_texture(g.device, "output", kSize, kSize, TextureFormat::rgba8unorm);
        EXPECT_TRUE(render_frame(renderer, {g.device, g.queue, target.create_view(), kSize, kSize},
                                 view, 0.0f));
        return read_texture_pixels(g.device, g.queue, target, kSize, kSize,
                                   TextureFormat::rgba8unorm);
    }
};

// Looking along +y from y = -6 at the face y = -1 of a cube of edge 2.
RenderView looking_at_origin(float distance) {
    RenderView view;
    view.position = {0.0f, -distance, 0.0f};
    return view;
}

TEST_F(FrameShapeTest, RedCubeCentreIsItsShadeAndTheCornersTheBackground) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    const std::string cube = put_shape("cube.dts", test::red_cube_shape());
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                    scene_of(cube, {kIdentity}), RenderSettings{}, shared_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();

    const std::vector<std::uint8_t> pixels = draw(*renderer, g, looking_at_origin(6.0f));
    ASSERT_EQ(pixels.size(), std::size_t{kSize} * kSize * 4);
    // Red (linear 1 from the sRGB layer) x to_linear(0.2 + 0.5 x 1): 114.2.
    const int red = static_cast<int>(std::lround(to_linear(0.7) * 255.0));
    const Rgba centre = pixel_at(pixels, kSize / 2, kSize / 2);
    EXPECT_NEAR(centre.r, red, 2);
    EXPECT_NEAR(centre.g, 0, 2);
    EXPECT_NEAR(centre.b, 0, 2);
    EXPECT_EQ(centre.a, 255);
    // The clear colour is the linear fog colour.
    for (auto [x, y] :
         {std::pair{0u, 0u}, {kSize - 1, 0u}, {0u, kSize - 1}, {kSize - 1, kSize - 1}}) {
        SCOPED_TRACE(testing::Message() << "corner " << x << ", " << y);
        const Rgba c = pixel_at(pixels, x, y);
        EXPECT_EQ(c.r, 0);
        EXPECT_EQ(c.g, 0);
        EXPECT_EQ(c.b, 255);
        EXPECT_EQ(c.a, 255);
    }
}

// A cube in front of the camera and one behind it: the game's frame draws
// only the one in view, and shows it as before; the warm-up's frame draws
// both, so that every static draw state is made before the game's frames
// turn towards them.
TEST_F(FrameShapeTest, StaticShapesOutOfViewAreLeftOutButNotByTheWarmUp) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    const std::string cube = put_shape("cube.dts", test::red_cube_shape());
    Mat4 behind = kIdentity;
    behind[13] = -20.0f;
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                    scene_of(cube, {kIdentity, behind}), RenderSettings{}, shared_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    const auto drawn_instances = [&renderer] {
        std::uint32_t n = 0;
        for (const StaticDraw& d : renderer->static_draws) {
            n += d.end_instance - d.first_instance;
        }
        return n;
    };

    const std::vector<std::uint8_t> pixels = draw(*renderer, g, looking_at_origin(6.0f));
    EXPECT_EQ(drawn_instances(), 1u);
    EXPECT_NEAR(pixel_at(pixels, kSize / 2, kSize / 2).r,
                static_cast<int>(std::lround(to_linear(0.7) * 255.0)), 2);

    render_warm_up_frame(*renderer, g.device, g.queue, TextureFormat::rgba8unorm, kSize, kSize,
                         looking_at_origin(6.0f), 64);
    EXPECT_EQ(drawn_instances(), 2u);
}

// Two levels of one cube: level 0 red, level 1 green. With a 64 x 64 view
// and a 60-degree field, the pixel scale is (64 / 640) x (32 / tan 30) = 5.54
// and the cube's radius 1.732, so the projected size is 9.6 / distance:
// 1.6 at 6 (above level 0's 1.0: level 0), 0.8 at 12 (level 1).
assets::Shape two_level_cube() {
    assets::Shape s = test::red_cube_shape();
    s.names = {"root", "cube", "detail0", "detail1"};
    s.objects = {{"cube", 0u, 0, 2, 1.0f}};
    s.details = {{"detail0", 0, 0, 1.0f, {}}, {"detail1", 0, 1, 0.2f, {}}};
    s.meshes = {test::cube_mesh(0), test::cube_mesh(1)};
    s.materials = {{"red.png", 0u, {}, {}}, {"green.png", 0u, {}, {}}};
    s.smallest_visible_size = 0.0f;
    s.smallest_visible_detail = 1;
    return s;
}

TEST_F(FrameShapeTest, DrawnDetailLevelFollowsTheProjectedSize) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    put_png("green.png", 0, 255, 0);
    const std::string cube = put_shape("cube.dts", two_level_cube());
    const int lit = static_cast<int>(std::lround(to_linear(0.7) * 255.0));
    struct Case {
        float distance;
        std::uint32_t skip_levels;
        int red, green;
    };
    const Case kCases[] = {
        {6.0f, 0, lit, 0},
        {12.0f, 0, 0, lit},
        // Skipping level 0 draws the near cube at level 1 as well.
        {6.0f, 1, 0, lit},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", skip " << c.skip_levels);
        RenderSettings settings;
        settings.skip_render_dls = c.skip_levels;
        auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                        scene_of(cube, {kIdentity}), settings, shared_);
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        const Rgba centre =
            pixel_at(draw(*renderer, g, looking_at_origin(c.distance)), kSize / 2, kSize / 2);
        EXPECT_NEAR(centre.r, c.red, 2);
        EXPECT_NEAR(centre.g, c.green, 2);
    }
}

// A moving cube turned 45 degrees about z, as a billboard and not. The
// billboard keeps its front face, 5 m away, to the camera: a flat square
// 22 pixels wide (64 x (1 / 5) / (2 tan 30)), fully lit by the sun behind
// the camera (0.7 of red) across its width. The plain cube shows the camera
// an edge: wider (its side edges 1.41 m from the centre line, 6 m away) and
// darker away from the middle, where its smoothed normals turn from the sun.
TEST_F(FrameShapeTest, MovingBillboardFacesTheCameraAndAPlainShapeItsTurn) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    const int lit = static_cast<int>(std::lround(to_linear(0.7) * 255.0));
    for (const bool billboard : {true, false}) {
        SCOPED_TRACE(billboard ? "billboard" : "plain");
        assets::Shape shape = test::red_cube_shape();
        shape.meshes[0].flags = billboard ? kMeshBillboard : 0;
        const std::string cube = put_shape("cube.dts", shape);
        auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                        scene_of(cube, {}), RenderSettings{}, shared_);
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        DynamicInstance turned;
        turned.shape = cube;
        const float k = std::sqrt(0.5f);
        turned.model[0] = k;
        turned.model[1] = k;
        turned.model[4] = -k;
        turned.model[5] = k;
        const InstanceState state;
        update_dynamic_instances(*renderer, g.queue, 0, std::span(&turned, 1),
                                 std::span(&state, 1));
        const std::vector<std::uint8_t> pixels = draw(*renderer, g, looking_at_origin(6.0f));
        for (const std::uint32_t x : {kSize / 2 - 9, kSize / 2 + 9}) {
            SCOPED_TRACE(testing::Message() << "x " << x);
            const Rgba inside = pixel_at(pixels, x, kSize / 2);
            if (billboard) {
                EXPECT_NEAR(inside.r, lit, 2);
            } else {
                EXPECT_LT(inside.r, lit - 10);
            }
            EXPECT_NEAR(inside.g, 0, 2);
        }
        // Just left of the square the turned cube still covers.
        EXPECT_EQ(pixel_at(pixels, kSize / 2 - 12, kSize / 2).r == 0, billboard);
    }
}

}  // namespace
}  // namespace kr::render
