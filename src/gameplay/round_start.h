#pragma once

#include "gameplay/server_state.h"

// Bringing a client that has finished loading into the round. The first one
// of a round arms the round clock and makes the match's own items (the ball,
// the bots' tanks); every one gets the clock and a tank.
namespace kr::gameplay {

void start_round_for_player(ServerState& state, HostHooks& host, PlayerId player);

// Seconds left in the round at `now_ms`, never below 0: a client that enters
// after the time ran out, or into a round without a limit, sees 0 rather
// than a clock counting past the end.
double remaining_round_seconds(const ServerState& state, std::uint32_t now_ms);

}  // namespace kr::gameplay
