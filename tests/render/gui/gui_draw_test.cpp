#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/device_setup.h"
#include "render/gui/gui_draw.h"
#include "support/headless_gpu.h"
#include "support/rgba_pixels.h"

// The engine's GUI drawn on the headless device and read back: batching,
// clipping, colours on sRGB and linear targets, the canvas fitted into the
// target, the frame's passes, and texts drawn right when the glyph atlas
// fills up in the middle of a draw.
namespace kr::render {
namespace {

using gpu::TextureFormat;
using test::RgbaPixel;

struct Canvas {
    test::HeadlessGpu& g;
    gpu::Texture texture;
    DrawTarget target;
    TextureFormat format;

    Canvas(test::HeadlessGpu& gpu, std::uint32_t width, std::uint32_t height,
           TextureFormat texture_format = TextureFormat::rgba8unorm)
        : g(gpu), format(texture_format) {
        texture = create_capture_texture(g.device, "gui target", width, height, format);
        target = {g.device, g.queue, texture.create_view(), width, height};
        clear({0.0, 0.0, 0.0, 1.0});
    }

    void clear(gpu::Color colour) {
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        {
            gpu::RenderPass pass =
                encoder.begin_render_pass({"clear", {test::cleared(target.view, colour)}, {}});
        }
        g.queue.submit(encoder.finish());
    }

    std::vector<std::uint8_t> pixels() const {
        return read_texture_pixels(g.device, g.queue, texture, target.width, target.height, format);
    }

