#include "game/tank_drive.h"

#include "platform/panic.h"

namespace kr::game {

void drive_tank(Tank& tank, const TankInput& frame, const Heightfield* terrain, float gravity) {
    platform::panic("unbuilt: drive_tank");
}

void update_turret(Tank& tank, const TankInput& frame, const RotationMatrix& before) {
    platform::panic("unbuilt: update_turret");
}

}  // namespace kr::game
