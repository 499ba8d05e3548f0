#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/shape_layout.h"
#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world.h"

// Power-ups, boost pads and volcanoes: creation, switching on and off, pad
// state cycles and volcano eruptions (server only), and animation threads.
namespace kr::game {

// The shape facts of an object whose shape did not load: no launch point,
// no mesh, both boxes (-1, -1, 0) to (1, 1, 2).
MapObjectShapeInfo default_map_object_shape();

EntityId add_map_object(World& world, std::string_view name, const Transform& transform,
                        MapObjectShapeInfo shape, MapObjectKind kind);
EntityId add_power_up(World& world, std::string_view name, SharedPowerUpParams params,
                      const Transform& transform, MapObjectShapeInfo shape);
EntityId add_boost_pad(World& world, std::string_view name, SharedBoostParams params,
                       const Transform& transform, MapObjectShapeInfo shape);
EntityId add_volcano(World& world, std::string_view name, SharedVolcanoParams params,
                     const Transform& transform, MapObjectShapeInfo shape);

// The power-up part that every kind's parameters begin with.
const PowerUpParams& map_object_power_up(const MapObject& object);

bool play_object_thread(World& world, EntityId id, std::uint32_t thread, float value, bool restart);

// The step of the map object at that index (the world step's phase 5).
void step_map_object(World& world, std::size_t index);

// The zone a volcano's next rock falls in; steps the generator once.
std::optional<std::size_t> pick_volcano_target(const Volcano& volcano, std::uint32_t& rng);

// The velocity that carries a rock of that definition from origin to target
// under the world's gravity, or straight up when it cannot.
Vec3 rock_launch_velocity(World& world, const ProjectileParams& rock, const Vec3& origin,
                          const Vec3& target);

}  // namespace kr::game
