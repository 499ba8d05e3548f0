#pragma once

// The screenshot of a frame: read back and saved as PNG.

#include "engine/window/engine.h"
#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"

namespace kr::engine {

// Captures the frame just drawn into `image` for the pending screenshot
// request (and a pending test mark).
void capture_screenshot(Engine& engine, const render::gpu::Texture& image,
                        const render::DrawTarget& target);

}  // namespace kr::engine
