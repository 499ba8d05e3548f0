// Stand-in for the tank posing until it lands: the tank at its current pose,
// nothing posed.
#include "engine/scene/tank_pose.h"

namespace kr::engine {

DrawnPose interpolated_tank_pose(const Game&, const game::Tank& tank, float) {
    return {tank.position, tank.rotation};
}

render::Mat4 pose_matrix(const DrawnPose& pose) {
    render::Mat4 m = render::kIdentity;
    for (int column = 0; column < 3; ++column) {
        const game::Vec3& axis = pose.rotation[static_cast<std::size_t>(column)];
        render::at(m, column, 0) = axis.x;
        render::at(m, column, 1) = axis.y;
        render::at(m, column, 2) = axis.z;
    }
    render::at(m, 3, 0) = pose.position.x;
    render::at(m, 3, 1) = pose.position.y;
    render::at(m, 3, 2) = pose.position.z;
    return m;
}

void pose_tank(const Game&, const game::Tank&, float, const assets::Shape&,
               render::DynamicInstance&) {}

}  // namespace kr::engine
