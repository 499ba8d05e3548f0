#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/device_setup.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/rgba_pixels.h"

// The GUI toolkit's layer: the canvas zoom, the theme's fonts, and frames
// painted by our renderer on the headless device and read back.
namespace kr::render {
namespace {

using gpu::TextureFormat;
using test::RgbaPixel;

struct Target {
    test::HeadlessGpu& g;
    gpu::Texture texture;
    DrawTarget target;

    Target(test::HeadlessGpu& gpu, std::uint32_t width, std::uint32_t height, gpu::Color colour)
        : g(gpu) {
        texture = create_capture_texture(g.device, "toolkit target", width, height,
                                         TextureFormat::rgba8unorm);
        target = {g.device, g.queue, texture.create_view(), width, height};
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        {
            gpu::RenderPass pass =
                encoder.begin_render_pass({"clear", {test::cleared(target.view, colour)}, {}});
        }
        g.queue.submit(encoder.finish());
    }

    std::vector<std::uint8_t> pixels() const {
        return read_texture_pixels(g.device, g.queue, texture, target.width, target.height,
                                   TextureFormat::rgba8unorm);
    }
};

TEST(ToolkitLayer, ZoomFitsTheMenuCanvasIntoTheWindow) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        float zoom;
    };
    const Case kCases[] = {{320, 200, 0.5f},   {2560, 1080, 1.5f}, {1280, 720, 1.0f},
                           {1920, 1080, 1.5f}, {800, 600, 0.625f}, {0, 0, 0.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_FLOAT_EQ(gui_zoom_for(c.width, c.height), c.zoom);
    }
    GuiLayer layer;
    layer.zoom = 1.00008f;
    fit_gui_zoom(layer, 1280, 720);
    EXPECT_FLOAT_EQ(layer.zoom, 1.00008f);
    layer.zoom = 1.0002f;
    fit_gui_zoom(layer, 1280, 720);
    EXPECT_FLOAT_EQ(layer.zoom, 1.0f);
}

TEST(ToolkitLayer, ThemeFamiliesAreTheFacesWithTheToolkitFontBehind) {
    KR_HEADLESS_GPU(g);
    auto layer = create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    ASSERT_NE(layer->context, nullptr);
    EXPECT_TRUE(theme_installed(layer->context));
    struct Case {
        const char* family;
        const UiFontFace* face;
    };
    const Case kCases[] = {{"proportional", &ui_font().regular},
                           {"kr-game", &ui_font().regular},
                           {"kr-heading", &ui_font().bold},
                           {"kr-display", &display_font()}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.family);
        ImFont* font = gui_font(layer->context, c.family);
        ASSERT_NE(font, nullptr);
        // The face and the toolkit's font merged into it once built.
        begin_gui_frame(*layer, 64, 64, 0.1f);
        end_gui_frame(*layer);
        ASSERT_EQ(font->ConfigDataCount, 2);
        // The toolkit keeps a copy of the face's bytes.
        ASSERT_EQ(static_cast<std::size_t>(font->ConfigData[0].FontDataSize), c.face->bytes.size());
        EXPECT_EQ(
            std::memcmp(font->ConfigData[0].FontData, c.face->bytes.data(), c.face->bytes.size()),
            0);
        EXPECT_TRUE(font->ConfigData[1].MergeMode);
    }
    EXPECT_EQ(gui_font(layer->context, "kr-bold"), nullptr);
    // The proportional family is the toolkit's default font.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(layer->context);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], gui_font(layer->context, "proportional"));
    ImGui::SetCurrentContext(previous);
    // Installing again gives the same families.
    install_fonts(layer->context);
    EXPECT_TRUE(theme_installed(layer->context));

    // A context of its own has the toolkit's fonts only.
    ImGuiContext* bare = ImGui::CreateContext();
    EXPECT_FALSE(theme_installed(bare));
    ImGui::DestroyContext(bare);
}

