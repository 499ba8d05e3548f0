#include "game/tank_zones.h"

#include "platform/panic.h"

namespace kr::game {

void tank_zone_stage(World& world, Tank& tank) {
    platform::panic("unbuilt: tank_zone_stage");
}

void tank_ball_stage(World& world, Tank& tank) {
    platform::panic("unbuilt: tank_ball_stage");
}

Vec3 pad_launch_direction(const MapObject& pad) {
    platform::panic("unbuilt: pad_launch_direction");
}

}  // namespace kr::game
