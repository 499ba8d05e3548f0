#pragma once

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// The solo campaign's rules. They come with their own issue; this is the
// point the tank destruction calls.
namespace kr::gameplay {

struct HostHooks;

// A tank destroyed in a campaign level.
void campaign_tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                             ObjectId killer);

}  // namespace kr::gameplay
