#pragma once

#include <cstdint>
#include <optional>

#include "game/vec.h"
#include "game/world.h"

// The bot brain: target choice, the hunt, flee and roam modes, the approach
// styles, waypoints and steering around obstacles; aiming is bot_aim.
namespace kr::game {

struct BotTargetInfo {
    Vec3 position;
    Vec3 box_centre;
    Vec3 velocity;
    // Right, forward, up.
    RotationMatrix rotation = kIdentityRotation;
    // Half the diagonal of the world box.
    float radius = 0.0f;
    EntityId id = 0;
    std::int32_t team = 0;
    // A tank's destroyed flag as 0 or 1; 2 for a map object or a flag.
    std::uint8_t state = 0;
};

// Gives the live tank a new brain, or takes it away without parameters; a
// brain of the same or an equal record is kept as it is.
void set_tank_brain(World& world, EntityId id, SharedBotParams params);

std::optional<BotTarget> choose_bot_target(const World& world, const Tank& tank);
std::optional<BotTargetInfo> bot_target_info(const World& world, BotTargetKind kind, EntityId id);
Vec3 pick_bot_waypoint(World& world, const Tank& tank);

// The brain's step: the bot's control frame for this step.
TankInput bot_control(World& world, Tank& tank);

}  // namespace kr::game
