#pragma once

#include <array>

#include "game/terrain.h"
#include "game/transform_text.h"
#include "game/vec.h"

// Fits a tank to the ground under it: tilts it to follow the terrain under
// its four corners, lifts it so no wheel sinks past its suspension, records
// how far each inner wheel hangs, and sets its ground-contact flags.
namespace kr::game {

struct Tank;
struct TankParams;

// Everything a settle reads, bit for bit. The definition and the terrain are
// taken by their addresses: neither is changed in place while a tank stands
// on it (a tank changes definition by being given another one, and a world
// keeps its terrain for good).
struct SettleKey {
    const TankParams* params = nullptr;
    const Heightfield* terrain = nullptr;
    const float* heights = nullptr;
    RotationMatrix rotation{};
    Vec3 position;
    float z = 0.0f;
    std::array<float, 4> suspension_speed{};
    float gravity = 0.0f;
};

// The last settle that left the tank's turn and corner speeds as they were,
// with what it wrote besides. A tank at rest meets the same inputs every
// step, and then takes these outputs without sampling the ground again.
// Plain bytes, since it moves with its tank every step.
struct SettleMemo {
    SettleKey key;
    float settled_z = 0.0f;
    std::array<float, 4> suspension_offset{};
    bool wheels_down = false;
    bool all_wheels_down = false;
    bool valid = false;
};

// x and y of `position` are where the ground is sampled; the tank's own z is
// raised. Without terrain the ground limits nothing.
void settle_tank_on_terrain(Tank& tank, const Vec3& position, const Heightfield* terrain,
                            float gravity);

}  // namespace kr::game
