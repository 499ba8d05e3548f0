#include "menu/toolkit_painter.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "menu/hud.h"
#include "render/device_setup.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/image_files.h"
#include "support/recording_painter.h"
#include "support/rgba_pixels.h"
#include "support/temp_dir.h"

// The toolkit painter on the headless device: the HUD painted by our GUI
// renderer and read back, on an 800 x 600 target at the zoom the window
// gives an 800 x 600 window at the default HUD scale (0.75 x 800 / 960).
namespace kr::menu {
namespace {

using render::gpu::TextureFormat;
using test::RgbaPixel;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
constexpr float kZoom = 0.625f;
// The target's clear colour, in bytes.
constexpr int kBackground[3] = {51, 102, 153};

class ToolkitPainterTest : public test::TempDirTest {
protected:
    // Paints `draw` on the painter of one HUD frame and reads the target.
    template <class Draw>
    std::vector<std::uint8_t> paint(test::HeadlessGpu& g, Draw draw) {
        render::gpu::Texture texture = render::create_capture_texture(
            g.device, "hud target", kWidth, kHeight, TextureFormat::rgba8unorm);
        const render::DrawTarget target{g.device, g.queue, texture.create_view(), kWidth, kHeight};
        test::clear_view(
            g, target.view,
            {kBackground[0] / 255.0, kBackground[1] / 255.0, kBackground[2] / 255.0, 1.0});
        auto layer = render::create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
        layer->zoom = kZoom;
        render::begin_gui_frame(*layer, kWidth, kHeight, 1.0f / 60.0f);
        {
            ToolkitPainter painter(*layer);
            draw(painter);
        }
        render::end_gui_frame(*layer);
        render::paint_gui(*layer, target, "hud");
        return render::read_texture_pixels(g.device, g.queue, texture, kWidth, kHeight,
                                           TextureFormat::rgba8unorm);
    }
};

int px(float points) {
    return static_cast<int>(points * kZoom);
}

TEST_F(ToolkitPainterTest, DrawsTheClockPanelAndTheLivesWhereTheHudPutsThem) {
    KR_HEADLESS_GPU(g);
    std::filesystem::create_directories(dir_ / "ui/icons");
    ASSERT_TRUE(
        test::write_png(dir_ / "ui/icons/lives.png", test::filled_picture(64, 64, 200, 100, 50)));
    HudTextures textures{dir_, {}, {}, {}};
    HudView view;
    view.clock_text = "04:59";
    view.lives = LivesView{std::nullopt, 2};
    Rect screen;
    float ppp = 0;
    float clock_width = 0;
    float clock_height = 0;
    const auto pixels = paint(g, [&](Painter& painter) {
        screen = painter.screen();
        ppp = painter.pixels_per_point();
        const LaidOutText clock =
            lay_out_hud_text(painter, "04:59", FontFamily::display, 34, kHudText);
        clock_width = clock.width;
        clock_height = clock.height;
        hud_ui(painter, view, textures);
    });
    EXPECT_EQ(screen, (Rect{0, 0, 1280, 960}));
    EXPECT_FLOAT_EQ(ppp, kZoom);
    const auto at = [&](int x, int y) { return test::rgba_pixel_at(pixels, kWidth, x, y); };

    // The clock panel: the text's size + (28, 12), centred on 640, top at 18.
    const float x0 = 640 - (clock_width + 28) * 0.5f;
    const float x1 = 640 + (clock_width + 28) * 0.5f;
    const float y1 = 18 + clock_height + 12;
    // Its orange bar along the top, 6 in from either side.
    for (int x = px(x0 + 6) + 1; x < px(x1 - 6) - 1; ++x) {
        ASSERT_EQ(at(x, 11), (RgbaPixel{226, 142, 82, 255})) << x;
    }
    // The panel fill (28, 31, 27, 205) over the background, between the
    // panel's left edge and the text, and the background just outside.
    for (int y = px(24); y < px(y1 - 4); ++y) {
        for (int x = px(x0 + 2); x < px(x0 + 11); ++x) {
            const RgbaPixel p = at(x, y);
            EXPECT_NEAR(p.r, 28 + kBackground[0] * 50 / 255, 2) << x << " " << y;
            EXPECT_NEAR(p.g, 31 + kBackground[1] * 50 / 255, 2) << x << " " << y;
            EXPECT_NEAR(p.b, 27 + kBackground[2] * 50 / 255, 2) << x << " " << y;
        }
        const RgbaPixel outside = at(px(x0 - 4), y);
        EXPECT_EQ(outside, (RgbaPixel{51, 102, 153, 255}));
    }
    EXPECT_EQ(at(px(640), px(y1 + 4)), (RgbaPixel{51, 102, 153, 255}));

    // The two life icons, 34 high at (26, 24) and (64, 24), in the picture's
    // colour; between them the plate.
    EXPECT_EQ(at(px(26 + 17), px(24 + 17)), (RgbaPixel{200, 100, 50, 255}));
    EXPECT_EQ(at(px(64 + 17), px(24 + 17)), (RgbaPixel{200, 100, 50, 255}));
    const RgbaPixel plate = at(px(62), px(40));
    EXPECT_LT(plate.b, kBackground[2]);
    EXPECT_EQ(at(px(18 + 38 * 2 - 4 + 16 + 4), px(40)), (RgbaPixel{51, 102, 153, 255}));
}

TEST_F(ToolkitPainterTest, TexturesAreSampledAsTheirOptionsSay) {
    // A red and a blue texel stretched over 200 pixels, the coordinates
    // running 0..2: the pixel at 100 lies on the border of the two texels,
    // the one at 110 past the texture's right edge.
    KR_HEADLESS_GPU(g);
    const std::vector<std::uint8_t> texels{255, 0, 0, 255, 0, 0, 255, 255};
    struct Case {
        TextureOptions options;
        RgbaPixel past_edge;
    };
    const RgbaPixel red{255, 0, 0, 255};
    const RgbaPixel blue{0, 0, 255, 255};
    for (const Case& c : {Case{{true, false}, blue}, Case{{true, true}, red},
                          Case{{false, false}, blue}, Case{{false, true}, {}}}) {
        SCOPED_TRACE(::testing::Message() << c.options.nearest << c.options.repeat);
        TextureHandle texture;
        const auto pixels = paint(g, [&](Painter& painter) {
            texture = painter.new_texture("two texels", 2, 1, texels, c.options);
            painter.image(*texture, {0, 0, 320, 160}, {0, 0}, {2, 1}, {255, 255, 255, 255});
        });
        const auto at = [&](int x) { return test::rgba_pixel_at(pixels, kWidth, x, 50); };
        if (c.options.nearest) {
            EXPECT_EQ(at(20), red);
            EXPECT_EQ(at(48), red);
            EXPECT_EQ(at(52), blue);
            EXPECT_EQ(at(110), c.past_edge);
        } else {
            // Half one texel, half the other on their border.
            const RgbaPixel border = at(50);
            EXPECT_GT(border.r, 90);
            EXPECT_GT(border.b, 90);
            if (!c.options.repeat) {
                EXPECT_EQ(at(110), c.past_edge);
            } else {
                // Wrapped: blending from blue back into red.
                EXPECT_GT(at(100).r, 90);
                EXPECT_GT(at(100).b, 90);
            }
        }
    }
}

TEST(ToolkitPainter, SmoothedEdgesAddNoLight) {
    // The toolkit smooths a shape's edge towards its colour at alpha 0; in
    // premultiplied blending that colour would be added as light around
    // every shape unless the painter makes it black.
    KR_HEADLESS_GPU(g);
    auto layer = render::create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    layer->zoom = kZoom;
    render::begin_gui_frame(*layer, kWidth, kHeight, 1.0f / 60.0f);
    {
        ToolkitPainter painter(*layer);
        painter.circle_filled({320, 320}, 80, {255, 255, 255, 255});
        painter.polyline(cut_corner_octagon({10, 10, 90, 50}, 6), true, 1, kHudPanelOutline);
    }
    render::end_gui_frame(*layer);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(layer->context);
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    int edge = 0;
    int lit = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if ((v.col & IM_COL32_A_MASK) == 0) {
                ++edge;
                lit += v.col != 0 ? 1 : 0;
            }
        }
    }
    ImGui::SetCurrentContext(previous);
    EXPECT_GT(edge, 0);
    EXPECT_EQ(lit, 0);
}

