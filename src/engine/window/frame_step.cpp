/*
 * Turns real elapsed time into whole host ticks and decides how long each drawn frame stays on
 * screen. Within a frame, frame_step runs the due ticks first, then sets the interpolation factor
 * from the time left over, and only then takes the look input and rebuilds the scene. Pacing runs
 * through engine.clock: frame_rate_wait stores a present interval, hold_and_present turns it into
 * a held copy and a repeat count, and redraw_repeat spends that count on the following redraws.
 */
#include "engine/window/frame_step.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/host/host_timers.h"
#include "engine/host/local_input.h"
#include "engine/session/session.h"
#include "game/saturating.h"
#include "gameplay/client_play.h"
#include "gameplay/move_input.h"
#include "platform/decimal_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace gpu = render::gpu;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void present(Engine& engine) {
    held_by(engine.link_keeper.get(), [&] {
        if (engine.present_image) {
            engine.present_image(engine);
        } else {
            engine.graphics->surface.present();
        }
    });
}

bool same_extent(const gpu::Extent3d& a, const gpu::Extent3d& b) {
    return a.width == b.width && a.height == b.height &&
           a.depth_or_array_layers == b.depth_or_array_layers;
}

// Copies by the size of `from`, so both textures must have the same extent. The source needs
// COPY_SRC usage and the destination COPY_DST.
void copy_whole(const gpu::Device& device, const gpu::Queue& queue, const gpu::Texture& from,
                const gpu::Texture& to) {
    gpu::CommandEncoder encoder = device.create_command_encoder("fps limit copy");
    gpu::ImageCopyTexture source;
    source.texture = from;
    gpu::ImageCopyTexture destination;
    destination.texture = to;
    encoder.copy_texture_to_texture(source, destination, from.size());
    queue.submit(encoder.finish());
}

void run_tick(Engine& engine) {
    if (engine.tick) {
        engine.tick(engine);
    } else {
        host_tick(*engine.host, *engine.hooks, *engine.parts);
    }
}

// Mouse look of the aim camera, then this frame's look input; the game step
// turns the camera the same way once per step.
void look_input(Engine& engine) {
    HostContext& host = *engine.host;
    if (!host.world.game) {
        return;
    }
    gameplay::MoveState& move = host.client.client_play.move;
    if (AimCamera* aim = frame_layers(engine).aim_camera(engine); aim && aim->active == 1) {
        turn_aim_camera(*aim, move);
    }
    const gameplay::MoveAxes axes = gameplay::move_axes(move);
    // The division by pi stores an axis value of pi as 1 and of -pi/2 as -0.5.
    host.world.game->local_view.look_input = {axes.yaw / kPi, axes.pitch / kPi};
}

}  // namespace

AimCamera* FrameLayers::aim_camera(Engine& engine) {
    return engine.host->world.game ? &engine.host->world.game->aim_camera : nullptr;
}

FrameLayers& frame_layers(Engine& engine) {
    // One static instance serves the engines without layers, so the returned reference stays valid
    // after the call.
    static FrameLayers none;
    return engine.layers ? *engine.layers : none;
}

float time_scale_of(const std::optional<shell::SettingValue>& value) {
    if (!value) {
        return 1.0f;
    }
    const std::string text = shell::setting_value_to_string(*value);
    if (text.empty()) {
        return 1.0f;
    }
    // "250" gives 100 and "-1" gives 0; at 0 no time reaches the accumulator and the ticks stop.
    return std::clamp(static_cast<float>(platform::parse_number_lenient(text)), 0.0f, 100.0f);
}

