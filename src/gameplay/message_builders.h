#pragma once

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

namespace kr::gameplay {

struct HostHooks;

// Whether the object is the live tank of a player still in the match. The
// host is asked about the object only when the rules track it.
bool is_player_tank_object(const ServerState& state, HostHooks& host, ObjectId object);

}  // namespace kr::gameplay