    RgbaPixel at(std::uint32_t x, std::uint32_t y) const {
        return test::rgba_pixel_at(pixels(), target.width, x, y);
    }
};

GuiText text(std::string line, float size, float x, float y, GuiClip clip) {
    GuiText item;
    item.text = std::move(line);
    item.size = size;
    item.x = x;
    item.y = y;
    item.clip = clip;
    return item;
}

int lit_pixels(const std::vector<std::uint8_t>& pixels) {
    int lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        lit += pixels[i] > 128 ? 1 : 0;
    }
    return lit;
}

TEST(GuiDraw, QuadsOfOneTextureAndScissorShareADrawCall) {
    KR_HEADLESS_GPU(g);
    Canvas canvas(g, 64, 32);
    auto gui = gui_pipeline(g.device, g.queue, canvas.format);

    GuiDrawList two_rects;
    two_rects.canvas_width = 64;
    two_rects.canvas_height = 32;
    two_rects.rects = {{2, 2, 4, 4, 0xff0000ff}, {10, 2, 4, 4, 0xff00ff00}};
    GuiDrawStats stats = draw_gui(*gui, canvas.target, two_rects);
    EXPECT_EQ(stats.vertices, 12u);
    EXPECT_EQ(stats.batches, 1u);
    EXPECT_EQ(stats.passes, 1u);
    EXPECT_EQ(canvas.at(3, 3), (RgbaPixel{255, 0, 0, 255}));
    EXPECT_EQ(canvas.at(11, 5), (RgbaPixel{0, 255, 0, 255}));
    EXPECT_EQ(canvas.at(8, 3), (RgbaPixel{0, 0, 0, 255}));

    // A text (every glyph one batch) and a rectangle: two.
    GuiDrawList text_and_rect = two_rects;
    text_and_rect.rects.resize(1);
    text_and_rect.texts = {text("Hello", 10.0f, 20.0f, 20.0f, {0, 0, 64, 32})};
    stats = draw_gui(*gui, canvas.target, text_and_rect);
    EXPECT_EQ(stats.vertices, 6u * 5 + 6);
    EXPECT_EQ(stats.batches, 2u);
    EXPECT_EQ(stats.passes, 1u);

    // Two texts with different clips: a batch each.
    GuiDrawList two_clips;
    two_clips.canvas_width = 64;
    two_clips.canvas_height = 32;
    two_clips.texts = {text("Hi", 10.0f, 2.0f, 14.0f, {0, 0, 32, 32}),
                       text("Hi", 10.0f, 34.0f, 14.0f, {32, 0, 32, 32})};
    EXPECT_EQ(draw_gui(*gui, canvas.target, two_clips).batches, 2u);
}

TEST(GuiDraw, AClippedAwayTextRecordsNoPass) {
    KR_HEADLESS_GPU(g);
    Canvas canvas(g, 32, 32);
    canvas.clear({0.0, 0.0, 1.0, 1.0});
    auto gui = gui_pipeline(g.device, g.queue, canvas.format);
    GuiDrawList list;
    list.canvas_width = 32;
    list.canvas_height = 32;
    // The text lies on the target, its clip beside it.
    list.texts = {text("Hidden", 12.0f, 2.0f, 20.0f, {40, 0, 10, 10}),
                  text("Hidden", 12.0f, 2.0f, 20.0f, {0, 0, 0, 32})};
    const GuiDrawStats stats = draw_gui(*gui, canvas.target, list);
    EXPECT_EQ(stats.vertices, 0u);
    EXPECT_EQ(stats.batches, 0u);
    EXPECT_EQ(stats.passes, 0u);
    for (std::uint32_t x : {2u, 8u, 16u}) {
        EXPECT_EQ(canvas.at(x, 14), (RgbaPixel{0, 0, 255, 255}));
    }
    EXPECT_TRUE(gui->painted.empty());
    // An empty list records none either.
    EXPECT_EQ(draw_gui(*gui, canvas.target, GuiDrawList{}).passes, 0u);
}

TEST(GuiDraw, ColoursAreLinearOnAnSrgbTarget) {
    EXPECT_FLOAT_EQ(srgb_to_linear(128.0f / 255.0f), 0.2158605f);
    std::vector<GuiVertex> vertices;
    std::vector<GuiBatch> batches;
    for (bool srgb : {true, false}) {
        SCOPED_TRACE(srgb);
        vertices.clear();
        GuiBatchState state;
        state.width = 10.0f;
        state.height = 10.0f;
        state.srgb = srgb;
        state.vertices = &vertices;
        state.batches = &batches;
        push_quad(state, false, -1.0f, 1.0f, 1.0f, -1.0f, 0, 0, 1, 1, 0x80808080u, {0, 0, 10, 10});
        ASSERT_EQ(vertices.size(), 6u);
        const float expected = srgb ? 0.2158605f : 128.0f / 255.0f;
        EXPECT_NEAR(vertices[0].r, expected, 1e-6f);
        EXPECT_NEAR(vertices[0].g, expected, 1e-6f);
        EXPECT_NEAR(vertices[0].b, expected, 1e-6f);
        // Alpha is never converted.
        EXPECT_NEAR(vertices[0].a, 128.0f / 255.0f, 1e-6f);
    }

    // Read back, an opaque 128 grey comes out as 128 on both targets: the
    // sRGB target encodes the linear value again.
    KR_HEADLESS_GPU(g);
    for (TextureFormat format : {TextureFormat::rgba8unorm_srgb, TextureFormat::rgba8unorm}) {
        SCOPED_TRACE(gpu::texture_format_name(format));
        Canvas canvas(g, 8, 8, format);
        auto gui = gui_pipeline(g.device, g.queue, format);
        EXPECT_EQ(gui->srgb, format == TextureFormat::rgba8unorm_srgb);
        GuiDrawList list;
        list.canvas_width = 8;
        list.canvas_height = 8;
        list.rects = {{0, 0, 8, 8, 0xff808080u}};
        draw_gui(*gui, canvas.target, list);
        const RgbaPixel p = canvas.at(4, 4);
        EXPECT_NEAR(p.r, 128, 1);
        EXPECT_NEAR(p.g, 128, 1);
        EXPECT_NEAR(p.b, 128, 1);
    }
}

TEST(GuiDraw, BlendsOverWhatIsThere) {
    KR_HEADLESS_GPU(g);
    Canvas canvas(g, 8, 8);
    canvas.clear({0.0, 0.0, 1.0, 1.0});
    auto gui = gui_pipeline(g.device, g.queue, canvas.format);
    GuiDrawList list;
    list.canvas_width = 8;
    list.canvas_height = 8;
    // Half-transparent red over blue: colour = source x alpha + destination
    // x (1 - alpha).
    list.rects = {{0, 0, 8, 8, 0x800000ffu}};
    draw_gui(*gui, canvas.target, list);
    const RgbaPixel p = canvas.at(2, 2);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 127, 1);
}

