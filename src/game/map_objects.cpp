#include "game/map_objects.h"

#include "platform/panic.h"

namespace kr::game {

MapObjectShapeInfo default_map_object_shape() {
    platform::panic("unbuilt: default_map_object_shape");
}

EntityId add_map_object(World& world, std::string_view name, const Transform& transform, MapObjectShapeInfo shape, MapObjectKind kind) {
    platform::panic("unbuilt: add_map_object");
}

EntityId add_power_up(World& world, std::string_view name, SharedPowerUpParams params, const Transform& transform, MapObjectShapeInfo shape) {
    platform::panic("unbuilt: add_power_up");
}

EntityId add_boost_pad(World& world, std::string_view name, SharedBoostParams params, const Transform& transform, MapObjectShapeInfo shape) {
    platform::panic("unbuilt: add_boost_pad");
}

EntityId add_volcano(World& world, std::string_view name, SharedVolcanoParams params, const Transform& transform, MapObjectShapeInfo shape) {
    platform::panic("unbuilt: add_volcano");
}

const PowerUpParams& map_object_power_up(const MapObject& object) {
    platform::panic("unbuilt: map_object_power_up");
}

bool play_object_thread(World& world, EntityId id, std::uint32_t thread, float value, bool restart) {
    platform::panic("unbuilt: play_object_thread");
}

void step_map_object(World& world, std::size_t index) {
    platform::panic("unbuilt: step_map_object");
}

std::optional<std::size_t> pick_volcano_target(const Volcano& volcano, std::uint32_t& rng) {
    platform::panic("unbuilt: pick_volcano_target");
}

Vec3 rock_launch_velocity(World& world, const ProjectileParams& rock, const Vec3& origin, const Vec3& target) {
    platform::panic("unbuilt: rock_launch_velocity");
}

}  // namespace kr::game
