#pragma once

// The frame step and its pacing around each redraw.

#include <cstdint>

#include "engine/window/engine.h"
#include "render/gpu/surface.h"

namespace kr::engine {

// The repeat check: true when the held frame was shown again and the redraw
// ends there.
bool redraw_repeat(Engine& engine);
// The real milliseconds since the last redraw that started a frame.
float take_elapsed_ms(Engine& engine);
// The host ticks, interpolation and the graphics-settings push of one
// frame; the number of ticks run.
std::uint32_t frame_step(Engine& engine, float elapsed_ms);
// Keeps the frame for the pacing and presents the image.
void hold_and_present(Engine& engine, render::gpu::SurfaceTexture& image);
// Sleeps to the frame-rate cap's deadline.
void frame_rate_wait(Engine& engine);

}  // namespace kr::engine
