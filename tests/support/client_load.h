#pragma once

#include <string>

#include "gameplay/host_hooks.h"
#include "gameplay/mission_phases.h"
#include "gameplay/server_state.h"

// A client that has been told to load the mission, answering each load phase
// at once with the current counter, and the host's reports in between, as a
// real client and host would.
namespace kr::test {

inline void acknowledge_load_phases(gameplay::ServerState& state, gameplay::HostHooks& host,
                                    gameplay::PlayerId id) {
    const std::string counter = std::to_string(state.mission_counter);
    gameplay::handle_phase_ack(state, host, id, 1, counter);
    gameplay::ack_mission_phase1(state, host, id, counter);
    gameplay::handle_phase_ack(state, host, id, 2, counter);
    gameplay::send_mission_phase3(state, host, id);
    gameplay::handle_phase_ack(state, host, id, 3, counter);
}

}  // namespace kr::test
