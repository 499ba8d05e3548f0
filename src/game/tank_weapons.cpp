#include "game/tank_weapons.h"

#include "platform/panic.h"

namespace kr::game {

void tank_weapons_stage(World& world, Tank& tank, const TankInput& frame) {
    platform::panic("unbuilt: tank_weapons_stage");
}

}  // namespace kr::game
