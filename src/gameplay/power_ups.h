#pragma once

#include <cstdint>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

namespace kr::gameplay {

struct HostHooks;

// What a tank's entry into a power-up does; once per entry, with the
// power-up's class index in the game data.
void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up, ObjectId object,
                    ObjectId tank);

}  // namespace kr::gameplay
