#pragma once

#include <optional>
#include <vector>

#include "game/shape_layout.h"
#include "game/world.h"

// The trigger, volleys and reload, rounds and dry fire, the launch of a
// shot's pellets and the fall back to the kept or the default weapon.
namespace kr::game {

// Stage of the tank control step after the turret; never for a destroyed
// tank or a no-control frame.
void tank_weapons_stage(World& world, Tank& tank, const TankInput& frame);

// How much slower the tank fires: the definition's fire_scale, and for a bot
// up to four times slower toward 400 m (Manhattan) from its target and ten
// times slower beyond.
float tank_fire_rate(const World& world, const Tank& tank);

// One projectile of `weapon` per direction from the muzzle's position at
// `speed` plus the tank's inherited velocity; `Fired` for the first when
// there is any. The first projectile's id, or none for no directions.
std::optional<EntityId> launch_pellets(World& world, const Tank& tank,
                                       const SharedProjectileParams& weapon, const Mat4& muzzle,
                                       float speed, const std::vector<assets::Point3>& directions);

}  // namespace kr::game
