#pragma once

#include "gameplay/server_state.h"

// Spawn points and respawning.
namespace kr::gameplay {

struct HostHooks;

// Gives the player a new tank at a spawn point now.
void respawn_player(ServerState& state, HostHooks& host, PlayerId player);

}  // namespace kr::gameplay
