#include "engine/menu/tank_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "menu/painter.h"
#include "menu/toolkit_painter.h"
#include "render/device_setup.h"
#include "render/gui/toolkit_layer.h"
#include "support/dev_asset_dir.h"
#include "support/headless_gpu.h"
#include "support/rgba_pixels.h"

// The garage preview on the headless device with the development tanks.
namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using render::gpu::TextureFormat;
using test::RgbaPixel;

TEST(TankPreview, EachSideOfTheSizeIsKeptWithin16Through2048) {
    struct Case {
        menu::PixelSize asked, drawn;
    };
    const Case kCases[] = {
        {{0, 0}, {16, 16}},       {{16, 17}, {16, 17}},     {{5000, 100}, {2048, 100}},
        {{15, 2049}, {16, 2048}}, {{2048, 17}, {2048, 17}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.asked.width) + " x " + std::to_string(c.asked.height));
        EXPECT_EQ(clamp_preview_size(c.asked), c.drawn);
    }
}

TEST(TankPreview, YawStepsBy0002AndWrapsAtTwoPi) {
    EXPECT_EQ(advance_preview_yaw(2.7f), 2.7f + 0.002f);
    EXPECT_FLOAT_EQ(advance_preview_yaw(2.7f), 2.702f);
    // 6.2825 + 0.002 = 6.2845, one turn on: 0.0013145.
    EXPECT_NEAR(advance_preview_yaw(6.2825f), 0.0013145f, 1e-6f);
    // Days of turning keep the yaw within one turn and the step whole
    // (unwrapped, the f32 step at a yaw of 8192 would be 0.00195).
    float yaw = 2.7f;
    for (int i = 0; i < 1'000'000; ++i) {
        yaw = advance_preview_yaw(yaw);
        ASSERT_GE(yaw, 0.0f);
        ASSERT_LT(yaw, 6.2831855f);
    }
    EXPECT_NEAR(advance_preview_yaw(yaw) - yaw, 0.002f, 1e-6f);
}

TEST(TankPreview, CameraCirclesTheCentreLevelWithIt) {
    struct Case {
        PreviewOrbit orbit;
        std::array<float, 3> position;
    };
    const std::array<float, 3> centre{1.0f, 2.0f, 0.5f};
    const Case kCases[] = {
        // Yaw 0 looks along +y: the camera stands 6 behind on -y.
        {{0.0f, 6.0f, {0, 0, 0}}, {1.0f, -4.0f, 0.5f}},
        {{1.5707964f, 6.0f, {0, 0, 0}}, {-5.0f, 2.0f, 0.5f}},
        // No distance below 0; the offset moves what it looks at.
        {{0.0f, -3.0f, {0.5f, 0.0f, 1.0f}}, {1.5f, 2.0f, 1.5f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.orbit.yaw);
        const render::ViewCamera camera = preview_camera(c.orbit, centre);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(camera.position[i], c.position[i], 1e-5f) << i;
        }
        EXPECT_EQ(camera.yaw, c.orbit.yaw);
        EXPECT_EQ(camera.pitch, 0.0f);
    }
}

class TankPreviewDraw : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = test::make_headless_gpu();
        KR_HEADLESS_GPU_REQUIRE(made);
        gpu_ = std::make_unique<test::HeadlessGpu>(std::move(*made));
        layer_ =
            render::create_gui_layer(gpu_->device, gpu_->queue, TextureFormat::rgba8unorm_srgb);
    }

    PreviewGpu preview_gpu() { return {gpu_->device, gpu_->queue, *layer_, shared_}; }

    // What the Garage's host records for a development tank.
    void ask(std::uint32_t index, const char* tank, const char* jar, menu::PixelSize size) {
        const fs::path dir = fs::path(KR_DEV_ASSETS_DIR) / "models/tanks";
        states_.host_cache.preview_request = PreviewRequest{dir / tank, dir / jar, index, size};
    }
    void ask(std::uint32_t index, menu::PixelSize size) {
        ask(index, "tank02.dts", "brainjar02.dts", size);
    }

    void draw(float seconds) {
        const Status drawn = render_tank_preview(slot_, preview_gpu(), &states_, seconds);
        ASSERT_TRUE(drawn.ok()) << drawn.error();
    }

    std::vector<std::uint8_t> picture() {
        return render::read_texture_pixels(gpu_->device, gpu_->queue, slot_->target, slot_->width,
                                           slot_->height, TextureFormat::rgba8unorm_srgb);
    }

    std::unique_ptr<test::HeadlessGpu> gpu_;
    render::RenderShared shared_;
    std::unique_ptr<render::GuiLayer> layer_;
    MenuStates states_ = create_menu_states(300.0f);
    std::optional<TankPreview> slot_;
};

