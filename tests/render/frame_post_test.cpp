/*
 * Renders small frames on a headless device and checks them from outside: through pixels read
 * back, through the state the renderer holds afterwards, and through the labels its timer
 * recorded. The tests that draw go through the same steps: make a renderer with chosen extras,
 * clear an output texture to red, render into it, then compare. The settings, red output and
 * timing helpers at the top serve them, and a fixture with a temporary directory supplies shapes
 * and textures as real files. The two glass region tests need no device, since they check only the
 * arithmetic from a box on the screen to a pixel rectangle. Tables of cases run in loops, with a
 * trace naming the case that failed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/ascii.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/glass_region.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/shape_mesh_set.h"
#include "support/dts_writer.h"
#include "support/headless_gpu.h"
#include "support/render_shapes.h"
#include "support/rgba_pixels.h"
#include "support/temp_dir.h"

// The frame with the post-processing stage: the renderer owns the stage
// when an extra needs it, the scene goes through "hdr scene" and the
// stage's composite into the view's rectangle, glass gets its copy of the
// scene behind it, and every pass leaves its timing mark. Blended and
// additive surfaces, with and without the stage, show where their texels
// have alpha and leave the scene behind them where none.
namespace kr::render {
namespace {

using gpu::TextureFormat;
using Rgba = test::RgbaPixel;

// Big enough for the rectangle at 4, 2 of size 8 by 4 to keep a border on each side: 4 columns
// left and right, 2 rows above and below. A frame that spills out of its rectangle therefore has
// red pixels to spoil in any direction.
constexpr std::uint32_t kW = 16;
constexpr std::uint32_t kH = 8;

// Stands in for the process environment, so the outcome does not depend on what is set on the
// machine. It answers "1" for the one name and nothing for others; tests that read the timer need
// it passed to create_renderer.
platform::EnvLookup timing_on() {
    return [](const std::string& name) -> std::optional<std::string> {
        return name == "KR_GPU_TIMING" ? std::optional<std::string>("1") : std::nullopt;
    };
}

// Leaves the other settings at their defaults, so two renderers made through here differ only in
// their extras.
RenderSettings with_extras(const GraphicsExtras& extras) {
    RenderSettings settings;
    settings.graphics = extras;
    return settings;
}

// The output starts red so that what the frame leaves alone shows.
gpu::Texture red_output(test::HeadlessGpu& g, std::uint32_t w, std::uint32_t h) {
    gpu::Texture target =
        create_capture_texture(g.device, "output", w, h, TextureFormat::rgba8unorm);
    // A pass with no draws still performs its clear. It is submitted here, ahead of whatever the
    // caller submits to the same queue, so the frame finds the red already in place.
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    encoder.begin_render_pass({"fill", {test::cleared(target.create_view(), {1, 0, 0, 1})}, {}})
        .end();
    g.queue.submit(encoder.finish());
    return target;
}

// The labels of the one frame the timer is timing or has just submitted.
std::vector<std::string> frame_marks(const GpuTimer& timer) {
    // Returns a copy of the labels in the order they were recorded, which lets the callers compare
    // the sequence as well as the names.
    return timer.slots[timer.current_slot].labels;
}

TEST(FramePost, RendererOwnsTheStageExactlyWhenAnExtraNeedsIt) {
    // Declared ahead of the renderers that are given it, so it is destroyed after them.
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    struct Case {
        const char* name;
        GraphicsExtras extras;
        bool stage;
    };
    // Each of these starts from the cheap set and switches on one extra, so a failing case points
    // at the extra that decides wrongly.
    GraphicsExtras ssao_only = cheap_graphics_extras();
    ssao_only.ssao = 1;
    GraphicsExtras glass_only = cheap_graphics_extras();
    glass_only.glass_jar = true;
    GraphicsExtras hdr_only = cheap_graphics_extras();
    hdr_only.hdr = true;
    // Bloom and shadows alone cost no post pass.
    GraphicsExtras shadows_and_bloom = cheap_graphics_extras();
    shadows_and_bloom.shadows = 2;
    shadows_and_bloom.bloom = 1.0f;
    const Case kCases[] = {{"cheap", cheap_graphics_extras(), false},
                           {"shadows and bloom", shadows_and_bloom, false},
                           {"ssao", ssao_only, true},
                           {"glass", glass_only, true},
                           {"hdr", hdr_only, true},
                           {"every extra", all_graphics_extras(), true}};
    // The format depends on what the device offers, so the expected value is asked for with the
    // device's own features and not written down as a constant.
    const TextureFormat hdr = post::post_hdr_format(g.device.features());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto r = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, RendererScene{},
                                 with_extras(c.extras), shared);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->post.has_value(), c.stage);
        // The scene is drawn in the stage's format when there is a stage, and straight in the
        // output's format when there is none.
        EXPECT_EQ(r->scene_format, c.stage ? hdr : TextureFormat::rgba8unorm);
        // The stage makes its targets with the first frame, not before.
        if (r->post) {
            EXPECT_FALSE(r->post->targets.has_value());
        }
    }
}

TEST(FramePost, SceneGoesThroughTheStageIntoTheViewRectangleAtTheScaledSize) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    struct Case {
        const char* name;
        std::optional<ViewportRect> viewport;
        float scale;
        std::uint32_t scene_w, scene_h;
    };
    // The last two numbers are the expected size of the scene targets, the view's rectangle times
    // the scale: 8 by 4 at 0.5 gives 4 by 2. The output itself stays 16 by 8 throughout.
    const Case kCases[] = {{"whole output", std::nullopt, 1.0f, kW, kH},
                           {"rectangle", ViewportRect{4, 2, 8, 4}, 1.0f, 8, 4},
                           // The composite scales the half-size scene up.
                           {"scaled rectangle", ViewportRect{4, 2, 8, 4}, 0.5f, 4, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RendererScene scene;
        // The scene holds no shapes, so this colour fills the view. Having no red in it, it cannot
        // be mistaken for the red the output was cleared to.
        scene.fog_color = {0.0f, 1.0f, 0.0f, 1.0f};
        auto r = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, scene,
                                 with_extras(all_graphics_extras()), shared);
        ASSERT_TRUE(r.ok()) << r.error();
        set_render_scale(*r, c.scale);
        gpu::Texture target = red_output(g, kW, kH);
        RenderView view;
        view.viewport = c.viewport;
        ASSERT_TRUE(
            render_frame(*r, {g.device, g.queue, target.create_view(), kW, kH}, view, 0.0f));
        ASSERT_TRUE(r->post->targets.has_value());
        EXPECT_EQ(r->post->targets->width, c.scene_w);
        EXPECT_EQ(r->post->targets->height, c.scene_h);
        // The stage's targets replace the frame's own.
        EXPECT_FALSE(r->scaled_view.has_value());
        EXPECT_TRUE(r->depth_cache.empty());

        const std::vector<std::uint8_t> pixels =
            read_texture_pixels(g.device, g.queue, target, kW, kH, TextureFormat::rgba8unorm);
        // Without a viewport this gives the whole output. The result is dereferenced unchecked
        // because the rectangles in the table lie within 16 by 8: 4 + 8 is 12 and 2 + 4 is 6.
        const ViewportRect v = *clamp_viewport(c.viewport, kW, kH);
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const Rgba p = test::rgba_pixel_at(pixels, kW, x, y);
                // The right and bottom edges are exclusive: for the rectangle 4, 2, 8, 4 the
                // inside is columns 4 to 11 and rows 2 to 5.
                const bool inside = x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height;
                if (inside) {
                    // The green fog, through the tone map: green, never red.
                    ASSERT_GT(p.g, 150);
                    ASSERT_LT(p.r, 20);
                } else {
                    // Compared exactly, unlike the inside: nothing may touch these pixels, so they
                    // must still hold the clear colour to the bit.
                    ASSERT_EQ(p, (Rgba{255, 0, 0, 255}));
                }
            }
        }
    }
}

TEST(FramePost, FrameMarksEachPassOfTheStageAndNoUpscale) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    auto r = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, RendererScene{},
                             with_extras(all_graphics_extras()), shared, timing_on());
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->timer.has_value()) << "the headless device should offer timestamps";
    // Half scale is what makes this test tell the two paths apart. With the stage the composite
    // does the enlarging, so no "upscale" mark may appear; the plain renderer below has to do it
    // in a pass of its own.
    set_render_scale(*r, 0.5f);
    gpu::Texture target = red_output(g, kW, kH);
    ASSERT_TRUE(render_view(*r, {g.device, g.queue, target.create_view(), kW, kH}, {}, 0.0f));
    // The glass extra is on as well, but the scene has no glass in it, so there is no "glass copy"
    // mark in the list.
    EXPECT_EQ(frame_marks(*r->timer), (std::vector<std::string>{"start", "shadows", "scene", "ssao",
                                                                "bloom", "composite"}));

    auto plain = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, RendererScene{},
                                 RenderSettings{}, shared, timing_on());
    ASSERT_TRUE(plain.ok()) << plain.error();
    set_render_scale(*plain, 0.5f);
    // Draws over the target of the first frame. That does no harm, as only the marks are looked at
    // here.
    ASSERT_TRUE(render_view(*plain, {g.device, g.queue, target.create_view(), kW, kH}, {}, 0.0f));
    EXPECT_EQ(frame_marks(*plain->timer),
              (std::vector<std::string>{"start", "shadows", "scene", "upscale"}));
}

TEST(GlassRegion, BoxBecomesAPaddedRectangleOfTheTarget) {
    struct Case {
        const char* name;
        GlassBox box;
        std::optional<ViewportRect> rect;
    };
    GlassBox behind;
    behind.whole = true;
    // Boxes run from -1 to 1 with y upwards, while rows count downwards. In the centre case the
    // rows 12.5 to 25 become 8.5 to 29 with padding, and rounding outwards gives 8 to 29, a height
    // of 21. The box below the screen starts at row 52.5; padding would bring it to 48.5, inside
    // the 50 rows, yet the answer is no rectangle, so padding alone must not pull a box into view.
    const Case kCases[] = {
        {"nothing grown", GlassBox{}, std::nullopt},
        {"behind the camera", behind, ViewportRect{0, 0, 100, 50}},
        // x -0.5..0.5 covers pixels 25..75, y 0..0.5 rows 12.5..25; 4 of padding.
        {"centre", GlassBox{-0.5f, 0.5f, 0.0f, 0.5f}, ViewportRect{21, 8, 58, 21}},
        // Cut to the target where it reaches past an edge.
        {"past the left and top", GlassBox{-3.0f, -0.75f, 0.75f, 2.0f}, ViewportRect{0, 0, 17, 11}},
        {"right of the screen", GlassBox{1.2f, 3.0f, -0.5f, 0.5f}, std::nullopt},
        {"below the screen", GlassBox{-0.5f, 0.5f, -4.0f, -1.1f}, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glass_box_rect(c.box, 100, 50), c.rect);
    }
}

TEST(GlassRegion, CornerBehindTheCameraTakesTheWholeTarget) {
    const Mat4 vp = view_projection({{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f}, 2.0f, 0.5f, 600.0f, 60.0f);
    GlassBox ahead;
    // Reaches 1.35 either way from a point 20 ahead, so its nearest corners are still 18.65 in
    // front of the camera. The box must end up on both sides of the centre line.
    grow_glass_box(ahead, vp, {0.0f, 20.0f, 0.0f}, 1.35f);
    EXPECT_FALSE(ahead.whole);
    EXPECT_LT(ahead.xmin, 0.0f);
    EXPECT_GT(ahead.xmax, 0.0f);
    GlassBox straddling;
    // Only 0.5 ahead, the near corners fall at 0.5 - 1.35 = -0.85, behind the camera. Such a
    // corner has no usable place on the screen, so the box gives up its limits and asks for the
    // whole target.
    grow_glass_box(straddling, vp, {0.0f, 0.5f, 0.0f}, 1.35f);
    EXPECT_TRUE(straddling.whole);
}

// Gives each test its own directory to write shapes and textures into. The shared state is a
// member, so it outlives the renderers, which are locals of the test bodies.
class FrameGlassTest : public test::TempDirTest {
protected:
    RenderShared shared_;
    // Returns the full path, which is what an instance takes as its shape.
    std::string put_shape(const std::string& name, const assets::Shape& shape) {
        write(dir_ / name, test::write_dts(shape).bytes);
        return (dir_ / name).string();
    }
};

// A glass cube straight ahead: the frame copies the screen rectangle around
// it before the blended pass, and one off to the side copies nothing.
TEST_F(FrameGlassTest, GlassInViewIsCopiedForAndOnlyThere) {
    KR_HEADLESS_GPU(g);
    // Four by four texels of four bytes, 64 in all; the 16 passed to the writer below is the
    // length of one row in bytes.
    std::vector<std::uint8_t> texels(4 * 4 * 4, 200);
    ASSERT_TRUE(
        stbi_write_png((dir_ / "brainglass.png").string().c_str(), 4, 4, 4, texels.data(), 16));
    assets::Shape glassy = test::red_cube_shape();
    glassy.materials = {{"BrainGlass", kMaterialTranslucent, {}, {}}};
    const std::string cube = put_shape("glassy.dts", glassy);

    RendererScene scene;
    // Far beyond both cubes, the farther being about 500 away. What keeps that one out of the copy
    // is then its place beside the view, not its distance.
    scene.visible_distance = 10000.0f;
    scene.fog_distance = 10000.0f;
    GraphicsExtras glass = cheap_graphics_extras();
    glass.glass_jar = true;
    auto r = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, scene,
                             with_extras(glass), shared_, timing_on());
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->timer.has_value());

    struct Case {
        const char* name;
        float x;
        bool copied;
    };
    const Case kCases[] = {{"ahead", 0.0f, true}, {"far off to the side", 500.0f, false}};
    constexpr std::uint32_t kSize = 32;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DynamicInstance instance;
        instance.shape = cube;
        // Element 12 is the translation along x, so the cube moves sideways while the camera stays
        // 10 back from the origin.
        instance.model[12] = c.x;
        const std::vector<DynamicInstance> instances{instance};
        // One renderer serves both cases, so this call has to replace the instance of the case
        // before; a cube left over from "ahead" would still cause a copy in the second case.
        build_dynamic_instances_default(*r, g.queue, instances);
        gpu::Texture target = red_output(g, kSize, kSize);
        RenderView view;
        view.position = {0.0f, -10.0f, 0.0f};
        ASSERT_TRUE(
            render_frame(*r, {g.device, g.queue, target.create_view(), kSize, kSize}, view, 0.0f));
        // Asked after the frame, with the matrix the renderer holds by then, so that the region
        // and the marks speak of the same view.
        const auto region = frame_glass_region(*r, r->globals.view_proj, kSize, kSize);
        ASSERT_EQ(region.has_value(), c.copied);
        const std::vector<std::string> marks = frame_marks(*r->timer);
        const bool copy_mark = std::find(marks.begin(), marks.end(), "glass copy") != marks.end();
        EXPECT_EQ(copy_mark, c.copied);
        if (region) {
            // Around the centre, well short of the whole target.
            EXPECT_LT(region->x, kSize / 2);
            EXPECT_GT(region->x + region->width, kSize / 2);
            EXPECT_LT(region->width, kSize);
            EXPECT_LT(region->height, kSize);
            const Rgba centre =
                test::rgba_pixel_at(read_texture_pixels(g.device, g.queue, target, kSize, kSize,
                                                        TextureFormat::rgba8unorm),
                                    kSize, kSize / 2, kSize / 2);
            // The output began in exactly this red, so another colour shows that the frame reached
            // the centre.
            EXPECT_NE(centre, (Rgba{255, 0, 0, 255}));
        }
    }
}

// A cube of one material in front of the camera, its texels all of one
// alpha, against the frame without it: a blended or an additive surface
// whose texels have no alpha leaves the scene behind it to the bit, any
// alpha shows, and glass shows over texels of none too.
TEST_F(FrameGlassTest, SurfacesShowWhereTheirTexelsHaveAlphaAndGlassAlways) {
    KR_HEADLESS_GPU(g);
    struct Case {
        const char* material;
        std::uint32_t flags;
        std::uint8_t alpha;
        bool glass;
        bool shows;
    };
    // Zero and one sit on either side of the rule: zero must change nothing and one, the smallest
    // alpha a byte can hold, must already show. The glass row repeats the blended flag with alpha
    // 0 and expects the opposite result.
    const Case kCases[] = {
        {"blended0", kMaterialTranslucent, 0, false, false},
        {"blended1", kMaterialTranslucent, 1, false, true},
        {"blended128", kMaterialTranslucent, 128, false, true},
        {"additive0", kMaterialAdditive, 0, false, false},
        {"additive1", kMaterialAdditive, 1, false, true},
        {"additive128", kMaterialAdditive, 128, false, true},
        {"BrainGlass", kMaterialTranslucent, 0, true, true},
    };
    constexpr std::uint32_t kSize = 32;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.material);
        std::vector<std::uint8_t> texels(4 * 4 * 4, 200);
        // Alpha is the fourth byte of each texel, at 3, 7 and so on up to 63. The colour bytes
        // stay at 200 even where alpha is 0, so a surface that ignored its alpha would be noticed.
        for (std::size_t i = 3; i < texels.size(); i += 4) {
            texels[i] = c.alpha;
        }
        const std::string texture = to_ascii_lower(c.material) + ".png";
        ASSERT_TRUE(stbi_write_png((dir_ / texture).string().c_str(), 4, 4, 4, texels.data(), 16));
        assets::Shape shape = test::red_cube_shape();
        shape.materials = {{c.material, c.flags, {}, {}}};
        const std::string cube = put_shape(std::string(c.material) + ".dts", shape);

        RendererScene scene;
        scene.visible_distance = 10000.0f;
        scene.fog_distance = 10000.0f;
        GraphicsExtras extras = cheap_graphics_extras();
        extras.glass_jar = c.glass;
        auto r = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, scene,
                                 with_extras(extras), shared_);
        ASSERT_TRUE(r.ok()) << r.error();
        RenderView view;
        view.position = {0.0f, -10.0f, 0.0f};
        // Both pictures come from the same renderer and view, so the instances are the only
        // difference between them. The frame is checked with EXPECT_TRUE because the ASSERT macros
        // return without a value, which a lambda returning a pixel cannot do.
        const auto centre = [&](const std::vector<DynamicInstance>& instances) {
            build_dynamic_instances_default(*r, g.queue, instances);
            gpu::Texture target = red_output(g, kSize, kSize);
            EXPECT_TRUE(render_frame(*r, {g.device, g.queue, target.create_view(), kSize, kSize},
                                     view, 0.0f));
            return test::rgba_pixel_at(read_texture_pixels(g.device, g.queue, target, kSize, kSize,
                                                           TextureFormat::rgba8unorm),
                                       kSize, kSize / 2, kSize / 2);
        };
        DynamicInstance instance;
        instance.shape = cube;
        // The empty list draws the scene alone, and this picture is the reference for the next
        // one.
        const Rgba behind = centre({});
        const Rgba drawn = centre({instance});
        const auto text = [](const Rgba& p) {
            return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b) +
                   " " + std::to_string(p.a);
        };
        // Compares the four channels together, so one step in a single channel counts as showing.
        // The message spells out both pixels, since the comparison itself would report only true
        // or false.
        EXPECT_EQ(drawn != behind, c.shows)
            << "behind " << text(behind) << ", drawn " << text(drawn);
    }
}

}  // namespace
}  // namespace kr::render
