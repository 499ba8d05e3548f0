#include "game/bot_aim.h"

#include "platform/panic.h"

namespace kr::game {

Vec3 solve_bot_lead(const Vec3& offset, const Vec3& relative_velocity, float speed, float drop) {
    platform::panic("unbuilt: solve_bot_lead");
}

bool bot_line_of_sight(const World& world, const Tank& tank, const Vec3& lead, const Vec3& offset, const Vec3& relative_velocity, float speed, const BotTargetInfo& target) {
    platform::panic("unbuilt: bot_line_of_sight");
}

BotAim bot_aim_step(World& world, Tank& tank, const BotAimGeometry& geometry) {
    platform::panic("unbuilt: bot_aim_step");
}

}  // namespace kr::game
