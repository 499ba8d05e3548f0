// Stand-ins for the chase camera, the projectile sprites, the damage
// emitters, the shape instances and the drawn tank pose until they land.
#include "engine/scene/standin_view.h"

#include "engine/host/host.h"
#include "engine/scene/tank_pose.h"
#include "engine/world/world_objects.h"
#include "game/world.h"

namespace kr::engine {

using game::operator*;
using game::operator+;
using game::operator-;

// Only the floor height comes from the world; the other values stay at the defaults of
// CameraValues, whichever tank is asked for.
CameraValues camera_settings(const Game& game, game::EntityId) {
    CameraValues values;
    values.floor = game.world.floor_z;
    return values;
}

std::optional<CameraTransform> update_chase_camera(Game& game, bool,
                                                   gameplay::ObjectId local_object, double,
                                                   float alpha) {
    // The object id leads to a tank handle and the handle to a tank; if either step finds nothing
    // there is no camera for this frame.
    const auto handle = gameplay::object_tank_handle(game.registry, local_object);
    const game::Tank* tank = handle ? game::find_tank(game.world, *handle) : nullptr;
    if (tank == nullptr) {
        return std::nullopt;
    }
    const DrawnPose pose = interpolated_tank_pose(game, *tank, alpha);
    CameraTransform t;
    t.right = pose.rotation[0];
    t.forward = pose.rotation[1];
    t.up = pose.rotation[2];
    // The step back follows the tank's own forward axis, while the lift is along world z, so a
    // tilted tank changes the first offset but not the second. A level tank at the origin facing
    // +y puts the camera at (0, -6.2, 6.22).
    t.position = pose.position - pose.rotation[1] * 6.2f + game::Vec3{0.0f, 0.0f, 6.22f};
    return t;
}

std::vector<render::SpriteInstance> build_projectile_sprites(const Game&, float) {
    return {};
}

std::vector<EmitterSource> update_damage_emitters(const HostContext&) {
    return {};
}

std::pair<std::vector<render::DynamicInstance>, std::vector<std::vector<render::IflState>>>
build_moving_instances(const HostContext&) {
    return {};
}

std::pair<std::vector<render::DynamicInstance>, std::vector<render::scene::InstanceLighting>>
build_map_object_instances(const HostContext&) {
    return {};
}

// object_render_transform hands back a whole tank for the moment α; only its position and rotation
// are used here.
DrawnPose interpolated_tank_pose(const Game& game, const game::Tank& tank, float alpha) {
    const game::Tank drawn = object_render_transform(game, tank, alpha);
    return {drawn.position, drawn.rotation};
}

}  // namespace kr::engine