// A context with the theme installed and its atlas built on the CPU, as a
// layer's first frame leaves it; destroyed with the test.
struct FontContext {
    ImGuiContext* context;
    FontContext() {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(previous);
        install_fonts(context);
        context_atlas().Build();
    }
    ~FontContext() { ImGui::DestroyContext(context); }
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;
    ImFontAtlas& context_atlas() const {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context);
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        ImGui::SetCurrentContext(previous);
        return atlas;
    }
    // The pixel sizes the family is baked at, in the atlas's order.
    std::vector<float> sizes(const char* family) const {
        std::vector<float> out;
        for (const ImFontConfig& config : context_atlas().ConfigData) {
            if (!config.MergeMode && std::strcmp(config.Name, family) == 0) {
                out.push_back(config.SizePixels);
            }
        }
        return out;
    }
};

TEST(ToolkitLayer, BakePixelsAreTheDrawnSizeInWholePixelsWithinBounds) {
    struct Case {
        float points;
        float ppp;
        int pixels;
    };
    const Case kCases[] = {{30.0f, 1.5f, 45},   {10.4f, 1.0f, 10}, {10.6f, 1.0f, 11},
                           {18.0f, 0.625f, 11}, {2.0f, 1.0f, 6},   {200.0f, 1.0f, 128},
                           {-4.0f, 1.0f, 6},    {NAN, 1.0f, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.points) + " at " + std::to_string(c.ppp));
        EXPECT_EQ(font_bake_pixels(c.points, c.ppp), c.pixels);
    }
}

TEST(ToolkitLayer, ASizeAskedForIsBakedBeforeTheNextFrameAndFontsStayPut) {
    FontContext f;
    ImFont* first = gui_font(f.context, "kr-display");
    ASSERT_NE(first, nullptr);
    // Until baked, the nearest bake serves; nothing else changes in the frame.
    EXPECT_EQ(gui_font_at(f.context, "kr-display", 45), first);
    EXPECT_EQ(gui_font_at(f.context, "kr-display", 45), first);
    EXPECT_TRUE(bake_requested_fonts(f.context));
    EXPECT_TRUE(f.context_atlas().IsBuilt());
    const ImFont* baked = gui_font_at(f.context, "kr-display", 45);
    ASSERT_NE(baked, nullptr);
    EXPECT_FLOAT_EQ(baked->FontSize, 45.0f);
    ASSERT_EQ(baked->ConfigDataCount, 2);
    EXPECT_TRUE(baked->ConfigData[1].MergeMode);
    EXPECT_GT(baked->FindGlyph('K')->Y1 - baked->FindGlyph('K')->Y0, 20.0f);
    // The first bake is where it was, still at its size, still the family's.
    EXPECT_EQ(gui_font(f.context, "kr-display"), first);
    EXPECT_FLOAT_EQ(first->FontSize, kToolkitFontPixels);
    EXPECT_EQ(f.sizes("kr-display"), (std::vector<float>{18.0f, 45.0f}));
    EXPECT_EQ(f.sizes("kr-game"), (std::vector<float>{18.0f}));
    // A frame that finds its sizes builds nothing; a size between two bakes
    // draws from the nearer one.
    EXPECT_FALSE(bake_requested_fonts(f.context));
    EXPECT_FLOAT_EQ(gui_font_at(f.context, "kr-display", 40)->FontSize, 45.0f);
    EXPECT_FLOAT_EQ(gui_font_at(f.context, "kr-display", 20)->FontSize, 18.0f);
    EXPECT_EQ(gui_font_at(f.context, "kr-bold", 20), nullptr);
    // Installing again drops the sizes.
    install_fonts(f.context);
    f.context_atlas().Build();
    EXPECT_EQ(f.sizes("kr-display"), (std::vector<float>{18.0f}));
}

