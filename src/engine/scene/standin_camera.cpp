// Stand-ins for the tank posing and the overlay lookup until they land;
// deleted at merge.
#include "engine/scene/tank_pose.h"
#include "game/quaternion.h"
#include "render/effect_shape_cache.h"
#include "render/scene/animated_instances.h"

namespace kr::render::scene {

// The overlay sits beside the shape and takes its stem: "item.dts" gives "item.overlay.dts". The
// path is returned only if effect_shape finds a shape there, so a caller needs no check of its
// own.
std::optional<std::filesystem::path> overlay_shape_path(const std::filesystem::path& shape_path) {
    std::filesystem::path overlay = shape_path.parent_path() / shape_path.stem();
    overlay += ".overlay.dts";
    if (!effect_shape(overlay)) {
        return std::nullopt;
    }
    return overlay;
}

}  // namespace kr::render::scene

namespace kr::engine {

using game::operator+;
using game::operator*;

DrawnPose interpolated_tank_pose(const Game& game, const game::Tank& tank, float alpha) {
    // A tank with no transform recorded for the start of the step has nothing to blend from and is
    // drawn at its current pose.
    const auto start = game.step_start_transforms.find(tank.id);
    if (start == game.step_start_transforms.end()) {
        return {tank.position, tank.rotation};
    }
    // α runs from the step's start to the tank's current state: at 0.25 the position is three
    // quarters start and one quarter current. The rotation goes through quaternions, so that what
    // comes out is still a rotation.
    const game::Vec3 position = start->second.position * (1.0f - alpha) + tank.position * alpha;
    const game::Quaternion q =
        game::quaternion_slerp(game::quaternion_from_matrix(start->second.rotation),
                               game::quaternion_from_matrix(tank.rotation), alpha);
    return {position, game::quaternion_to_matrix(q)};
}

render::Mat4 pose_matrix(const DrawnPose& pose) {
    const game::RotationMatrix& r = pose.rotation;
    return {r[0].x, r[0].y, r[0].z, 0.0f, r[1].x,          r[1].y,          r[1].z,          0.0f,
            r[2].x, r[2].y, r[2].z, 0.0f, pose.position.x, pose.position.y, pose.position.z, 1.0f};
}

}  // namespace kr::engine
