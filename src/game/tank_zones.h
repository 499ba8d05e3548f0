#pragma once

#include "game/vec.h"
#include "game/world.h"

// A tank's contact with map object zones (pads launch it, power-ups are
// reported and may switch off) and with the ball (picked up or pushed).
namespace kr::game {

void tank_zone_stage(World& world, Tank& tank);
void tank_ball_stage(World& world, Tank& tank);

// The pad's launch direction in the world.
Vec3 pad_launch_direction(const MapObject& pad);

}  // namespace kr::game
