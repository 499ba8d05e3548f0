#pragma once

// The frame loop's time: real milliseconds into 32 ms host ticks through an
// accumulator (scaled by the game's time scale, at most 8 ticks a frame),
// the once-per-frame work between the ticks and the drawing, and the pacing
// of new frames by video.max_fps, the monitor's refresh rate and vertical
// sync.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/window/engine.h"
#include "render/gpu/surface.h"

namespace kr::engine {

inline constexpr std::uint32_t kMaxTicksPerFrame = 8;

// The start of a redraw: while the pacing holds the last frame, shows it
// again and answers true (the redraw ends there). A held frame of another
// size than the surface image is not shown: the image is presented
// unchanged and a new frame follows.
bool redraw_repeat(Engine& engine);

// The real milliseconds since the last new frame (repeats included); the
// new frame starts now.
float take_elapsed_ms(Engine& engine);

// Ticks, message ageing, interpolation factor, aim-camera look, graphics
// push and scene rebuild; answers the ticks run (0..8).
std::uint32_t frame_step(Engine& engine, float elapsed_ms);

// The surface image to draw the next frame into: through the engine's
// acquire hook when one is set (tests), else from the graphics' surface.
Result<render::gpu::SurfaceTexture> acquire_surface_image(Engine& engine);

// Keeps a copy of the drawn image when each frame is to stay on screen for
// more than one refresh, then presents the image.
void hold_and_present(Engine& engine, render::gpu::SurfaceTexture& image);

// After a new frame: recomputes the present interval and, without vertical
// sync, sleeps the engine thread to the next fixed-rate deadline.
void frame_rate_wait(Engine& engine);

// ---- The pieces, as pure functions ----

// The time scale of the host's optional value: 1 when absent or empty, else
// its leading number clamped to 0..100.
float time_scale_of(const std::optional<shell::SettingValue>& value);

struct FramePacing {
    // Refresh periods each new frame stays on screen (vertical sync).
    std::uint32_t present_interval = 1;
    // Frames per second; none: no cap.
    std::optional<double> cap;
};

// From video.max_fps's text (positive: 20..1000; 0 or empty: the refresh
// rate; negative: no cap), the monitor's refresh rate (30..500, 60 when
// unreadable) and vertical sync.
FramePacing frame_pacing(std::string_view max_fps_text, std::optional<double> refresh_hz,
                         bool vsync);

// The next frame's earliest start: one period after the last deadline, or
// after now when there is none or the frames fell more than a period behind.
SteadyInstant next_frame_deadline(std::optional<SteadyInstant> last, SteadyInstant now,
                                  std::chrono::nanoseconds period);

}  // namespace kr::engine
