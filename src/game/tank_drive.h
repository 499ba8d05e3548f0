#pragma once

#include "game/terrain.h"
#include "game/transform_text.h"
#include "game/world.h"

// The tank's vehicle model for one step: traction, sliding, speed limit,
// coasting, braking and acceleration, falling, the turn, and the turret.
namespace kr::game {

// Moves the tank to its proposed pose and settles it on the terrain.
void drive_tank(Tank& tank, const TankInput& frame, const Heightfield* terrain, float gravity);

// Adds the frame's turns to the turret and gun; `before` is the hull's
// rotation before this step's move.
void update_turret(Tank& tank, const TankInput& frame, const RotationMatrix& before);

}  // namespace kr::game