TEST_F(TankPreviewDraw, NothingIsDrawnWithoutMenuStatesOrARequest) {
    ask(1, {64, 64});
    ASSERT_TRUE(render_tank_preview(slot_, preview_gpu(), nullptr, 1.0f).ok());
    EXPECT_FALSE(slot_);
    states_.host_cache.preview_request.reset();
    draw(1.0f);
    EXPECT_FALSE(slot_);
    EXPECT_EQ(states_.host_cache.preview_texture, nullptr);
}

// Each step asks (or not) and draws one frame; the texture the menu holds
// is one handle throughout, its target new only when the size changes.
TEST_F(TankPreviewDraw, RequestsAreTakenAtTheirClampedSizeUnderOneTexture) {
    struct Step {
        bool ask;
        std::uint32_t index;
        menu::PixelSize size;
        menu::PixelSize drawn;
        bool new_target;
        int steps;  // yaw steps since the first preview
    };
    const Step kSteps[] = {
        {true, 1, {0, 0}, {16, 16}, true, 1},
        // No request: texture and yaw stay.
        {false, 0, {}, {16, 16}, false, 1},
        // Another tank at the same size keeps the texture; the yaw goes on.
        {true, 2, {16, 16}, {16, 16}, false, 2},
        {true, 2, {16, 17}, {16, 17}, true, 3},
        {true, 3, {5000, 100}, {2048, 100}, true, 4},
    };
    const menu::PainterTexture* handle = nullptr;
    std::shared_ptr<render::gpu::TextureImpl> target;
    float yaw = 2.7f;
    int steps = 0;
    for (const Step& s : kSteps) {
        SCOPED_TRACE(std::to_string(s.size.width) + " x " + std::to_string(s.size.height));
        if (s.ask) {
            ask(s.index, s.size);
        }
        draw(0.5f);
        ASSERT_TRUE(slot_);
        EXPECT_FALSE(states_.host_cache.preview_request);
        EXPECT_EQ(states_.host_cache.preview_index, s.ask ? s.index : kSteps[0].index);
        EXPECT_EQ(states_.host_cache.preview_texture.get(), slot_->texture.get());
        if (handle == nullptr) {
            handle = slot_->texture.get();
        }
        EXPECT_EQ(slot_->texture.get(), handle);
        EXPECT_EQ((menu::PixelSize{slot_->width, slot_->height}), s.drawn);
        EXPECT_EQ((menu::PixelSize{handle->width, handle->height}), s.drawn);
        EXPECT_EQ(slot_->target.size().width, s.drawn.width);
        EXPECT_EQ(slot_->target.size().height, s.drawn.height);
        EXPECT_EQ(slot_->target.format(), TextureFormat::rgba8unorm_srgb);
        EXPECT_EQ(slot_->texture->texture.texture.impl_, slot_->target.impl_);
        EXPECT_EQ(slot_->target.impl_ != target, s.new_target);
        target = slot_->target.impl_;
        for (; steps < s.steps; ++steps) {
            yaw += 0.002f;
        }
        EXPECT_EQ(slot_->orbit.yaw, yaw);
        EXPECT_EQ(slot_->orbit.distance, 6.0f);
        EXPECT_EQ(slot_->renderer.time, 0.5f);
    }
    EXPECT_FLOAT_EQ(yaw, 2.708f);
}