TEST(ToolkitPainter, ATextIsDrawnFromABakeOfItsPixelSizeFromTheNextFrameOn) {
    // A 30-point title at 1.5 pixels per point: 45 physical pixels, a size
    // the layer has not baked.
    KR_HEADLESS_GPU(g);
    constexpr float kPpp = 1.5f;
    auto layer = render::create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    layer->zoom = kPpp;
    TextLayoutJob job;
    job.sections = {{"KORVEL Hangar", opaque(0xE3D6B0)}};
    job.family = FontFamily::display;
    job.size = 30.0f;
    render::begin_gui_frame(*layer, 1920, 1080, 1.0f / 60.0f);
    {
        ToolkitPainter painter(*layer);
        const LaidOutText first = painter.lay_out(job);
        EXPECT_FLOAT_EQ(toolkit_font(layer->context, FontFamily::display, 30.0f, kPpp)->FontSize,
                        render::kToolkitFontPixels);
        painter.text({100, 100}, first);
    }
    render::end_gui_frame(*layer);

    render::begin_gui_frame(*layer, 1920, 1080, 1.0f / 60.0f);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(layer->context);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 white = list->_Data->TexUvWhitePixel;
    const float atlas_height = static_cast<float>(ImGui::GetIO().Fonts->TexHeight);
    ImGui::SetCurrentContext(previous);
    const ImFont* font = toolkit_font(layer->context, FontFamily::display, 30.0f, kPpp);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, 45.0f);
    int begin = 0;
    int end = 0;
    {
        ToolkitPainter painter(*layer, list);
        const LaidOutText laid = painter.lay_out(job);
        // The tests' recording painter measures what the window draws.
        test::RecordingPainter recording({0, 0, 1280, 720}, kPpp);
        EXPECT_EQ(recording.lay_out(job), laid);
        EXPECT_GT(laid.width, 100.0f);
        begin = list->VtxBuffer.Size;
        // The widgets put the baseline on a whole physical pixel.
        painter.text({100, std::round((101 + laid.baseline) * kPpp) / kPpp - laid.baseline}, laid);
        end = list->VtxBuffer.Size;
    }
    render::end_gui_frame(*layer);
    // One quad per visible glyph, each as many physical pixels high as its
    // image has texels, its rows on whole pixels.
    ASSERT_EQ(end - begin, 12 * 4);
    for (int q = begin; q < end; q += 4) {
        const ImDrawVert& a = list->VtxBuffer[q];
        const ImDrawVert& b = list->VtxBuffer[q + 2];
        ASSERT_NE(a.uv.x, white.x);
        EXPECT_NEAR((b.pos.y - a.pos.y) * kPpp, (b.uv.y - a.uv.y) * atlas_height, 1e-3) << q;
        EXPECT_NEAR(a.pos.y * kPpp, std::round(a.pos.y * kPpp), 1e-3) << q;
        EXPECT_NEAR(b.pos.y * kPpp, std::round(b.pos.y * kPpp), 1e-3) << q;
    }
}

