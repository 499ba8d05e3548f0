#pragma once

#include <cstdint>

#include "gameplay/server_state.h"

// The match's bots: made from the roster, given tanks, and added or dropped
// as humans come and go.
namespace kr::gameplay {

// Adds one bot player for the roster slot and returns its id.
PlayerId create_bots(ServerState& state, HostHooks& host, std::uint32_t slot);
// Gives a bot a new tank at a spawn point at once.
void spawn_bot_tank(ServerState& state, HostHooks& host, PlayerId player);
// Adds or drops bots after a human joined or left.
void balance_bots(ServerState& state, HostHooks& host);

}  // namespace kr::gameplay
