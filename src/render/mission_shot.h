#pragma once

// The fixed camera of a mission's picture (korvel_shot --mission), so that
// the tool and whoever checks its pictures look from the same place.

#include "render/frame.h"
#include "render/scene/render_scene.h"

namespace kr::render {

// 12 m above the scene's first spawn point (the world origin without one),
// turned a little towards +x and looking a little down with a 60-degree
// field of view: the sky fills the top of the picture and the ground the
// bottom.
RenderView mission_shot_view(const scene::RenderScene& scene);

}  // namespace kr::render
