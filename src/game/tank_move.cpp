#include "game/tank_move.h"

#include "platform/panic.h"

namespace kr::game {

bool move_tank(World& world, Tank& tank, const Vec3& old_position, const RotationMatrix& old_rotation) {
    platform::panic("unbuilt: move_tank");
}

std::vector<EntityId> tanks_in_box(const World& world, const Bounds& box, std::optional<EntityId> excluded) {
    platform::panic("unbuilt: tanks_in_box");
}

TankPose interpolate_pose(const TankPose& from, const TankPose& to, int k) {
    platform::panic("unbuilt: interpolate_pose");
}

bool box_triangle_overlap(const Vec3& half_extents, const Triangle& triangle) {
    platform::panic("unbuilt: box_triangle_overlap");
}

}  // namespace kr::game
