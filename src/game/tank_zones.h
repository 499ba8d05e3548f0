#pragma once

#include "game/vec.h"
#include "game/world.h"

// A tank's contact with map object zones (pads launch it, power-ups are
// reported and may switch off) and with the ball (picked up or pushed).
// Both stages run for the tank being stepped, which is outside world.tanks.
namespace kr::game {

// Enters the first switched-on zone the tank is inside while it is in none,
// and reports leaving a power-up once it is inside no zone at all.
void tank_zone_stage(World& world, Tank& tank);

// Every free flag within reach of the tank's box is picked up (server only),
// or pushed along with the tank when it cannot be picked up or the tank
// already carries one.
void tank_ball_stage(World& world, Tank& tank);

// The tank's reach around its box: half its diagonal plus 0.1 m. The zone
// test compares a squared distance with it directly.
float tank_contact_radius(const TankParams& params);

// Whether the point, taken into the object's frame, lies within the tank's
// reach of the object's shape box (squared distance below `radius`). An
// object whose transform cannot be inverted has no zone.
bool inside_object_zone(const MapObject& object, const Vec3& point, float radius);

// The object's zone frame as inside_object_zone takes it.
ZoneFrame object_zone_frame(const MapObject& object);

// inside_object_zone with the object's zone frame taken beforehand.
bool inside_object_zone(const ZoneFrame& frame, const MapObject& object, const Vec3& point,
                        float radius);

// The pad's launch direction in the world: the up axis of the shape's
// direction node in the pad's current state's sequence, else of its default
// pose, through the pad's 3 × 3 part (not normalised); else the pad's own up.
Vec3 pad_launch_direction(const MapObject& pad);

// The velocity change a pad gives the tank in its current state and mode.
Vec3 pad_impulse(const MapObject& pad, const Boost& boost, const Vec3& tank_velocity);

}  // namespace kr::game
