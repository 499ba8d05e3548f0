/*
 * Blends a tank's transform from the start of the last step with its current one, position
 * linearly and rotation by quaternion slerp, then lays the tank's display offset over the result.
 * It reads both tables from the game and changes nothing.
 */
#include "engine/world/drawn_pose.h"

#include <algorithm>

#include "game/quaternion.h"

namespace kr::engine {

namespace {

// A tank that moved this far (squared) in one step jumped: it is drawn
// where it is now.
constexpr float kTeleportSquared = 100.0f;

}  // namespace

DrawnPose interpolated_tank_pose(const Game& game, const game::Tank& tank, float alpha) {
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    DrawnPose pose{tank.position, tank.rotation};
    game::Quaternion q = game::quaternion_from_matrix(tank.rotation);
    const auto start = game.step_start_transforms.find(tank.id);
    // With alpha 0.25, a tank that went from x = 0 to x = 4 is drawn at x = 1; a move of 10 or
    // more is not blended.
    if (start != game.step_start_transforms.end() &&
        game::length_squared(tank.position - start->second.position) < kTeleportSquared) {
        const game::Quaternion q0 = game::quaternion_from_matrix(start->second.rotation);
        q = game::quaternion_slerp(q0, q, a);
        pose.position = start->second.position * (1.0f - a) + tank.position * a;
        pose.rotation = game::quaternion_to_matrix(q);
    }
    if (const auto offset = game.display_offsets.find(tank.id);
        offset != game.display_offsets.end()) {
        pose.position = pose.position + offset->second.position;
        // When no blend took place, q still holds the tank's current rotation, so the offset
        // applies either way.
        pose.rotation =
            game::quaternion_to_matrix(game::quaternion_multiply(offset->second.rotation, q));
    }
    return pose;
}

}  // namespace kr::engine
