#pragma once

#include "game/terrain.h"
#include "game/vec.h"
#include "game/world.h"

// Fits a tank to the ground under it: tilts it to follow the terrain under
// its four corners, lifts it so no wheel sinks past its suspension, records
// how far each inner wheel hangs, and sets its ground-contact flags.
namespace kr::game {

// x and y of `position` are where the ground is sampled; the tank's own z is
// raised. Without terrain the ground limits nothing.
void settle_tank_on_terrain(Tank& tank, const Vec3& position, const Heightfield* terrain,
                            float gravity);

}  // namespace kr::game
