#pragma once

#include <cstdint>

#include "gameplay/server_state.h"

// Power-ups and goals taken by tanks.
namespace kr::gameplay {

// A tank has entered a power-up of that class.
void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up,
                    ObjectId power_up_object, ObjectId tank);

}  // namespace kr::gameplay
