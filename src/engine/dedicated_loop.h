#pragma once

#include <cstdint>

#include "engine/console/console_log.h"
#include "platform/clock.h"

// The dedicated server's fixed-step loop: a host tick every 32 ms of a
// monotonic clock, the console's lines and the quit signal between them.
namespace kr::engine {

inline constexpr std::int64_t kServerStepUs = 32'000;
// Ticks run back to back after a delay before the grid is given up.
inline constexpr int kMostCatchUpTicks = 5;
// How often the server's socket is read while the loop waits for a step,
// when at least kBusyStepDatagrams came since the last wait: 2,000 a second,
// what 64 players send with one datagram a step each.
inline constexpr std::int64_t kReceiveSliceUs = 4'000;
inline constexpr std::uint64_t kBusyStepDatagrams = 64;

// What one pass of the loop does besides counting time. The host's own
// steps are HostServerSteps (engine_thread.h); tests record the calls.
class ServerSteps {
public:
    virtual ~ServerSteps() = default;
    // Runs the console lines that have arrived and polls the quit signal;
    // true when the server shall stop.
    virtual bool stop_requested() = 0;
    virtual void tick() = 0;
    // Returns once `clock` reads at least deadline_us.
    virtual void sleep_until(std::int64_t deadline_us) = 0;
};

// Runs until stop_requested: the first tick at once, then one on every 32 ms
// of `clock` from the start, at most 5 a pass. A server still behind after
// the 5th logs the warning "[server] stall: {} ms behind, dropped" with the
// whole milliseconds it is behind, and its grid starts again 32 ms from now.
void dedicated_loop(ServerSteps& steps, const platform::Clock& clock, ConsoleLog& log);

}  // namespace kr::engine
