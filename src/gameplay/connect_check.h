#pragma once

#include "gameplay/server_state.h"

// The connect check and the players' names.
namespace kr::gameplay {

// Rebuilds player_summary, the players and bots the server information lists.
void refresh_player_summary(ServerState& state);

}  // namespace kr::gameplay
