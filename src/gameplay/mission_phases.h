#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gameplay/server_state.h"
#include "platform/result.h"

// The three acknowledged load phases a client walks through before it plays
// a mission. Every phase message carries mission_counter in decimal and every
// acknowledgement must echo it, so one travelling from an earlier load is
// told apart and ignored. The client's progress is its `phase`.
namespace kr::gameplay {

// MsgLoadInfo with the mission's title, then MsgLoadInfoDone.
void send_load_info(ServerState& state, HostHooks& host, PlayerId player);
// Restarts the client at phase 0 with MissionStartPhase1.
void send_mission_load(ServerState& state, HostHooks& host, PlayerId player);
// The client's MissionStartPhaseAck. Gives what the host's send_load_phase2
// answered for an accepted phase-2 acknowledgement, nothing otherwise.
std::optional<Status> handle_phase_ack(ServerState& state, HostHooks& host, PlayerId player,
                                       std::uint8_t phase, std::string_view counter);
// The host has given the client the game data of phase 1.
void ack_mission_phase1(ServerState& state, HostHooks& host, PlayerId player,
                        std::string_view counter);
// The host has given the client the mission of phase 2.
void send_mission_phase3(ServerState& state, HostHooks& host, PlayerId player);
void send_mission_start(ServerState& state, HostHooks& host, PlayerId player);
void send_mission_end(ServerState& state, HostHooks& host, PlayerId player);

// Whether an acknowledged counter text is the current load's: both numbers
// compared at 32-bit float precision, so "7" and "7.0" are the same counter.
bool counter_matches(const ServerState& state, std::string_view counter);

}  // namespace kr::gameplay