// The Garage draws the preview through its toolkit painter: the tank on a
// clear background, over the menu's panel; later frames show it turned.
TEST_F(TankPreviewDraw, TheTankShowsThroughTheToolkitAndTurns) {
    constexpr std::uint32_t kW = 96;
    constexpr std::uint32_t kH = 64;
    ask(0, "tank01.dts", "brainjar01.dts", {kW, kH});
    draw(1.0f);
    const std::vector<std::uint8_t> first = picture();
    const auto at = [&](const std::vector<std::uint8_t>& p, std::uint32_t x, std::uint32_t y) {
        return test::rgba_pixel_at(p, kW, x, y);
    };
    std::size_t tank = 0;
    for (std::size_t i = 3; i < first.size(); i += 4) {
        tank += first[i] == 255 ? 1u : 0u;
    }
    // The tank fills a good part of the middle; the corners are clear.
    EXPECT_GT(tank, std::size_t{kW} * kH / 10);
    EXPECT_LT(tank, std::size_t{kW} * kH * 9 / 10);
    EXPECT_EQ(at(first, 0, 0), (RgbaPixel{0, 0, 0, 0}));
    EXPECT_EQ(at(first, kW - 1, kH - 1), (RgbaPixel{0, 0, 0, 0}));
    EXPECT_EQ(at(first, kW / 2, kH / 2).a, 255);

    // Painted over a panel colour at (20, 10) through the toolkit painter:
    // the tank's pixels where the preview has them, the panel elsewhere.
    constexpr std::uint32_t kScreenW = 160;
    constexpr std::uint32_t kScreenH = 100;
    const render::gpu::Texture screen = render::create_capture_texture(
        gpu_->device, "garage", kScreenW, kScreenH, TextureFormat::rgba8unorm_srgb);
    const render::DrawTarget target{gpu_->device, gpu_->queue, screen.create_view(), kScreenW,
                                    kScreenH};
    test::clear_view(*gpu_, target.view, {0.2, 0.3, 0.4, 1.0});
    render::begin_gui_frame(*layer_, kScreenW, kScreenH, 1.0f / 60.0f);
    {
        menu::ToolkitPainter painter(*layer_);
        painter.image(*states_.host_cache.preview_texture, {20.0f, 10.0f, 20.0f + kW, 10.0f + kH},
                      {0.0f, 0.0f}, {1.0f, 1.0f}, {255, 255, 255, 255});
    }
    render::end_gui_frame(*layer_);
    render::paint_gui(*layer_, target, "menu");
    const std::vector<std::uint8_t> shown = render::read_texture_pixels(
        gpu_->device, gpu_->queue, screen, kScreenW, kScreenH, TextureFormat::rgba8unorm_srgb);
    const RgbaPixel panel = test::rgba_pixel_at(shown, kScreenW, 5, 5);
    EXPECT_EQ(test::rgba_pixel_at(shown, kScreenW, 20, 10), panel);
    for (std::uint32_t y = 0; y < kH; ++y) {
        for (std::uint32_t x = 0; x < kW; ++x) {
            const RgbaPixel p = at(first, x, y);
            if (p.a == 255) {
                const RgbaPixel q = test::rgba_pixel_at(shown, kScreenW, 20 + x, 10 + y);
                ASSERT_NEAR(q.r, p.r, 2) << x << " " << y;
                ASSERT_NEAR(q.g, p.g, 2) << x << " " << y;
                ASSERT_NEAR(q.b, p.b, 2) << x << " " << y;
            }
        }
    }

    // Five seconds of the Garage at 30 frames a second later: turned by
    // 0.3 radians, the picture is another.
    for (int frame = 1; frame <= 150; ++frame) {
        ask(0, "tank01.dts", "brainjar01.dts", {kW, kH});
        draw(1.0f + static_cast<float>(frame) / 30.0f);
    }
    const std::vector<std::uint8_t> later = picture();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < first.size(); i += 4) {
        changed += first[i] != later[i] || first[i + 3] != later[i + 3] ? 1u : 0u;
    }
    EXPECT_GT(changed, std::size_t{kW} * kH / 50);
}

TEST_F(TankPreviewDraw, ATankShapeThatDoesNotLoadLeavesTheClearBackground) {
    ask(2, "missing.dts", "brainjar02.dts", {32, 32});
    draw(1.0f);
    ASSERT_TRUE(slot_);
    for (std::uint8_t byte : picture()) {
        ASSERT_EQ(byte, 0);
    }
    EXPECT_EQ(states_.host_cache.preview_index, 2u);
    EXPECT_EQ(states_.host_cache.preview_texture.get(), slot_->texture.get());
}

}  // namespace
}  // namespace kr::engine
