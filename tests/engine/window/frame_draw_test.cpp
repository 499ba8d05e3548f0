/*
 * Checks how a frame is laid out and in what order its layers are called. The first tests call the
 * pure helpers for scale, field of view, crosshair and text with worked numbers. The DrawnFrame
 * tests run draw_frame against a small texture: a test presets what the recording layers answer,
 * draws, then looks at the recorded calls, the painted texts or the pixels. Frame state such as
 * the fps average, the carried effect time and the countdown to the next settings read lives on
 * between draws, so the order of draws within a test matters.
 */
#include "engine/window/frame_draw.h"

#include <cmath>

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "render/device_setup.h"
#include "render/gui/ui_font.h"
#include "support/headless_gpu.h"

namespace kr::engine {
namespace {

using std::chrono::milliseconds;
using test::FrameEngine;

TEST(FrameDraw, HudScaleFitsTheTargetTo960By720) {
    struct Case {
        float width, height, hud_scale, scale;
    };
    // The fit is the smaller of width / 960 and height / 720, at least 0.5, and is multiplied by
    // the HUD scale limited to 0.5..1.5. 1920 x 1080 fits at min(2, 1.5) = 1.5, so 0.75 gives
    // 1.125, 3.0 gives 1.5 x 1.5 = 2.25 and 0.0 gives 1.5 x 0.5 = 0.75. A NaN width drops out and
    // the height decides: 1440 / 720 = 2.
    const Case kCases[] = {
        {1920, 1080, 0.75f, 1.125f}, {640, 480, 0.75f, 0.5f},   {960, 720, 1.0f, 1.0f},
        {100, 100, 1.0f, 0.5f},      {1920, 1080, 3.0f, 2.25f}, {1920, 1080, 0.0f, 0.75f},
        {NAN, 1440, 1.0f, 2.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_FLOAT_EQ(hud_ui_scale(c.width, c.height, c.hud_scale), c.scale);
    }
}

TEST(FrameDraw, ChaseCameraFieldOfView) {
    struct Case {
        const char* name;
        std::optional<shell::SettingValue> camera_fov;
        std::optional<float> tank_fov;
        std::uint32_t width, height;
        float horizontal, vertical;
    };
    // The vertical angle is 2 atan(tan(h / 2) / aspect), with the aspect held to at most 16:9. For
    // 90 degrees at 16:9 that is 2 atan(0.5625) = 58.7155; at 1280 x 1024 it is 2 atan(0.8) =
    // 77.3196. A camera value of 0 gives way to the tank's angle, and with neither usable, as for
    // -5 without a tank, 90 is taken.
    const Case kCases[] = {
        {"1920 x 1080", shell::SettingValue::Int{90}, std::nullopt, 1920, 1080, 90, 58.7155f},
        {"aspect capped at 16:9", shell::SettingValue::Int{90}, std::nullopt, 2560, 1080, 90,
         58.7155f},
        {"1280 x 1024", shell::SettingValue::Int{90}, std::nullopt, 1280, 1024, 90, 77.3196f},
        {"0 takes the tank's", shell::SettingValue::Int{0}, 70.0f, 1920, 1080, 70, 42.9957f},
        {"none without a tank", std::nullopt, std::nullopt, 1920, 1080, 90, 58.7155f},
        {"500 limited", shell::SettingValue::Text{"500"}, 70.0f, 1920, 1080, 179, 178.2223f},
        {"negative", shell::SettingValue::Float{-5}, std::nullopt, 1920, 1080, 90, 58.7155f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The horizontal angle goes on into the vertical one, so a row checks the two steps as
        // draw_frame needs them chained.
        const float h = horizontal_fov_degrees(c.camera_fov, c.tank_fov);
        EXPECT_FLOAT_EQ(h, c.horizontal);
        EXPECT_NEAR(vertical_fov_degrees(h, c.width, c.height), c.vertical, 1e-3f);
    }
}

TEST(FrameDraw, CrosshairIsTwoCentredSquares) {
    struct Case {
        std::uint32_t width, height;
        render::GuiRect back, front;
    };
    // The squares grow in whole steps with the target: 2160 lines double the 4 and 2 pixels of
    // 1080, while 720 lines still get the full 4 and 2. The corner is the centre less half the
    // size, 1920 / 2 - 4 / 2 = 958.
    const Case kCases[] = {
        {1920, 1080, {958, 538, 4, 4, 0xc8000000}, {959, 539, 2, 2, 0xffffffff}},
        {3840, 2160, {1916, 1076, 8, 8, 0xc8000000}, {1918, 1078, 4, 4, 0xffffffff}},
        {1280, 720, {638, 358, 4, 4, 0xc8000000}, {639, 359, 2, 2, 0xffffffff}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width));
        const render::GuiDrawList list = crosshair_list(c.width, c.height);
        ASSERT_EQ(list.rects.size(), 2u);
        EXPECT_TRUE(list.texts.empty());
        for (int i = 0; i < 2; ++i) {
            // The dark square has to be first in the list, as the white one is painted over its
            // middle.
            const render::GuiRect& want = i == 0 ? c.back : c.front;
            const render::GuiRect& got = list.rects[i];
            EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height, got.colour),
                      std::tie(want.x, want.y, want.width, want.height, want.colour));
        }
        EXPECT_EQ(list.canvas_width, c.width);
        EXPECT_EQ(list.canvas_height, c.height);
    }
}

TEST(FrameDraw, DescribesTheCanvas) {
    // Without any dialog there is no content to name, and the text says so instead of being blank.
    EXPECT_EQ(describe_canvas({}), "(empty)");
    EXPECT_EQ(describe_canvas({{LegacyGui::PlayGui, 0}, {LegacyGui::MessageHud, 2}}),
              "content PlayGui, dialog MessageHud (layer 2)");
    EXPECT_EQ(describe_canvas({{LegacyGui::loadingGui, 0}}), "content loadingGui");
}

TEST(FrameDraw, FpsTextSitsTopRight) {
    render::GuiText text;
    text.bold = true;
    // Zero fps stands for no average yet and gives the dashes instead of a number.
    layout_fps_text(text, 0, 0, 1920, 1080, 0.75f);
    EXPECT_EQ(text.text, "-- fps");
    // s = 1.125: size round(9.7875) = 10, y = round((45 - 10) / 2 + 10) = 28.
    EXPECT_EQ(text.size, 10.0f);
    EXPECT_EQ(text.y, 28.0f);
    const float w = render::measure_gui_text("-- fps", 10.0f, true);
    // The text ends 20 pixels from the right edge, but a long text starts no further left than
    // 191.25 = 170 x 1.125 pixels from that edge.
    EXPECT_EQ(text.x, std::round(std::max(1920.0f - 20.0f - w, 1920.0f - 191.25f)));
    EXPECT_EQ(text.clip.width, 1920u);
    EXPECT_EQ(text.clip.height, 1080u);

    // The same text object is laid out again, so its earlier content and size have to be replaced.
    // 59.94 is rounded to a whole 60 and 16.683 to one decimal.
    layout_fps_text(text, 59.94, 16.683, 640, 480, 0.75f);
    EXPECT_EQ(text.text, "60 fps \xc2\xb7 16.7 ms");
    // s = 0.5: the size stops at 8.
    EXPECT_EQ(text.size, 8.0f);
}

// The frame on the headless device, with recording layers.
struct DrawnFrame : ::testing::Test {
    static constexpr std::uint32_t kWidth = 64;
    static constexpr std::uint32_t kHeight = 48;

