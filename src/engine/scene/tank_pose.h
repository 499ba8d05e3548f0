#pragma once

#include "assets/dts.h"
#include "engine/world/drawn_pose.h"
#include "engine/world/game.h"
#include "game/vec.h"
#include "render/dynamic_instance.h"
#include "render/mat4.h"

// A tank as the frame draws it: where it stands between the last two steps,
// and the node overrides and visibility of its shape (turret, gun, wheels,
// firing, corpse shake and death animation).
namespace kr::engine {

// Shape space to world for a drawn pose.
render::Mat4 pose_matrix(const DrawnPose& pose);

// Adds the tank's node overrides and visibility changes to an instance whose
// transform is already the drawn pose's, and moves a shaking corpse or one
// playing its death animation.
void pose_tank(const Game& game, const game::Tank& tank, float alpha, const assets::Shape& shape,
               render::DynamicInstance& instance);

}  // namespace kr::engine
