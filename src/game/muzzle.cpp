#include "game/muzzle.h"

#include <algorithm>
#include <cmath>

#include "game/aim.h"
#include "game/angles.h"
#include "game/params.h"
#include "game/tank_params.h"

namespace kr::game {

float lob_aim_from(const Tank& tank, const ProjectileParams& weapon, float yaw, float pitch,
                   const Vec3& target, float target_z, float gravity) {
    const Mat4 muzzle = tank_muzzle_matrix_at(tank, yaw, pitch);
    const float dx = target.x - muzzle[3][0];
    const float dy = target.y - muzzle[3][1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    return solve_launch_aim(weapon, distance, target_z - muzzle[3][2], gravity);
}

Mat4 tank_muzzle_matrix_at(const Tank& tank, float yaw, float pitch) {
    const TankParams& params = *tank.params;
    const Mat4 local = muzzle_transform(params.layout, yaw, pitch, params);
    Mat4 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3 axis = rotate(tank.rotation, mat4_column(local, i));
        out[i] = {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vec3 at = rotate(tank.rotation, mat4_column(local, 3)) + tank.position;
    out[3] = {at.x, at.y, at.z, 1.0f};
    return out;
}

Mat4 tank_muzzle_matrix(const Tank& tank) {
    return tank_muzzle_matrix_at(tank, tank.turret_yaw, tank.gun_pitch);
}

float polynomial_arccos(float k) {
    const float x = std::fabs(k);
    float p = -0.0012624911f;
    p = p * x + 0.0066700901f;
    p = p * x - 0.0170881256f;
    p = p * x + 0.0308918810f;
    p = p * x - 0.0501743046f;
    p = p * x + 0.0889789874f;
    p = p * x - 0.2145988016f;
    p = p * x + 1.5707963050f;
    const float a = p * std::sqrt(std::max(1.0f - x, 0.0f));
    return k < 0.0f ? kPi - a : a;
}

std::pair<float, float> solve_aim_pitch(const Tank& tank, const ProjectileParams& weapon, float yaw,
                                        const Vec3& target, float gravity) {
    const float range = std::max(tank.params->turret_yaw_range * kPi / 180.0f, 0.001f);
    // Half the sprite scale, so that the projectile's underside meets the
    // point; deliberately not half_size, which a .dts resource replaces.
    const float target_z = target.z + 0.5f * weapon.sprite_scale;
    const auto solve = [&](float at_yaw, float pitch) {
        return lob_aim_from(tank, weapon, at_yaw, pitch, target, target_z, gravity);
    };

    // The muzzle moves with the pitch, so a second solve corrects the first.
    float aim = solve(yaw, tank.gun_pitch);
    aim = solve(yaw, aim);
    for (int round = 0; round < 10; ++round) {
        const Mat4 muzzle = tank_muzzle_matrix_at(tank, yaw, aim);
        const float ex = target.x - muzzle[3][0];
        const float ey = target.y - muzzle[3][1];
        const float e2 = ex * ex + ey * ey;
        // Written so that a target that is not a number stops the search too.
        if (!(std::sqrt(e2) >= 1.0f)) {
            break;
        }
        const float fx = muzzle[1][0];
        const float fy = muzzle[1][1];
        const float f2 = fx * fx + fy * fy;
        if (!(std::sqrt(f2) >= 0.001f)) {
            break;
        }
        const float k = (fx * ex + fy * ey) / std::sqrt(f2 * e2);
        float angle = polynomial_arccos(k);
        // A target straight behind (no turn side) turns the positive way
        // rather than stopping the search.
        if (fx * ey - fy * ex < 0.0f) {
            angle = -angle;
        }
        if (!(std::fabs(angle) >= 0.0001f)) {
            break;
        }
        yaw = std::clamp(yaw - angle / range, -1.0f, 1.0f);
        aim = solve(yaw, tank.gun_pitch);
        aim = solve(yaw, aim);
    }
    return {yaw, aim};
}

}  // namespace kr::game
