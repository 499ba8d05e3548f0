#pragma once

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// The ball of the ball games and of target practice.
namespace kr::gameplay {

struct HostHooks;

// Puts the ball back into play after a goal.
void place_ball(ServerState& state, HostHooks& host, ObjectId ball);
// Sends the practice ball back to its start.
void return_practice_ball(HostHooks& host, ObjectId ball);

}  // namespace kr::gameplay
