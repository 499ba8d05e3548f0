#pragma once

#include "game/terrain.h"
#include "game/transform_text.h"
#include "game/world.h"

// The tank's vehicle model for one step: traction, sliding, speed limit,
// coasting, braking and acceleration, falling, the turn, and the turret.
// Collisions with props and other tanks are resolved afterwards by the move.
namespace kr::game {

// Applies the frame's turn and throttle to the tank's velocity and heading
// (while a wheel touches; an airborne tank falls and keeps its last ground
// turn), moves it by one step and settles it on the terrain, which sets the
// wheel flags for the next step. A negative anti_slide_rate or
// coast_decel_rate counts as 0: that friction does nothing.
void drive_tank(Tank& tank, const TankInput& frame, const Heightfield* terrain, float gravity);

// Adds the frame's turns to the turret and gun, each kept within -1..1; `before`
// is the hull's rotation before this step's move. A player's tank with
// turret_auto_level first keeps its gun's elevation steady in the world while
// the hull pitches and rolls (not with a zero pitch range, where the gun value
// moves nothing).
void update_turret(Tank& tank, const TankInput& frame, const RotationMatrix& before);

}  // namespace kr::game
