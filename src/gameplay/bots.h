#pragma once

#include "gameplay/server_state.h"

namespace kr::gameplay {

struct HostHooks;

// Gives a bot a new tank at a spawn point at once.
void spawn_bot_tank(ServerState& state, HostHooks& host, PlayerId player);

}  // namespace kr::gameplay
