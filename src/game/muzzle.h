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

// The same with the turret at `yaw` and the gun at `pitch` in place of the
// tank's own values.
Mat4 tank_muzzle_matrix_at(const Tank& tank, float yaw, float pitch);

// The lob aim value of `weapon` from the muzzle with the turret at `yaw` and
// the gun at `pitch` to the point (target.x, target.y, target_z).
float lob_aim_from(const Tank& tank, const ProjectileParams& weapon, float yaw, float pitch,
                   const Vec3& target, float target_z, float gravity);

// (turret yaw value, aim value) for a lob of `weapon` onto `target`.
std::pair<float, float> solve_aim_pitch(const Tank& tank, const ProjectileParams& weapon, float yaw,
                                        const Vec3& target, float gravity);

// arccos(k) for k in -1..1 by Abramowitz and Stegun's eight-term polynomial
// (4.4.46), error below 2e-8; the turret solve's one arc cosine, written out
// so that every build gets the same bits.
float polynomial_arccos(float k);

}  // namespace kr::game
