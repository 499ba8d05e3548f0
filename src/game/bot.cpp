#include "game/bot.h"

#include "platform/panic.h"

namespace kr::game {

void set_tank_brain(World& world, EntityId id, SharedBotParams params) {
    platform::panic("unbuilt: set_tank_brain");
}

std::optional<BotTarget> choose_bot_target(const World& world, const Tank& tank) {
    platform::panic("unbuilt: choose_bot_target");
}

std::optional<BotTargetInfo> bot_target_info(const World& world, std::int32_t kind, EntityId id) {
    platform::panic("unbuilt: bot_target_info");
}

Vec3 pick_bot_waypoint(World& world, const Tank& tank) {
    platform::panic("unbuilt: pick_bot_waypoint");
}

TankInput bot_control(World& world, Tank& tank) {
    platform::panic("unbuilt: bot_control");
}

}  // namespace kr::game