TEST(GuiDraw, CanvasIsFittedIntoTheTarget) {
    KR_HEADLESS_GPU(g);
    // A 32 x 16 canvas on a 64 x 64 target: scale 2, centred 16 pixels down.
    // Rectangles stay in target pixels; their clip (the canvas) becomes
    // (0, 16)-(64, 48).
    Canvas canvas(g, 64, 64);
    auto gui = gui_pipeline(g.device, g.queue, canvas.format);
    GuiDrawList list;
    list.canvas_width = 32;
    list.canvas_height = 16;
    list.rects = {{0, 0, 64, 64, 0xffffffffu}};
    draw_gui(*gui, canvas.target, list);
    EXPECT_EQ(canvas.at(10, 15).r, 0);
    EXPECT_EQ(canvas.at(10, 16).r, 255);
    EXPECT_EQ(canvas.at(10, 47).r, 255);
    EXPECT_EQ(canvas.at(10, 48).r, 0);

    // A text's pen and size scale too: the painted record in target pixels.
    list.rects.clear();
    list.texts = {text("Hi", 5.0f, 2.0f, 10.0f, {0, 0, 32, 16})};
    draw_gui(*gui, canvas.target, list);
    ASSERT_EQ(gui->painted.size(), 1u);
    EXPECT_EQ(gui->painted[0].text, "Hi");
    EXPECT_FLOAT_EQ(gui->painted[0].x, 4.0f);
    EXPECT_FLOAT_EQ(gui->painted[0].y, 36.0f);
    EXPECT_FLOAT_EQ(gui->painted[0].size, 10.0f);
}

TEST(GuiDraw, EmptyCanvasAndTargetCountAsOnePixel) {
    KR_HEADLESS_GPU(g);
    // A 0 x 0 canvas is 1 x 1: scale 8 on an 8 x 8 target, the rectangle's
    // clip the whole target.
    Canvas canvas(g, 8, 8);
    auto gui = gui_pipeline(g.device, g.queue, canvas.format);
    GuiDrawList list;
    list.rects = {{0, 0, 4, 4, 0xffffffffu}};
    EXPECT_EQ(draw_gui(*gui, canvas.target, list).batches, 1u);
    EXPECT_EQ(canvas.at(3, 3).r, 255);
    EXPECT_EQ(canvas.at(4, 4).r, 0);

    // A 0 x 0 target: the clip-space divisor is 1, the scale 0, so every
    // clip maps to nothing and nothing is recorded (and nothing divides by
    // zero).
    DrawTarget empty = canvas.target;
    empty.width = 0;
    empty.height = 0;
    list.texts = {text("H", 10.0f, 0.0f, 10.0f, {0, 0, 1, 1})};
    const GuiDrawStats stats = draw_gui(*gui, empty, list);
    EXPECT_EQ(stats.vertices, 0u);
    EXPECT_EQ(stats.passes, 0u);
}

