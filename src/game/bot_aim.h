#pragma once

#include "game/bot.h"
#include "game/vec.h"
#include "game/world.h"

// The second half of a bot's step: turret and gun turned toward where the
// weapon will meet the target, with a wandering error, and the trigger.
namespace kr::game {

// What the approach prepares for the aiming: the aim offset and the
// relative velocity in the tank's frame, whether a shot may be fired, and
// the world point a lob is solved for. All zero (and no firing) unless the
// bot is hunting a target roughly ahead of its hull.
struct BotAimGeometry {
    Vec3 offset;
    Vec3 relative_velocity;
    // The centre of the tank's world box plus the world aim vector.
    Vec3 target_point;
    bool can_fire = false;
};

struct BotAim {
    float yaw_turn = 0.0f;
    float pitch_turn = 0.0f;
    bool fire = false;
};

// The aim geometry of a hunting bot against its target (`waypoint` is the
// one its style just set); the zero geometry when the target is too far off
// the hull's heading or the waypoint too far away.
BotAimGeometry bot_aim_geometry(const Tank& tank, const BotTargetInfo& target,
                                const Vec3& waypoint);

// Unit lead direction in the tank frame, or zero without a solution.
Vec3 solve_bot_lead(const Vec3& offset, const Vec3& relative_velocity, float speed, float drop);

bool bot_line_of_sight(const World& world, const Tank& tank, const Vec3& lead, const Vec3& offset,
                       const Vec3& relative_velocity, float speed, const BotTargetInfo& target);

// The aiming of one bot step: writes the brain's wander errors, clear_shot
// and los_countdown, and draws on the world's rng. The tank must have a brain.
BotAim bot_aim_step(World& world, Tank& tank, const BotAimGeometry& geometry);

}  // namespace kr::game