TEST(ToolkitLayer, BakedSizesStayBoundedAndAFrameKeepsWhatItDraws) {
    FontContext f;
    // Every size from 6 to 128 pixels in all three families, one per frame.
    for (int pixels = kMinBakePixels; pixels <= kMaxBakePixels; pixels += 3) {
        for (const char* family : {"kr-game", "kr-heading", "kr-display"}) {
            gui_font_at(f.context, family, pixels);
        }
        bake_requested_fonts(f.context);
        for (const char* family : {"kr-game", "kr-heading", "kr-display"}) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(pixels));
            ASSERT_LE(f.sizes(family).size(), 1 + kMaxBakesPerFamily);
            // The size just asked for is there.
            ASSERT_FLOAT_EQ(gui_font_at(f.context, family, pixels)->FontSize,
                            static_cast<float>(pixels));
        }
        bake_requested_fonts(f.context);
    }
    const ImFontAtlas& atlas = f.context_atlas();
    EXPECT_LE(atlas.TexWidth * atlas.TexHeight, 2048 * 4096);

    // A frame asking for more small sizes than a family keeps: after one
    // bake the next frame drops none it drew to make room for the rest, so
    // the atlas is not built again frame after frame.
    std::vector<float> kept;
    for (int frame = 0; frame < 3; ++frame) {
        for (int pixels = 8; pixels < 8 + 2 * static_cast<int>(kMaxBakesPerFamily); ++pixels) {
            gui_font_at(f.context, "kr-game", pixels);
        }
        const bool built = bake_requested_fonts(f.context);
        EXPECT_EQ(built, frame == 0) << frame;
        if (frame == 0) {
            kept = f.sizes("kr-game");
        }
    }
    EXPECT_EQ(f.sizes("kr-game"), kept);
    EXPECT_EQ(kept.size(), 1 + kMaxBakesPerFamily);
}

TEST(ToolkitLayer, StyleColoursArePremultiplied) {
    KR_HEADLESS_GPU(g);
    auto layer = create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    ImGuiContext* plain = ImGui::CreateContext();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(plain);
    const ImVec4 straight = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    ImGui::SetCurrentContext(layer->context);
    const ImVec4 premultiplied = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    ImGui::SetCurrentContext(previous);
    ImGui::DestroyContext(plain);
    ASSERT_LT(straight.w, 1.0f);
    EXPECT_FLOAT_EQ(premultiplied.x, straight.x * straight.w);
    EXPECT_FLOAT_EQ(premultiplied.z, straight.z * straight.w);
    EXPECT_FLOAT_EQ(premultiplied.w, straight.w);
}

TEST(ToolkitLayer, PaintsAWindowWithTextAtTheZoom) {
    KR_HEADLESS_GPU(g);
    Target canvas(g, 320, 200, {0.0, 0.0, 0.0, 1.0});
    auto layer = create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    fit_gui_zoom(*layer, 320, 200);
    ASSERT_FLOAT_EQ(layer->zoom, 0.5f);

    ImGuiContext* previous = ImGui::GetCurrentContext();
    begin_gui_frame(*layer, 320, 200, 0.0f);
    ImGui::SetCurrentContext(layer->context);
    // 640 x 400 units on the 320 x 200 window.
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 640.0f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplayFramebufferScale.y, 0.5f);
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
    ImGui::SetNextWindowSize(ImVec2(400.0f, 200.0f));
    ImGui::Begin("setup", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
    ImGui::PushFont(gui_font(layer->context, "kr-heading"));
    ImGui::TextUnformatted("KORVEL KORVEL");
    ImGui::PopFont();
    ImGui::End();
    ImGui::SetCurrentContext(previous);
    end_gui_frame(*layer);

    const GuiDrawStats stats = paint_gui(*layer, canvas.target, "menu");
    EXPECT_EQ(stats.passes, 1u);
    EXPECT_GE(stats.batches, 1u);
    const auto pixels = canvas.pixels();
    // The window covers pixels (10, 10) to (210, 110): its background is
    // the style's, premultiplied, over black.
    const RgbaPixel background = test::rgba_pixel_at(pixels, 320, 150, 90);
    EXPECT_NEAR(background.r, 0.06 * 0.94 * 255, 1.0);
    EXPECT_EQ(test::rgba_pixel_at(pixels, 320, 250, 150), (RgbaPixel{0, 0, 0, 255}));
    EXPECT_EQ(test::rgba_pixel_at(pixels, 320, 5, 5), (RgbaPixel{0, 0, 0, 255}));
    // The text, 8 units in: bright pixels in the band below the window's
    // top edge and none further down.
    int bright_band = 0;
    int bright_below = 0;
    for (std::uint32_t y = 10; y < 110; ++y) {
        for (std::uint32_t x = 10; x < 210; ++x) {
            const bool bright = test::rgba_pixel_at(pixels, 320, x, y).r > 160;
            (y < 30 ? bright_band : bright_below) += bright ? 1 : 0;
        }
    }
    EXPECT_GT(bright_band, 40);
    EXPECT_EQ(bright_below, 0);
}