    void SetUp() override {
        auto made = test::make_headless_gpu();
        KR_HEADLESS_GPU_REQUIRE(made);
        gpu = std::move(*made);
        // The device has to be in gpu by now, since use() builds the frame state and its pipelines
        // on it.
        f.use(gpu);
        image = render::create_capture_texture(gpu.device, "frame", kWidth, kHeight,
                                               render::gpu::TextureFormat::rgba8unorm);
        target = {gpu.device, gpu.queue, image.create_view(), kWidth, kHeight};
        // PlayGui as content is the starting point of the tests below; the loading GUI in its
        // place would keep the scene from being drawn.
        f.host().legacy.dialogs = {{LegacyGui::PlayGui, 0}};
    }
    std::vector<std::string> painted() const {
        std::vector<std::string> texts;
        for (const auto& p : f.engine->graphics->frame->gui_pipeline->painted) {
            texts.push_back(p.text);
        }
        return texts;
    }
    void draw(float elapsed = 16) {
        // Cleared first, so that the list holds the calls of one frame alone.
        f.layers->calls.clear();
        draw_frame(*f.engine, target, elapsed);
    }

    // Members are destroyed in reverse order, so the target, the image and the engine go before
    // the device they were made on.
    test::HeadlessGpu gpu;
    FrameEngine f;
    render::gpu::Texture image;
    render::DrawTarget target;
};

TEST_F(DrawnFrame, LayersComeInTheirOrderAndGates) {
    using Calls = std::vector<std::string>;
    // The blocks below share one engine and build on each other: what a block sets stays in force
    // for the next.
    test::RecordingLayers& layers = *f.layers;
    shell::set_setting_string(f.host().user.vars, "graphics.show_fps", "0");
    {
        SCOPED_TRACE("nothing to draw: only the clear pass");
        draw();
        // Without a camera pose from prepare_world the effects, lights and flame sprites are
        // passed over, yet the game view is still asked for.
        EXPECT_EQ(layers.calls, (Calls{"prepare_world", "game_view"}));
    }
    {
        SCOPED_TRACE("a game: world, effects, scene, HUD, the load mark once");
        layers.world = render::CameraPose{1, 2, 3, 0.5f, -0.1f};
        layers.game_view = true;
        layers.scene_drawn = true;
        f.frame().renderer_ready = true;
        draw();
        EXPECT_EQ(layers.calls,
                  (Calls{"prepare_world", "effects", "lights", "flame_sprites", "game_view",
                         "draw_scene", "hud", "mark first game frame drawn"}));
        // The pose that prepare_world returned is kept as the viewer's camera.
        EXPECT_FLOAT_EQ(f.frame().viewer_camera.y, 2.0f);
        // 64 x 48 at the default hud scale 0.75: 0.75 x 0.5 (the fit's floor).
        EXPECT_FLOAT_EQ(layers.hud_zoom, 0.375f);
        // The HUD is told its size in its own units, the target divided by the zoom: 64 / 0.375 is
        // about 170.7 and 48 / 0.375 is 128.
        EXPECT_EQ(layers.hud_screen, (std::array<float, 2>{64 / 0.375f, 48 / 0.375f}));
        EXPECT_TRUE(layers.lights_on);
        draw();
        // The load mark followed the HUD in the first game frame; ending on the HUD shows that it
        // is not set again.
        EXPECT_EQ(layers.calls.back(), "hud");
    }
    {
        SCOPED_TRACE("loading GUI as content: HUD but no scene");
        f.host().legacy.dialogs = {{LegacyGui::loadingGui, 0}};
        draw();
        EXPECT_EQ(layers.calls, (Calls{"prepare_world", "effects", "lights", "flame_sprites",
                                       "game_view", "drop_world", "hud"}));
        f.host().legacy.dialogs = {{LegacyGui::loadingGui, 0}, {LegacyGui::PlayGui, 1}};
        draw();
        // With PlayGui above the loading GUI the scene is back, in the very slot where drop_world
        // stood.
        EXPECT_EQ(layers.calls[5], "draw_scene");
    }
    {
        SCOPED_TRACE("the menu over the game, after the HUD");
        layers.menu = MenuShow::over_game;
        draw();
        EXPECT_EQ(Calls(layers.calls.end() - 3, layers.calls.end()),
                  (Calls{"hud", "menu_frame", "tank_preview"}));
    }
    {
        SCOPED_TRACE("the menu alone");
        layers.menu = MenuShow::alone;
        draw();
        // Not even prepare_world runs here, so a menu without a game costs no world work.
        EXPECT_EQ(layers.calls, (Calls{"menu_frame", "tank_preview"}));
    }
    {
        SCOPED_TRACE("free camera: the viewer's scene and nothing else");
        // The menu is still set to stand alone, so this also shows the free camera taking
        // precedence over it.
        f.frame().free_camera = true;
        shell::set_setting_string(f.host().user.vars, "graphics.show_fps", "1");
        // A countdown of 0 makes the next draw read the settings, so the fps text is switched on
        // and still has to stay away.
        f.frame().reread_countdown = 0;
        draw();
        EXPECT_EQ(layers.calls, (Calls{"render_free_view"}));
        EXPECT_TRUE(painted().empty());
    }
}

TEST_F(DrawnFrame, EffectsRunAtMostAtRealTimeWithTheFractionCarried) {
    f.layers->world = render::CameraPose{};
    // A nearly paused game: 0.00016 ms of scaled time is less than one whole millisecond, so the
    // effects advance by 0.
    f.frame().scaled_dt = 0.00001f * 16.0f;
    draw(16);
    EXPECT_EQ(f.layers->effect_ms, 0u);
    // Time scale 2: 32 ms scaled, 16 real.
    f.frame().scaled_dt = 32.0f;
    // Drops what the first draw carried over, so that the fraction checked below comes from this
    // frame alone.
    f.frame().effects_carry = 0;
    // The smaller of 32 scaled and 16.5 real milliseconds counts: 16 go to the effects and 0.5
    // waits for the next frame.
    draw(16.5f);
    EXPECT_EQ(f.layers->effect_ms, 16u);
    EXPECT_NEAR(f.frame().effects_carry, 0.5f, 1e-5f);

    shell::set_setting_string(f.host().user.vars, "graphics.dynamic_lights", "0");
    f.frame().reread_countdown = 0;
    draw();
    EXPECT_FALSE(f.layers->lights_on);
}

TEST_F(DrawnFrame, FpsCounterAveragesOverHalfASecondAndRereadsEvery15Frames) {
    // graphics.show_fps absent: the store's default, on.
    draw();
    EXPECT_EQ(painted(), (std::vector<std::string>{"-- fps"}));
    for (int i = 0; i < 24; ++i) {
        f.now += milliseconds(20);
        draw();
    }
    // 24 frames of 20 ms: 480 ms, no average yet.
    EXPECT_EQ(painted(), (std::vector<std::string>{"-- fps"}));
    f.now += milliseconds(20);
    // The 26th frame completes 500 ms: 25 intervals in half a second are 50 fps, or 20.0 ms a
    // frame.
    draw();
    EXPECT_EQ(painted(), (std::vector<std::string>{"50 fps \xc2\xb7 20.0 ms"}));

    // The setting is read again on the 15th frame after the last read:
    // 26 frames drawn, the last read was the 16th, the next is the 31st.
    shell::set_setting_string(f.host().user.vars, "graphics.show_fps", "0");
    for (int frame = 27; frame <= 30; ++frame) {
        draw();
        EXPECT_EQ(painted().size(), 1u) << frame;
    }
    draw();
    EXPECT_TRUE(painted().empty());
    // Spaces around the word and its capital letter make no difference to the reading.
    shell::set_setting_string(f.host().user.vars, "graphics.show_fps", " True ");
    f.frame().reread_countdown = 0;
    draw();
    EXPECT_EQ(painted().size(), 1u);
}

TEST_F(DrawnFrame, CrosshairLandsOverTheClearColour) {
    shell::set_setting_string(f.host().user.vars, "graphics.show_fps", "0");
    f.layers->world = render::CameraPose{};
    // The crosshair hangs on this flag, which the frame asks of its layers.
    f.layers->aim_mode = true;
    draw();
    const auto pixels =
        render::read_texture_pixels(gpu.device, gpu.queue, image, kWidth, kHeight, image.format());
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        // Pixels are four bytes each, row after row from the top; alpha is left out of the
        // comparison.
        const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
        return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // 64 x 48: the dark square at (30, 22), 4 x 4; the white one at (31, 23).
    const std::vector<int> clear = {5, 5, 8};
    // Two corners of the image, then the pixels directly left of, right of and below the dark
    // square, which covers x 30..33 and y 22..25. A square one pixel off or too large would be
    // caught.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {63u, 47u}, {29u, 22u}, {34u, 24u}, {31u, 26u}}) {
        EXPECT_EQ(at(x, y), clear) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{31u, 23u}, {32u, 24u}}) {
        EXPECT_EQ(at(x, y), (std::vector<int>{255, 255, 255})) << x << ", " << y;
    }
    // These lie in the dark square but outside the white one. Black at alpha 200 of 255 lets about
    // a fifth of the clear colour through, so blue falls from 8 to about 2.
    for (const auto& [x, y] : {std::pair{30u, 22u}, {33u, 25u}, {30u, 25u}}) {
        const std::vector<int> dark = at(x, y);
        EXPECT_LT(dark[2], clear[2]) << x << ", " << y;
        EXPECT_LE(dark[0], clear[0]) << x << ", " << y;
    }

    // Without the aim flag no crosshair.
    f.layers->aim_mode = false;
    draw();
    const auto plain =
        render::read_texture_pixels(gpu.device, gpu.queue, image, kWidth, kHeight, image.format());
    // The red byte of (31, 23), white a frame ago, is back at the clear colour's 5.
    EXPECT_EQ(plain[(23 * kWidth + 31) * 4], 5);
}

TEST_F(DrawnFrame, SetsTheGameStatesHalfFieldOfView) {
    f.host().world.game.emplace();
    f.host().console.key_functions.camera_fov = shell::SettingValue::Int{90};
    // These numbers alone change; the view is still the 64 x 48 image. They give the field of view
    // its 16:9 aspect.
    target.width = 1920;
    target.height = 1080;
    shell::set_setting_string(f.host().user.vars, "graphics.show_fps", "0");
    draw();
    // 90 degrees across at 16:9 are 58.7155 upright; half of that, 29.3578 degrees, is 0.51239
    // radians.
    EXPECT_NEAR(f.host().world.game->aim_camera.half_vertical_fov, 0.51239f, 1e-5f);
}

}  // namespace
}  // namespace kr::engine
