/*
 * Checks how elapsed time becomes ticks and how frames are paced. The FrameStep tests call
 * frame_step with chosen milliseconds and look at the ticks, the remainder left in the accumulator
 * and what was handed to the host and the layers. The FramePacing tests cover the cap and present
 * interval worked out from the settings, the wait for the next deadline and the time measured
 * between new frames. HeldFrame checks the other half of the present interval: a finished image is
 * kept and shown again until its repeats are used up.
 */
#include "engine/window/frame_step.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "game/angles.h"
#include "render/device_setup.h"
#include "support/headless_gpu.h"

namespace kr::engine {
namespace {

using std::chrono::milliseconds;
using test::FrameEngine;

TEST(FrameStep, TurnsScaledTimeIntoAtMostEightTicks) {
    struct Case {
        const char* name;
        float accumulator_before;
        std::optional<shell::SettingValue> scale;
        float elapsed;
        std::uint32_t ticks;
        float accumulator;
    };
    // Elapsed time times the scale is added to the accumulator, and 32 ms are taken off for a
    // tick. So 20 + 20 = 40 gives one tick and leaves 8, and 1 ms at scale 100 gives three ticks
    // and leaves 4. A missing scale or an empty text counts as 1; a negative or unparsable one
    // stops time.
    const Case kCases[] = {
        // 300 ms would be 9 ticks: the 8th stops and the 44 ms left are dropped.
        {"backlog dropped", 0, std::nullopt, 300, 8, 0},
        {"exactly one tick", 0, std::nullopt, 32, 1, 0},
        {"below one tick", 10, std::nullopt, 21, 0, 31},
        {"carried remainder", 20, std::nullopt, 20, 1, 8},
        {"scale 2 doubles", 0, shell::SettingValue::Text{"2"}, 32, 2, 0},
        // 250 is clamped to 100: 1 ms counts as 100.
        {"scale 250 clamped", 0, shell::SettingValue::Text{"250"}, 1, 3, 4},
        {"negative scale", 0, shell::SettingValue::Text{"-3"}, 100, 0, 0},
        {"pause", 0, shell::SettingValue::Text{"0.00001"}, 1000, 0, 0.01f},
        {"empty text is 1", 0, shell::SettingValue::Text{""}, 64, 2, 0},
        {"unparsable text is 0", 0, shell::SettingValue::Text{"fast"}, 64, 0, 0},
        {"leaving a game stores the integer 1", 0, shell::SettingValue::Int{1}, 40, 1, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, so that no remainder reaches the next one.
        FrameEngine f;
        f.frame().accumulator = c.accumulator_before;
        f.host().time_scale = c.scale;
        EXPECT_EQ(frame_step(*f.engine, c.elapsed), c.ticks);
        EXPECT_EQ(f.ticks, c.ticks);
        EXPECT_NEAR(f.frame().accumulator, c.accumulator, 1e-4f);
        // The remainder as a share of a tick tells the drawing how far it is between two states:
        // 31 ms left are 31 / 32 = 0.96875.
        EXPECT_NEAR(f.host().frame.interpolation, std::clamp(c.accumulator / 32.0f, 0.0f, 1.0f),
                    1e-6f);
        EXPECT_TRUE(f.host().frame.aged);
    }
}

TEST(FrameStep, TicksTheHostWhenNoTestCountsThem) {
    FrameEngine f;
    // Without a tick function frame_step ticks the host itself, which needs the hooks and parts
    // made below. The parts take a reference to the hooks, so the hooks come first.
    f.engine->tick = nullptr;
    f.engine->hooks = std::make_unique<HostRulesHooks>(f.host());
    f.engine->parts = std::make_unique<HostParts>(*f.engine->hooks);
    // 70 ms hold two ticks of 32 with 6 left over; the host's clock moves by ticks, to 64, not by
    // the elapsed 70.
    EXPECT_EQ(frame_step(*f.engine, 70), 2u);
    EXPECT_EQ(f.host().tick_stats.steps, 2u);
    EXPECT_EQ(f.host().timers.clock_ms, 64u);
}

TEST(FrameStep, ZeroMillisecondsStillLatchesPushesAndRebuilds) {
    FrameEngine f;
    // Half a tick is already waiting, so the interpolation has to be 0.5 though no time passes.
    f.frame().accumulator = 16;
    f.host().session.block.fixed_clock_ms = 12345.5;
    f.host().frame.scene_rebuild_requested = true;
    EXPECT_EQ(frame_step(*f.engine, 0), 0u);
    // The clock in whole milliseconds drops the fraction and does not round it up.
    EXPECT_EQ(f.host().frame.clock_ms, std::optional<std::uint64_t>(12345));
    // The display time keeps the fraction.
    EXPECT_EQ(f.host().frame.display_ms, std::optional<double>(12345.5));
    EXPECT_FLOAT_EQ(f.host().frame.interpolation, 0.5f);
    // The settings are pushed ahead of the rebuild, so the rebuilt scene is made after the layers
    // have heard of them.
    EXPECT_EQ(f.layers->calls,
              (std::vector<std::string>{"show_legacy_gui", "push_settings", "rebuild_scene"}));
    // The request is used up by one frame; left standing, it would rebuild the scene on every
    // frame, which the second step rules out.
    EXPECT_FALSE(f.host().frame.scene_rebuild_requested);
    f.layers->calls.clear();
    (void)frame_step(*f.engine, 0);
    EXPECT_EQ(f.layers->calls, (std::vector<std::string>{"show_legacy_gui", "push_settings"}));
}

TEST(FrameStep, MessageLinesAgeByRealTimeWithTheFractionCarried) {
    FrameEngine f;
    // Game time all but stands still, so any ageing seen below must come from real time.
    f.host().time_scale = shell::SettingValue::Text{"0.00001"};
    gameplay::push_message_line(f.host().client.client_play, "hello", false);
    auto& line = f.host().client.client_play.message_lines.back();
    // Only differences from this value are compared, so the test does not depend on the age a new
    // line starts with.
    const auto age_before = line.age_ms;
    (void)frame_step(*f.engine, 10.6f);
    (void)frame_step(*f.engine, 10.6f);
    // 21.2 ms: 10 + 11 whole ms, 0.2 carried; paused, no tick ran.
    EXPECT_EQ(f.host().client.client_play.message_lines.back().age_ms - age_before, 21u);
    // First 10.6 gives 10 and carries 0.6, then 0.6 + 10.6 = 11.2 gives 11 and carries 0.2.
    // Without the carry the line would have aged by 20.
    EXPECT_NEAR(f.frame().aging_carry, 0.2f, 1e-3f);
    EXPECT_EQ(f.ticks, 0u);
    (void)frame_step(*f.engine, -5.0f);
    // A negative time step must not make the line younger.
    EXPECT_EQ(f.host().client.client_play.message_lines.back().age_ms - age_before, 21u);
}

TEST(FrameStep, AimCameraTakesTheMouseLook) {
    constexpr float kPi = std::numbers::pi_v<float>;
    {
        SCOPED_TRACE("active aim camera");
        FrameEngine f;
        f.host().world.game.emplace();
        f.host().world.game->aim_camera.active = 1;
        f.host().world.game->aim_camera.yaw = 3.0f;
        f.host().world.game->aim_camera.pitch = 1.4f;
        f.host().client.client_play.move.yaw_step = shell::SettingValue::Float{0.5f};
        // The pitch step is subtracted, so -0.2 raises the pitch: 1.4 + 0.2 = 1.6, which the limit
        // of 1.45 cuts. The yaw has no limit and wraps round instead.
        f.host().client.client_play.move.pitch_step = shell::SettingValue::Float{-0.2f};
        (void)frame_step(*f.engine, 0);
        // 3.5 - 2 pi; the pitch stops at 1.45.
        EXPECT_NEAR(f.host().world.game->aim_camera.yaw, -2.7832f, 1e-4f);
        EXPECT_FLOAT_EQ(f.host().world.game->aim_camera.pitch, 1.45f);
        const auto axes = gameplay::move_axes(f.host().client.client_play.move);
        // The aim camera uses the steps up. If they stayed in the move, the same mouse movement
        // would turn the view a second time.
        EXPECT_EQ(axes.yaw, 0.0f);
        EXPECT_EQ(axes.pitch, 0.0f);
        EXPECT_EQ(f.host().world.game->local_view.look_input, (std::array<float, 2>{0.0f, 0.0f}));
    }
    {
        SCOPED_TRACE("no aim camera: the movement stays");
        FrameEngine f;
        f.host().world.game.emplace();
        f.host().client.client_play.move.yaw_step = shell::SettingValue::Float{0.5f};
        f.host().client.client_play.move.pitch_step = shell::SettingValue::Float{0.2f};
        (void)frame_step(*f.engine, 0);
        // With no aim camera active the steps are passed on as a share of half a turn, 0.5 / pi
        // being about 0.159, and the move keeps them for its own use.
        EXPECT_FLOAT_EQ(f.host().world.game->local_view.look_input[0], 0.5f / kPi);
        EXPECT_FLOAT_EQ(f.host().world.game->local_view.look_input[1], 0.2f / kPi);
        EXPECT_FLOAT_EQ(gameplay::move_axes(f.host().client.client_play.move).yaw, 0.5f);
    }
    // Angles are brought into -pi..pi by a full turn: 3.5 - 6.2832 = -2.7832; one already inside
    // is left alone.
    EXPECT_NEAR(game::wrap_angle(3.5f), -2.7832f, 1e-4f);
    EXPECT_NEAR(game::wrap_angle(-3.5f), 2.7832f, 1e-4f);
    EXPECT_NEAR(game::wrap_angle(0.25f), 0.25f, 1e-6f);
}

TEST(FramePacing, CapsAndPresentIntervals) {
    struct Case {
        const char* max_fps;
        std::optional<double> refresh;
        bool vsync;
        std::optional<double> cap;
        std::uint32_t interval;
    };
    // Empty or 0 takes the refresh rate as the cap, a negative number means no cap, and other
    // values are limited to 20..1000. With vertical sync the interval is refresh / cap rounded to
    // a whole number, from 1 to 8: 60 / 45 = 1.33 gives 1 and 60 / 40 = 1.5 gives 2. Without it
    // the interval is 1.
    const Case kCases[] = {
        {"", 60.0, true, 60.0, 1},
        {"0", 144.0, false, 144.0, 1},
        {"-1", 60.0, true, std::nullopt, 1},
        {"10", 60.0, false, 20.0, 1},
        {"5000", 60.0, false, 1000.0, 1},
        {"58", 60.0, true, 58.0, 1},
        {"45", 60.0, true, 45.0, 1},
        {"40", 60.0, true, 40.0, 2},
        {"30", 60.0, true, 30.0, 2},
        // 240 / 20 = 12, limited to 8.
        {"20", 240.0, true, 20.0, 8},
        {"40", 60.0, false, 40.0, 1},
        // The refresh rate is clamped to 30..500, unreadable counts as 60.
        {"", std::nullopt, true, 60.0, 1},
        {"", 1000.0, false, 500.0, 1},
        {"", 10.0, false, 30.0, 1},
        {"30", std::nullopt, true, 30.0, 2},
    };
    for (const Case& c : kCases) {
        // The -1 merely labels a row that has no refresh rate; the call below still gets the empty
        // value.
        SCOPED_TRACE(std::string(c.max_fps) + " at " + std::to_string(c.refresh.value_or(-1)));
        const FramePacing pacing = frame_pacing(c.max_fps, c.refresh, c.vsync);
        EXPECT_EQ(pacing.cap, c.cap);
        EXPECT_EQ(pacing.present_interval, c.interval);
    }
}

TEST(FramePacing, WaitSleepsToAFixedRateDeadlineAndRestartsAfterAStall) {
    FrameEngine f;
    f.host().frame.vsync = false;
    shell::set_setting_string(f.host().user.vars, "video.max_fps", "50");
    // No deadline exists yet, so the first wait is one whole period, 1000 / 50 = 20 ms.
    frame_rate_wait(*f.engine);
    ASSERT_EQ(f.sleeps.size(), 1u);
    EXPECT_EQ(f.sleeps[0], milliseconds(20));
    // The frame took 5 ms after waking: 15 ms are left to the next deadline.
    f.now += milliseconds(25);
    frame_rate_wait(*f.engine);
    ASSERT_EQ(f.sleeps.size(), 2u);
    // Deadlines follow the schedule and not the moment of waking: the first was at 20 ms, the next
    // is at 40, and the clock stands at 25. Counting from now would give 20 and lower the rate by
    // the frame's own work.
    EXPECT_EQ(f.sleeps[1], milliseconds(15));
    // A 100 ms stall: the schedule restarts from now, one period ahead.
    f.now += milliseconds(100);
    frame_rate_wait(*f.engine);
    ASSERT_EQ(f.sleeps.size(), 3u);
    // The clock stands at 125 ms and the scheduled deadline of 60 has passed. Catching up on it
    // would send out a burst of frames without any wait.
    EXPECT_EQ(f.sleeps[2], milliseconds(20));
    EXPECT_EQ(f.engine->clock.next_deadline, f.now + milliseconds(20));

    // Vertical sync paces alone: no deadline, no sleep.
    f.host().frame.vsync = true;
    shell::set_setting_string(f.host().user.vars, "video.max_fps", "30");
    frame_rate_wait(*f.engine);
    EXPECT_EQ(f.sleeps.size(), 3u);
    // The old deadline is cleared as well, so switching vertical sync off later does not resume a
    // stale schedule.
    EXPECT_FALSE(f.engine->clock.next_deadline);
    // A cap of 30 is kept by showing an image for two refreshes, as in the table's row of 30 at 60
    // Hz.
    EXPECT_EQ(f.engine->clock.present_interval, 2u);
}

TEST(FramePacing, ElapsedTimeIncludesTheRepeatedRedraws) {
    FrameEngine f;
    f.engine->clock.last_redraw = f.now;
    f.now += milliseconds(16);
    // A repeat does not start a new frame.
    f.engine->clock.repeats_left = 1;
    EXPECT_FALSE(redraw_repeat(*f.engine));
    f.now += milliseconds(17);
    // The 16 ms before the repeat and the 17 after it add up, because the repeat left last_redraw
    // alone; otherwise game time would lose the repeated part.
    EXPECT_FLOAT_EQ(take_elapsed_ms(*f.engine), 33.0f);
    // Taking the time also starts the next measurement, so a second call at the same instant would
    // find nothing elapsed.
    EXPECT_EQ(f.engine->clock.last_redraw, f.now);
}

// The held frame on the headless device: the surface image is a plain
// texture the engine's acquire hands out.
struct HeldFrame : ::testing::Test {
    // Makes a texture filled with one colour, so that a test can tell by a single pixel which
    // image it is looking at.
    static render::gpu::Texture image(const test::HeadlessGpu& gpu, std::uint32_t w,
                                      std::uint32_t h, render::gpu::Color colour) {
        render::gpu::TextureDescriptor d;
        d.label = "surface image";
        d.size = {w, h, 1};
        d.format = render::gpu::TextureFormat::rgba8unorm;
        // Copying out serves the held frame and the pixel readback, copying in lets the held frame
        // be written to the image.
        d.usage = render::gpu::TextureUsage::RENDER_ATTACHMENT |
                  render::gpu::TextureUsage::COPY_SRC | render::gpu::TextureUsage::COPY_DST;
        render::gpu::Texture texture = gpu.device.create_texture(d);
        auto encoder = gpu.device.create_command_encoder();
        render::gpu::RenderPassDescriptor pass;
        pass.color_attachments.push_back(test::cleared(texture.create_view(), colour));
        // The pass draws nothing: beginning and ending it is enough to clear the texture to the
        // colour.
        encoder.begin_render_pass(pass).end();
        gpu.queue.submit(encoder.finish());
        return texture;
    }
    static std::vector<std::uint8_t> first_pixel(const test::HeadlessGpu& gpu,
                                                 const render::gpu::Texture& t) {
        auto pixels = render::read_texture_pixels(gpu.device, gpu.queue, t, t.size().width,
                                                  t.size().height, t.format());
        // The first four bytes are the red, green, blue and alpha of the top left pixel.
        return {pixels.begin(), pixels.begin() + 4};
    }
};

TEST_F(HeldFrame, IsShownAgainUnlessTheSurfaceWasResized) {
    KR_HEADLESS_GPU(gpu);
    FrameEngine f;
    GraphicsState& g = *f.engine->graphics;
    g.device = gpu.device;
    g.queue = gpu.queue;
    // Holding a frame depends on the copy usages named here, not on those of the texture handed
    // in.
    g.config.usage = render::gpu::TextureUsage::RENDER_ATTACHMENT |
                     render::gpu::TextureUsage::COPY_SRC | render::gpu::TextureUsage::COPY_DST;
    render::gpu::Texture next;
    int presents = 0;
    // Captures next by reference, so a test chooses the following surface image by assigning to
    // it.
    f.engine->acquire_image = [&](Engine&) -> Result<render::gpu::SurfaceTexture> {
        return render::gpu::SurfaceTexture{next};
    };
    f.engine->present_image = [&](Engine&) { ++presents; };
    // An interval of 2 means one new image and one repeat of it.
    f.engine->clock.present_interval = 2;

    render::gpu::SurfaceTexture drawn{image(gpu, 8, 6, {1, 0, 0, 1})};
    hold_and_present(*f.engine, drawn);
    EXPECT_EQ(presents, 1);
    ASSERT_TRUE(f.engine->clock.held_frame.valid());
    EXPECT_EQ(f.engine->clock.held_frame.label(), "fps limit frame");
    // The interval less the showing that has just happened: 2 - 1 = 1.
    EXPECT_EQ(f.engine->clock.repeats_left, 1u);

    // Same size: the held frame is copied into the image and shown.
    next = image(gpu, 8, 6, {0, 0, 1, 1});
    EXPECT_TRUE(redraw_repeat(*f.engine));
    EXPECT_EQ(presents, 2);
    // The image was blue and is now the held red, so the copy was made before presenting.
    EXPECT_EQ(first_pixel(gpu, next), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(f.engine->clock.repeats_left, 0u);
    // With no repeats left the call returns false without presenting, which tells the caller to
    // draw a new frame.
    EXPECT_FALSE(redraw_repeat(*f.engine));
    EXPECT_EQ(presents, 2);

    // Resized: the image is presented as it is and a new frame follows.
    hold_and_present(*f.engine, drawn);
    next = image(gpu, 10, 6, {0, 0, 1, 1});
    EXPECT_FALSE(redraw_repeat(*f.engine));
    // Holding the frame again made the third present, and the resized image is the fourth: an
    // acquired image is presented even if the held one does not fit.
    EXPECT_EQ(presents, 4);
    // Still its own blue: nothing was copied between images 8 and 10 pixels wide.
    EXPECT_EQ(first_pixel(gpu, next), (std::vector<std::uint8_t>{0, 0, 255, 255}));

    // Without copy usage on the surface nothing is held.
    g.config.usage = render::gpu::TextureUsage::RENDER_ATTACHMENT;
    hold_and_present(*f.engine, drawn);
    // The frame held before is let go too, so an old picture cannot turn up as a repeat.
    EXPECT_FALSE(f.engine->clock.held_frame.valid());
    f.engine->clock.repeats_left = 0;
    f.engine->clock.present_interval = 1;
    // The copy usages are back, so the interval of 1 is now the reason that nothing is held: there
    // is no repeat to keep an image for.
    g.config.usage |= render::gpu::TextureUsage::COPY_SRC | render::gpu::TextureUsage::COPY_DST;
    hold_and_present(*f.engine, drawn);
    EXPECT_FALSE(f.engine->clock.held_frame.valid());
    EXPECT_EQ(f.engine->clock.repeats_left, 0u);
}

}  // namespace
}  // namespace kr::engine
