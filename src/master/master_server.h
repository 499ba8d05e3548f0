#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "master/master_state.h"
#include "platform/clock.h"
#include "platform/result.h"

// The master server, the list of public game servers that clients ask for,
// run as its own role on the calling thread.
namespace kr::master {

// The environment variable that holds the statistics endpoint's password.
inline constexpr const char* kStatsPasswordVariable = "KORVEL_MASTER_STATS_PASSWORD";

// Binds the UDP port on every address, starts the statistics endpoint when
// a port for it is given and runs the datagram loop every 5 ms of `clock`,
// printing its lines to `out`. It returns an error only at start-up (no
// password for a statistics user, a UDP port or statistics port that cannot
// be bound), and success once the process-wide quit flag is raised.
Status master_server_run(const MasterOptions& options, const platform::Clock& clock,
                         std::FILE* out = stdout);

// "2024-03-01 12:00:05 UTC" for a Unix time; a time before 1970 reads as
// 1970-01-01 00:00:00 UTC.
std::string utc_timestamp(std::int64_t unix_seconds);

// "{n} servers; {h} heartbeats, ..." of the periodic summary line. Its
// "dropped" is the statistics document's "dropped", the datagrams refused
// over a limit; the servers taken off the list (closed or silent) are
// "removed".
std::string summary_line(const MasterState& state);

}  // namespace kr::master
