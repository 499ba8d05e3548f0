#include "game/muzzle.h"

#include "platform/panic.h"

namespace kr::game {

Mat4 tank_muzzle_matrix(const Tank& tank) {
    platform::panic("unbuilt: tank_muzzle_matrix");
}

std::pair<float, float> solve_aim_pitch(const Tank& tank, const ProjectileParams& weapon, float yaw, const Vec3& target, float gravity) {
    platform::panic("unbuilt: solve_aim_pitch");
}

}  // namespace kr::game
