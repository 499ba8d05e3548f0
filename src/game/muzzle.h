#pragma once

#include <utility>

#include "game/shape_layout.h"
#include "game/vec.h"
#include "game/world.h"

// Where a tank's shots leave it, and the turret and aim values that put a
// lobbed shot on a point.
namespace kr::game {

// The muzzle in the world; its second axis is the barrel's direction.
Mat4 tank_muzzle_matrix(const Tank& tank);

// (turret yaw value, aim value) for a lob of `weapon` onto `target`.
std::pair<float, float> solve_aim_pitch(const Tank& tank, const ProjectileParams& weapon,
                                        float yaw, const Vec3& target, float gravity);

}  // namespace kr::game
