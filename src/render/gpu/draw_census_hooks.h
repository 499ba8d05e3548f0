#pragma once

// The command replay's side of the draw census. Private to src/render/gpu.

#include <string>

namespace kr::render::gpu {

// Around one draw call of the pipeline with this label; nothing when no
// census is open.
void census_begin_draw(const std::string& pipeline);
void census_end_draw();

}  // namespace kr::render::gpu
