#pragma once

#include <chrono>
#include <cstdint>

namespace kr::net {

// A reading of the session clock: the monotonic time since the host was
// created (or a test's own clock). Every time inside the endpoints and
// connections is one of these, passed in by the caller, so nothing here ever
// reads a clock of its own.
using NetTime = std::chrono::nanoseconds;
using NetDuration = std::chrono::nanoseconds;

inline double to_seconds(NetDuration d) {
    return std::chrono::duration<double>(d).count();
}

// Seconds as a duration; negative and not-a-number values become zero and
// values past the range saturate.
inline NetDuration from_seconds(double seconds) {
    if (!(seconds > 0.0)) {
        return NetDuration::zero();
    }
    const double ns = seconds * 1e9;
    if (ns >= 9.2e18) {
        return NetDuration::max();
    }
    return NetDuration(static_cast<std::int64_t>(ns));
}

// Whole seconds of a clock reading, as the cookie windows and heartbeat
// intervals count them.
inline std::uint64_t whole_seconds(NetDuration d) {
    return d.count() <= 0 ? 0 : static_cast<std::uint64_t>(d.count() / 1'000'000'000);
}

}  // namespace kr::net
