#include "game/tank_step.h"

#include "platform/panic.h"

namespace kr::game {

void tank_control_step(World& world, Tank& tank) {
    platform::panic("unbuilt: tank_control_step");
}

TankInput quantize_tank_input(const TankInput& input) {
    platform::panic("unbuilt: quantize_tank_input");
}

}  // namespace kr::game
