#pragma once

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// Target practice: the practice ball and the targets. The rules of the mode
// come with its own issue; these are the points the rest of the match calls.
namespace kr::gameplay {

struct HostHooks;

// A tank destroyed while target practice runs.
void target_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                      ObjectId killer);

// A ball the world reports out of bounds.
void reset_ball(ServerState& state, HostHooks& host, ObjectId ball);

}  // namespace kr::gameplay
