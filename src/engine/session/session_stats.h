#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/session_client_id.h"

// The connection statistics: the "[net] " lines of the server's players and
// of the own server connection, and the figures the console shows.
namespace kr::engine {

struct SessionBlock;
class SessionHost;

// The client-side prediction counters the statistics report.
struct PredictionCounters {
    std::uint64_t reconciles = 0;
    std::uint64_t mispredicted = 0;
    std::vector<float> corrections;  // metres
    std::uint64_t snapped = 0;
    std::uint64_t shots_predicted = 0;
    std::uint64_t shots_confirmed = 0;
    std::uint64_t shots_faded = 0;
    std::vector<float> server_queue;  // samples, oldest first
    float delay_ticks = 0.0f;
};

// The 99th percentile of the correction distances, 0 for none.
float correction_p99(std::vector<float> corrections);
// The mean of the newest 150 server-queue samples, 0 for none.
double mean_server_queue(std::span<const float> samples);

// The "[net] " lines: the server's players in connection id order, then the
// own server connection and the prediction counters.
std::vector<std::string> report_net_stats(SessionBlock& block, SessionHost& host);
// Round-trip time in ms and loss in percent of one player's connection.
std::optional<std::pair<double, double>> console_net_stats(SessionBlock& block, ClientId id);

}  // namespace kr::engine
