#pragma once

#include <optional>
#include <string>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// Target practice: the practice ball and the targets. The rules of the mode
// come with their own work; these are the points the rest of the match calls,
// and until then no mission has a practice ball.
namespace kr::gameplay {

struct HostHooks;

// The practice ball's start transform when the mission has one.
std::optional<std::string> practice_ball_data(HostHooks& host);

// A tank destroyed while target practice runs.
void target_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                      ObjectId killer);

// A ball the world reports out of bounds.
void reset_ball(ServerState& state, HostHooks& host, ObjectId ball);

}  // namespace kr::gameplay
