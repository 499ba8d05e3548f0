#pragma once

#include <optional>

#include "gameplay/server_state.h"

// Score changes shared by every scoring rule.
namespace kr::gameplay {

struct HostHooks;

// Applies delta to the player and team_delta to its team, neither dropping
// below zero, and tells every client.
void score_notice(ServerState& state, HostHooks& host, std::optional<PlayerId> player, double delta,
                  double team_delta);

}  // namespace kr::gameplay
