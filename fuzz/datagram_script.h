#pragma once

// The input of the endpoint and connection targets: a run of steps, each a
// control byte, a two-byte little-endian length and that many bytes (fewer
// when the input ends first). The bytes are one datagram; the control byte
// says where it comes from (bits 0-1), how far the clock moves before it
// arrives (bits 2-4) and what the owner of the endpoint does afterwards
// (bits 5-7). The seed writer makes its seeds in the same form, so one
// reader and one writer serve both.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/net_time.h"

namespace kr::fuzz {

struct ScriptStep {
    std::uint8_t control = 0;
    std::span<const std::uint8_t> bytes;

    std::uint8_t source() const { return control & 3; }
    std::uint8_t action() const { return control >> 5; }
    net::NetDuration advance() const;
};

// Long enough to cross every timer the endpoints keep: resends, the
// handshake's time-out, the cookie window and the connection's time-out.
inline constexpr std::chrono::nanoseconds kScriptAdvances[8] = {
    std::chrono::milliseconds(0),  std::chrono::milliseconds(1),   std::chrono::milliseconds(10),
    std::chrono::milliseconds(50), std::chrono::milliseconds(250), std::chrono::seconds(1),
    std::chrono::seconds(6),       std::chrono::seconds(20),
};

inline net::NetDuration ScriptStep::advance() const {
    return kScriptAdvances[(control >> 2) & 7];
}

inline constexpr std::uint8_t script_control(std::uint8_t source, std::uint8_t advance,
                                             std::uint8_t action) {
    return static_cast<std::uint8_t>((source & 3) | ((advance & 7) << 2) | ((action & 7) << 5));
}

// Past this many steps the rest of an input is ignored: longer runs only
// slow the fuzzer down without reaching new states.
inline constexpr std::size_t kMaxScriptSteps = 256;

inline std::vector<ScriptStep> split_script(std::span<const std::uint8_t> data) {
    std::vector<ScriptStep> steps;
    std::size_t at = 0;
    while (at < data.size() && steps.size() < kMaxScriptSteps) {
        ScriptStep step;
        step.control = data[at++];
        std::size_t length = 0;
        if (at < data.size()) {
            length = data[at++];
        }
        if (at < data.size()) {
            length |= std::size_t{data[at++]} << 8;
        }
        length = std::min(length, data.size() - at);
        step.bytes = data.subspan(at, length);
        at += length;
        steps.push_back(step);
    }
    return steps;
}

inline void append_step(std::vector<std::uint8_t>& script, std::uint8_t control,
                        std::span<const std::uint8_t> bytes) {
    script.push_back(control);
    script.push_back(static_cast<std::uint8_t>(bytes.size() & 0xff));
    script.push_back(static_cast<std::uint8_t>((bytes.size() >> 8) & 0xff));
    script.insert(script.end(), bytes.begin(), bytes.end());
}

}  // namespace kr::fuzz