TEST(GuiDraw, TextDrawsWhereItsGlyphsAre) {
    KR_HEADLESS_GPU(g);
    for (TextureFormat format : {TextureFormat::rgba8unorm_srgb, TextureFormat::rgba8unorm}) {
        SCOPED_TRACE(gpu::texture_format_name(format));
        Canvas canvas(g, 64, 32, format);
        auto gui = gui_pipeline(g.device, g.queue, format);
        GuiDrawList list;
        list.canvas_width = 64;
        list.canvas_height = 32;
        // A 20-pixel "H" on the baseline 25, its pen at 10: it stands on rows
        // 5 to 24, its left stem on columns 13 and 14, its bar on rows 13
        // and 14.
        list.texts = {text("H", 20.0f, 10.0f, 25.0f, {0, 0, 64, 32})};
        EXPECT_EQ(draw_gui(*gui, canvas.target, list).batches, 1u);
        EXPECT_EQ(gui->uploaded_generation, gui->atlas.generation);
        const auto pixels = canvas.pixels();
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 13, 5), (RgbaPixel{255, 255, 255, 255}));
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 14, 24), (RgbaPixel{255, 255, 255, 255}));
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 20, 14), (RgbaPixel{255, 255, 255, 255}));
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 20, 10).r, 0);
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 13, 4).r, 0);
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 13, 27).r, 0);
        EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 40, 15).r, 0);
        EXPECT_GT(lit_pixels(pixels), 40);
    }
}

TEST(GuiDraw, AnAtlasFilledMidDrawStillDrawsEveryText) {
    KR_HEADLESS_GPU(g);
    GuiDrawList list;
    list.canvas_width = 256;
    list.canvas_height = 96;
    list.texts = {text("small", 10.0f, 4.0f, 20.0f, {0, 0, 256, 96}),
                  text("BIG", 40.0f, 4.0f, 80.0f, {0, 0, 256, 96})};

    Canvas fresh(g, 256, 96);
    auto fresh_gui = gui_pipeline(g.device, g.queue, fresh.format);
    draw_gui(*fresh_gui, fresh.target, list);
    const auto expected = fresh.pixels();
    ASSERT_GT(lit_pixels(expected), 100);

    // The same list where the atlas has 22 rows left: the small glyphs fit
    // there, the big ones clear the atlas, which empties the small ones'
    // places.
    Canvas filled(g, 256, 96);
    auto gui = gui_pipeline(g.device, g.queue, filled.format);
    gui->atlas.cursor_y = kAtlasSize - 23;
    const GuiDrawStats stats = draw_gui(*gui, filled.target, list);
    EXPECT_EQ(gui->atlas.clears, 1u);
    EXPECT_EQ(stats.vertices, 6u * 8);
    const auto pixels = filled.pixels();
    int differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        differing += std::abs(pixels[i] - expected[i]) > 2 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    ASSERT_EQ(gui->painted.size(), 2u);
    EXPECT_EQ(gui->painted[0].text, "small");
    EXPECT_EQ(gui->painted[1].text, "BIG");
}

TEST(GuiDraw, FramePassesClearThenSceneThenOverlay) {
    KR_HEADLESS_GPU(g);
    Canvas canvas(g, 16, 16);
    auto gui = gui_pipeline(g.device, g.queue, canvas.format);
    // The clear colour where nothing is drawn.
    frame_passes(canvas.target, {}, nullptr, *gui);
    EXPECT_EQ(canvas.at(8, 8), (RgbaPixel{5, 5, 8, 255}));

    std::vector<std::string> order;
    GuiDrawList overlay;
    overlay.canvas_width = 16;
    overlay.canvas_height = 16;
    overlay.rects = {{0, 0, 8, 16, 0xffffffffu}};
    const ScenePass scene = [&](const DrawTarget& target) {
        order.push_back("scene");
        EXPECT_EQ(test::rgba_pixel_at(canvas.pixels(), 16, 12, 8), (RgbaPixel{5, 5, 8, 255}));
        EXPECT_EQ(target.width, 16u);
        canvas.clear({0.0, 1.0, 0.0, 1.0});
    };
    frame_passes(canvas.target, scene, &overlay, *gui);
    EXPECT_EQ(order, std::vector<std::string>{"scene"});
    EXPECT_EQ(canvas.at(4, 8), (RgbaPixel{255, 255, 255, 255}));
    EXPECT_EQ(canvas.at(12, 8), (RgbaPixel{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kr::render
