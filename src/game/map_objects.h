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

// The pad's parameters, or the defaults for a pad without a record: every
// stage treats a missing record alike.
const BoostParams& boost_params_or_default(const Boost& pad);

// The power-up part that every kind's parameters begin with.
const PowerUpParams& map_object_power_up(const MapObject& object);

// Switches the object off until a random time min_off_ms..max_off_ms of
// `power_up` from now (one draw of the world generator) and reports it.
void switch_power_up_off(World& world, MapObject& object, const PowerUpParams& power_up);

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
