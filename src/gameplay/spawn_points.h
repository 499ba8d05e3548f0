#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gameplay/server_state.h"

// Spawn points and the tanks players drive.
namespace kr::gameplay {

// A spawn point's transform text from the group prefix + "PlayerDropPoints".
std::string pick_spawn_point(ServerState& state, HostHooks& host, std::string_view prefix);
// Gives the player a tank at a spawn point of its team.
void respawn_player(ServerState& state, HostHooks& host, PlayerId player);
// The mission's goal, made when missing; none when it cannot be.
std::optional<ObjectId> ensure_goal(ServerState& state, HostHooks& host);

}  // namespace kr::gameplay
