#pragma once

#include <optional>
#include <vector>

#include "game/statics.h"
#include "game/vec.h"
#include "game/world.h"

// A tank's move of one step checked against the other tanks and the static
// colliders: the largest contact-free part of it in eighths is kept and the
// contact that stopped it answered with a restitution impulse.
namespace kr::game {

struct TankPose {
    Vec3 position;
    RotationMatrix rotation = kIdentityRotation;
};

// On entry the tank holds the proposed pose; on return the pose kept. True
// when the tank ended anywhere but its old pose.
bool move_tank(World& world, Tank& tank, const Vec3& old_position,
               const RotationMatrix& old_rotation);

// Tanks not removed and not the excluded one whose world box touches the
// box, in list order; wrecks count however old.
std::vector<EntityId> tanks_in_box(const World& world, const Bounds& box,
                                   std::optional<EntityId> excluded);

// The pose k eighths of the way (k = 0 the old pose, 8 the new one).
TankPose interpolate_pose(const TankPose& from, const TankPose& to, int k);

// Separating-axis test of a box centred on the origin with these half
// extents against a triangle in the box's coordinates.
bool box_triangle_overlap(const Vec3& half_extents, const Triangle& triangle);

}  // namespace kr::game