TEST(ToolkitPainter, ABakedTitleHasHardEdgesWhereTheScaledRasterIsSoft) {
    // White capitals on black at 1.5 pixels per point, 45 pixels high: the
    // first frame scales the 18-pixel raster, the second draws the bake of
    // 45. Stems and bars of a sharp text are whole pixels with few pixels
    // between ink and background.
    KR_HEADLESS_GPU(g);
    constexpr float kPpp = 1.5f;
    constexpr std::uint32_t kW = 480;
    constexpr std::uint32_t kH = 120;
    auto layer = render::create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    layer->zoom = kPpp;
    TextLayoutJob job;
    job.sections = {{"HELL TEE", {255, 255, 255, 255}}};
    job.family = FontFamily::display;
    job.size = 30.0f;
    std::vector<int> soft;
    std::vector<int> ink;
    for (int frame = 0; frame < 2; ++frame) {
        render::gpu::Texture texture = render::create_capture_texture(
            g.device, "title target", kW, kH, TextureFormat::rgba8unorm);
        const render::DrawTarget target{g.device, g.queue, texture.create_view(), kW, kH};
        {
            render::gpu::CommandEncoder encoder = g.device.create_command_encoder();
            {
                render::gpu::RenderPass pass = encoder.begin_render_pass(
                    {"clear", {test::cleared(target.view, {0.0, 0.0, 0.0, 1.0})}, {}});
            }
            g.queue.submit(encoder.finish());
        }
        render::begin_gui_frame(*layer, kW, kH, 1.0f / 60.0f);
        {
            ToolkitPainter painter(*layer);
            const LaidOutText laid = painter.lay_out(job);
            painter.text({10, std::round((20 + laid.baseline) * kPpp) / kPpp - laid.baseline},
                         laid);
        }
        render::end_gui_frame(*layer);
        render::paint_gui(*layer, target, "menu");
        const auto pixels = render::read_texture_pixels(g.device, g.queue, texture, kW, kH,
                                                        TextureFormat::rgba8unorm);
        int between = 0;
        int full = 0;
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const int r = test::rgba_pixel_at(pixels, kW, x, y).r;
                between += r > 40 && r < 215 ? 1 : 0;
                full += r >= 215 ? 1 : 0;
            }
        }
        soft.push_back(between);
        ink.push_back(full);
    }
    EXPECT_GT(ink[1], 0);
    EXPECT_LT(soft[1] * 2, soft[0]);
}

}  // namespace
}  // namespace kr::menu