bool redraw_repeat(Engine& engine) {
    FrameClock& clock = engine.clock;
    if (clock.repeats_left == 0) {
        return false;
    }
    // Spent before the checks below, so a repeat that fails still counts and cannot be retried for
    // ever.
    --clock.repeats_left;
    if (!clock.held_frame.valid() || !engine.graphics) {
        return false;
    }
    auto image = acquire_surface_image(engine);
    if (!image.ok()) {
        return false;
    }
    GraphicsState& graphics = *engine.graphics;
    if (!same_extent(image->texture.size(), clock.held_frame.size())) {
        // The window was resized: a new frame is drawn in this same redraw.
        present(engine);
        return false;
    }
    copy_whole(graphics.device, graphics.queue, clock.held_frame, image->texture);
    present(engine);
    if (graphics.window) {
        // The caller draws nothing after a repeat, so the next redraw has to be asked for here.
        graphics.window->request_redraw();
    }
    return true;
}

float take_elapsed_ms(Engine& engine) {
    const SteadyInstant now = engine.now();
    const double ms =
        std::chrono::duration<double, std::milli>(now - engine.clock.last_redraw).count();
    // Moves the start point, so a second call in the same frame would answer close to zero.
    engine.clock.last_redraw = now;
    return static_cast<float>(ms);
}

std::uint32_t frame_step(Engine& engine, float elapsed_ms) {
    if (!engine.graphics || !engine.graphics->frame) {
        return 0;
    }
    HostContext& host = *engine.host;
    FrameState& frame = *engine.graphics->frame;
    FrameLayers& layers = frame_layers(engine);

    const auto now = session_now(host.session.block);
    host.frame.clock_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    host.frame.display_ms = std::chrono::duration<double, std::milli>(now).count();
    host.frame.aged = true;

    // Message lines age by real time, also while the game is paused.
    const float aged = (elapsed_ms > 0.0f ? elapsed_ms : 0.0f) + frame.aging_carry;
    // Only whole milliseconds are passed on and the fraction waits for the next frame: 16.6 ms
    // with a carry of 0.5 ages the lines by 17 and keeps 0.1. Without the carry, short frames
    // would lose time.
    const float whole = std::floor(aged);
    frame.aging_carry = aged - whole;
    gameplay::age_message_lines(host.client.client_play, game::saturating_trunc_u32(whole));

    frame.scaled_dt = elapsed_ms * time_scale_of(host.time_scale);
    frame.accumulator += frame.scaled_dt;

    std::uint32_t ticks = 0;
    // With 70 ms gathered, two ticks run and 6 ms stay for the next frame.
    while (frame.accumulator >= static_cast<float>(kHostTickMs)) {
        run_tick(engine);
        frame.accumulator -= static_cast<float>(kHostTickMs);
        ++ticks;
        // After 300 ms, eight ticks use 256 ms and the other 44 are thrown away.
        if (ticks == kMaxTicksPerFrame) {
            // A longer backlog is dropped: the catch-up stays bounded.
            frame.accumulator = 0.0f;
            break;
        }
    }

    // Without a menu the layer does nothing.
    layers.show_legacy_gui(engine);
    // The factor is 1/32, one over the tick length, and must change with kHostTickMs: 6 ms left
    // over give 0.1875.
    host.frame.interpolation = std::clamp(frame.accumulator * 0.03125f, 0.0f, 1.0f);
    look_input(engine);
    // A scene's build reads the mission and the definitions, never the
    // session: the keeper may send meanwhile.
    held_by(engine.link_keeper.get(), [&] {
        layers.push_graphics_settings(engine);
        if (host.frame.scene_rebuild_requested) {
            // Cleared before the rebuild, so a request raised while it runs is kept for the next
            // frame.
            host.frame.scene_rebuild_requested = false;
            layers.rebuild_scene(engine);
        }
    });
    return ticks;
}

Result<gpu::SurfaceTexture> acquire_surface_image(Engine& engine) {
    if (engine.acquire_image) {
        return engine.acquire_image(engine);
    }
    return engine.graphics->surface.get_current_texture();
}

