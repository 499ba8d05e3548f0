#pragma once

#include "game/bot.h"
#include "game/vec.h"
#include "game/world.h"

// The second half of a bot's step: turret and gun turned toward where the
// weapon will meet the target, with a wandering error, and the trigger.
namespace kr::game {

// What the approach prepares for the aiming: the aim offset and the
// relative velocity in the tank's frame, and whether a shot may be fired.
struct BotAimGeometry {
    Vec3 offset;
    Vec3 relative_velocity;
    bool can_fire = false;
};

struct BotAim {
    float yaw_turn = 0.0f;
    float pitch_turn = 0.0f;
    bool fire = false;
};

// Unit lead direction in the tank frame, or zero without a solution.
Vec3 solve_bot_lead(const Vec3& offset, const Vec3& relative_velocity, float speed, float drop);

bool bot_line_of_sight(const World& world, const Tank& tank, const Vec3& lead,
                       const Vec3& offset, const Vec3& relative_velocity, float speed,
                       const BotTargetInfo& target);

BotAim bot_aim_step(World& world, Tank& tank, const BotAimGeometry& geometry);

}  // namespace kr::game
