#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "master/master_state.h"

namespace kr::master {

// The statistics document: the master, its counters and every registered
// server in list order with the record it last sent, as compact JSON.
// `now` dates the heartbeats and records; `uptime_seconds` is what the
// document says of the master.
std::string stats_json(const MasterState& state, std::uint64_t uptime_seconds, NetTime now);

// A JSON string: quote and backslash escaped, every character below 32 as
// \u00xx, everything else as its UTF-8 bytes.
void append_json_string(std::string& out, std::string_view text);

}  // namespace kr::master
