#pragma once

#include "game/world.h"

// Everything a tank does by itself in one step: its control frame, the push
// apart from other tanks, boost and unstick impulses, driving and moving,
// zones and the ball, turret and weapons, out-of-area damage and repair,
// destruction, the brain's ejection and the wreck's removal.
namespace kr::game {

// The tank is outside the world's list while this runs (run_tank_step).
void tank_control_step(World& world, Tank& tank);

// A player's input as the wire carries it: axes to -1, 0 or 1, turns to
// 1/65536 of a turn, the fields the wire drops zeroed.
TankInput quantize_tank_input(const TankInput& input);

}  // namespace kr::game
