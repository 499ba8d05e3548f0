#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gameplay/server_state.h"

// Where tanks appear and the campaign's lives for points.
namespace kr::gameplay {

struct HostHooks;

// The transform text of a spawn point of the group prefix + "PlayerDropPoints",
// then of "PlayerDropPoints", else the default transform.
std::string pick_spawn_point(ServerState& state, HostHooks& host, std::string_view prefix);

// One campaign life per 10000 points passed between the two scores.
void award_extra_lives(ServerState& state, HostHooks& host, std::optional<PlayerId> target,
                       double old_score, double new_score);

}  // namespace kr::gameplay
