#pragma once

// The render side's lines, queued while the scene build and the preload
// write them from their workers.

#include "render/line_sink.h"

namespace kr::engine {

struct Engine;

// The render side's lines (load statistics, scene warnings), which the
// console log takes on the engine thread.
render::LineSink& scene_render_lines();
// Hands the lines queued so far to the engine's console log.
void flush_render_lines(Engine& engine);

}  // namespace kr::engine
