#pragma once

#include <optional>
#include <string>

#include "gameplay/server_state.h"

// Target practice's entry points that the round start calls. The practice
// rules come with their own work; until then no mission has a practice ball.
namespace kr::gameplay {

// The practice ball's start transform when the mission has one.
std::optional<std::string> practice_ball_data(HostHooks& host);

}  // namespace kr::gameplay
