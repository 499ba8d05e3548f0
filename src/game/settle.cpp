#include "game/settle.h"

#include "platform/panic.h"

namespace kr::game {

void settle_tank_on_terrain(Tank& tank, const Vec3& position, const Heightfield* terrain, float gravity) {
    platform::panic("unbuilt: settle_tank_on_terrain");
}

}  // namespace kr::game
