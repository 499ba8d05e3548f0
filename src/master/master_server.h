#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/result.h"

// The master server, the list of game servers that clients ask for. So far
// it only holds its UDP port until the process is told to quit; the server
// list and its statistics report come later.
namespace kr::master {

struct MasterConfig {
    std::uint16_t udp_port = 28100;
    // The statistics endpoint's port and user; none turns them off.
    std::optional<std::uint16_t> stats_port;
    std::optional<std::string> stats_user;
    // Zero turns the report off.
    std::chrono::seconds stats_period{60};
};

// Binds the UDP port on every address and runs until the process-wide quit
// flag is raised, waking every 50 ms of `clock` to look. A port that cannot
// be bound is the error "cannot bind UDP port {}: {}".
Status master_server_run(const MasterConfig& config, const platform::Clock& clock);

}  // namespace kr::master
