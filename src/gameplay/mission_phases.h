#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gameplay/server_state.h"
#include "platform/result.h"

// The acknowledged load phases a client walks through before it plays.
namespace kr::gameplay {

struct HostHooks;

// MsgLoadInfo with the mission's title, then MsgLoadInfoDone.
void send_load_info(ServerState& state, HostHooks& host, PlayerId player);
// Restarts the client at phase 0 with MissionStartPhase1.
void send_mission_load(ServerState& state, HostHooks& host, PlayerId player);
// The client's MissionStartPhaseAck. Gives what the host's send_load_phase2
// answered for an accepted phase-2 acknowledgement, nothing otherwise.
std::optional<Status> handle_phase_ack(ServerState& state, HostHooks& host, PlayerId player,
                                       std::uint8_t phase, std::string_view counter);

}  // namespace kr::gameplay