void hold_and_present(Engine& engine, gpu::SurfaceTexture& image) {
    FrameClock& clock = engine.clock;
    GraphicsState& graphics = *engine.graphics;
    constexpr std::uint32_t kCopy = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST;
    // Both usages are needed: the image is copied from here and copied into by redraw_repeat.
    if (clock.present_interval > 1 && (graphics.config.usage & kCopy) == kCopy) {
        const gpu::Texture& drawn = image.texture;
        // The held texture is reused from frame to frame; a texture copy needs matching sizes and
        // formats, so a change in either makes a new one.
        if (!clock.held_frame.valid() || !same_extent(clock.held_frame.size(), drawn.size()) ||
            clock.held_frame.format() != drawn.format()) {
            gpu::TextureDescriptor descriptor;
            descriptor.label = "fps limit frame";
            descriptor.size = drawn.size();
            descriptor.format = drawn.format();
            descriptor.usage = kCopy;
            clock.held_frame = graphics.device.create_texture(descriptor);
        }
        // Copied before presenting, because the surface image is given up by the present.
        copy_whole(graphics.device, graphics.queue, drawn, clock.held_frame);
        // An interval of 3 leaves 2 repeats: this present and two more.
        clock.repeats_left = clock.present_interval - 1;
    } else {
        // Without a held frame redraw_repeat shows nothing, even if repeats are still counted.
        clock.held_frame = {};
    }
    present(engine);
}

FramePacing frame_pacing(std::string_view max_fps_text, std::optional<double> refresh_hz,
                         bool vsync) {
    const double max_fps = platform::parse_number_lenient(max_fps_text);
    double refresh = 60.0;
    if (refresh_hz && std::isfinite(*refresh_hz) && *refresh_hz > 0.0) {
        refresh = std::clamp(*refresh_hz, 30.0, 500.0);
    }
    FramePacing pacing;
    if (max_fps < 0.0) {
        return pacing;
    }
    const double cap = max_fps > 0.0 ? std::clamp(max_fps, 20.0, 1000.0) : refresh;
    pacing.cap = cap;
    // The margin keeps a cap just under the refresh rate from halving it: at 60 Hz a cap of 58 is
    // not below 57 and keeps interval 1. A cap of 40 rounds 1.5 up to 2, and 20 at 240 Hz gives
    // 12, clamped to 8.
    if (vsync && cap < 0.95 * refresh) {
        pacing.present_interval =
            static_cast<std::uint32_t>(std::clamp(std::round(refresh / cap), 1.0, 8.0));
    }
    return pacing;
}

SteadyInstant next_frame_deadline(std::optional<SteadyInstant> last, SteadyInstant now,
                                  std::chrono::nanoseconds period) {
    // With a 10 ms period and a last deadline of 100, a now of 115 keeps 110, so the lost time is
    // caught up; a now of 125 restarts at 135.
    SteadyInstant next = last ? *last + period : now + period;
    if (next + period < now) {
        // More than one period behind: restart rather than burst.
        next = now + period;
    }
    return next;
}

void frame_rate_wait(Engine& engine) {
    if (!engine.graphics) {
        return;
    }
    HostContext& host = *engine.host;
    FrameClock& clock = engine.clock;
    std::optional<double> refresh;
    if (engine.graphics->window) {
        refresh = engine.graphics->window->refresh_rate_hz();
    }
    const FramePacing pacing = frame_pacing(
        shell::get_setting_string(host.user.vars, "video.max_fps"), refresh, host.frame.vsync);
    clock.present_interval = pacing.present_interval;
    // Vertical sync does the waiting itself; dropping the deadline makes a later switch to the
    // sleeping path start from the current time.
    if (!pacing.cap || host.frame.vsync) {
        clock.next_deadline.reset();
        return;
    }
    const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(1.0 / *pacing.cap));
    const SteadyInstant now = engine.now();
    const SteadyInstant next = next_frame_deadline(clock.next_deadline, now, period);
    if (next > now) {
        engine.sleep(next - now);
    }
    // Stores the planned deadline, not the time of waking, so late wake-ups do not add up.
    clock.next_deadline = next;
}

}  // namespace kr::engine
