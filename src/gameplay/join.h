#pragma once

#include "gameplay/server_state.h"

// Joining and leaving the match.
namespace kr::gameplay {

// A client's connection has ended: its tank and events go and the others are
// told.
void drop_client(ServerState& state, HostHooks& host, PlayerId player);

}  // namespace kr::gameplay