TEST(ToolkitLayer, BlendsPremultipliedColoursAndShowsImages) {
    KR_HEADLESS_GPU(g);
    Target canvas(g, 64, 32, {0.0, 0.0, 1.0, 1.0});
    auto layer = create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    const std::uint8_t green[4] = {0, 255, 0, 255};
    const GuiTexture image = new_toolkit_texture(*layer, 1, 1, green);

    ImGuiContext* previous = ImGui::GetCurrentContext();
    begin_gui_frame(*layer, 64, 32, 1.0f / 60.0f);
    ImGui::SetCurrentContext(layer->context);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // Red at half coverage, premultiplied: (128, 0, 0, 128).
    draw->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(32.0f, 32.0f), IM_COL32(128, 0, 0, 128));
    draw->AddImage(gui_texture_id(image), ImVec2(32.0f, 0.0f), ImVec2(64.0f, 32.0f));
    ImGui::SetCurrentContext(previous);
    end_gui_frame(*layer);
    const GuiDrawStats stats = paint_gui(*layer, canvas.target, "hud");
    EXPECT_EQ(stats.batches, 2u);

    const auto pixels = canvas.pixels();
    // 128 + 0 x (1 - 0.5) red, 255 x (1 - 0.5) blue: a straight-alpha blend
    // would give 64 red.
    const RgbaPixel half = test::rgba_pixel_at(pixels, 64, 16, 16);
    EXPECT_NEAR(half.r, 128, 1);
    EXPECT_EQ(half.g, 0);
    EXPECT_NEAR(half.b, 127, 1);
    EXPECT_EQ(test::rgba_pixel_at(pixels, 64, 48, 16), (RgbaPixel{0, 255, 0, 255}));

    // A frame with nothing to draw paints nothing.
    begin_gui_frame(*layer, 64, 32, 1.0f / 60.0f);
    end_gui_frame(*layer);
    EXPECT_EQ(paint_gui(*layer, canvas.target, "hud").passes, 0u);
}

TEST(ToolkitLayer, ColoursKeepTheirValueOnAnSrgbTarget) {
    // The toolkit's colours are sRGB values: on an sRGB target they are
    // decoded for the blend and the target encodes them again, so an opaque
    // 128 grey reads back as written.
    KR_HEADLESS_GPU(g);
    gpu::Texture texture =
        create_capture_texture(g.device, "srgb target", 16, 8, TextureFormat::rgba8unorm_srgb);
    const DrawTarget target{g.device, g.queue, texture.create_view(), 16, 8};
    {
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        {
            gpu::RenderPass pass = encoder.begin_render_pass(
                {"clear", {test::cleared(target.view, {0.0, 0.0, 0.0, 1.0})}, {}});
        }
        g.queue.submit(encoder.finish());
    }
    auto layer = create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm_srgb);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    begin_gui_frame(*layer, 16, 8, 0.1f);
    ImGui::SetCurrentContext(layer->context);
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(8.0f, 8.0f),
                                                  IM_COL32(128, 128, 128, 255));
    ImGui::SetCurrentContext(previous);
    end_gui_frame(*layer);
    EXPECT_EQ(paint_gui(*layer, target, "menu").passes, 1u);
    const auto pixels =
        read_texture_pixels(g.device, g.queue, texture, 16, 8, TextureFormat::rgba8unorm_srgb);
    const RgbaPixel grey = test::rgba_pixel_at(pixels, 16, 4, 4);
    EXPECT_NEAR(grey.r, 128, 1);
    EXPECT_NEAR(grey.b, 128, 1);
    EXPECT_EQ(test::rgba_pixel_at(pixels, 16, 12, 4), (RgbaPixel{0, 0, 0, 255}));
}

}  // namespace
}  // namespace kr::render
