#pragma once

// The fixed camera of a mission's picture (korvel_shot --mission), so that
// the tool and whoever checks its pictures look from the same place, and
// where the picture's tanks stand.

#include <cstddef>
#include <string>
#include <vector>

#include "render/dynamic_instance.h"
#include "render/frame.h"
#include "render/scene/render_scene.h"

namespace kr::render {

// 12 m above the scene's first spawn point (the world origin without one),
// turned a little towards +x and looking a little down with a 60-degree
// field of view: the sky fills the top of the picture and the ground the
// bottom.
RenderView mission_shot_view(const scene::RenderScene& scene);

// The most tanks a picture shows: one shadow each, and the frame draws at
// most 64 shadows.
inline constexpr std::size_t kMaxShotTanks = 64;

// `count` (at most kMaxShotTanks) instances of the shape `shape`, standing on
// the ground ahead of `view` facing the camera, on a grid of spots 22 m and
// more ahead and 6 m apart. `shadow` is the way moving shapes' shadows fall
// (dynamic_shadow_direction). Sunlit spots the camera sees come first, those
// where the shadow falls most across or towards the line of sight (so that
// the tank does not hide it) before the others, then shaded spots it sees,
// then the rest (unseen or by a prop); ties go in grid order, so the same
// scene always gives the same spots. Each instance's light is the ground's
// under it, as the engine sets a moving shape's.
std::vector<DynamicInstance> mission_shot_tanks(const scene::RenderScene& scene,
                                                const RenderView& view, const Vec3& shadow,
                                                const std::string& shape, std::size_t count);

}  // namespace kr::render
