#pragma once

#include "game/world.h"

// The trigger, volleys and reload, rounds and dry fire, the launch of a
// shot's pellets and the fall back to the kept or the default weapon.
namespace kr::game {

// Stage of the tank control step after the turret; never for a destroyed
// tank or a no-control frame.
void tank_weapons_stage(World& world, Tank& tank, const TankInput& frame);

}  // namespace kr::game
