#pragma once

#include "game/world.h"

// Everything a tank does by itself in one step: its control frame, the push
// apart from other tanks, boost and unstick impulses, driving and moving,
// zones and the ball, turret and weapons, out-of-area damage and repair,
// destruction, the brain's ejection and the wreck's removal.
namespace kr::game {

// The tank is outside the world's list while this runs (run_tank_step).
void tank_control_step(World& world, Tank& tank);

// An angle in 1/65536 turns, as the wire carries it: truncated toward zero
// (a value past the range holds at its end, not a number is 0) and wrapped
// into one turn, -pi up to pi.
float quantize_angle(float angle);

// A player's input as the wire carries it: axes to -1, 0 or 1, turns to
// 1/65536 of a turn, the fields the wire drops zeroed.
TankInput quantize_tank_input(const TankInput& input);

// The parts of the step that stand on their own.

// How far the tank is pushed out of the other tanks it overlaps this step,
// at most 0.25 m from each; tanks whose centres coincide part along a
// direction fixed by their ids, in opposite senses.
Vec3 tank_separation_push(const World& world, const Tank& tank);
// The same, gathering the nearby slots in `near`.
Vec3 tank_separation_push(const World& world, const Tank& tank, std::vector<std::uint32_t>& near);

// Counts the steps an airborne tank has hung still and, past the
// definition's unstuck_time, kicks it upward at random (server only) every
// step until it moves or lands.
void tank_stuck_stage(World& world, Tank& tank);

// Beyond 5 m outside the mission area, or at or below the floor; never for
// the "BossTank" record.
bool tank_out_of_bounds(const World& world, const Tank& tank);

// Out-of-area damage, repair and destruction for a live tank on the server:
// `KilledTank` for damage above damage_amount - 0.01, and its flag released
// where it is.
void tank_damage_stage(World& world, Tank& tank);

}  // namespace kr::game
