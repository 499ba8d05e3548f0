#pragma once

#include "gameplay/server_state.h"

// The match's bots.
namespace kr::gameplay {

struct HostHooks;

// Adds or drops bots after a human joined or left.
void balance_bots(ServerState& state, HostHooks& host);

}  // namespace kr::gameplay
