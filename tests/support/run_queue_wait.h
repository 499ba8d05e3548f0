#pragma once

// How long the calling thread has waited for a processor since it started,
// as Linux counts it in /proc; zero where the system does not tell. A test
// that times a blocking call subtracts what this grew by meanwhile, so that
// a busy machine stretches none of its bounds.

#include <chrono>
#include <fstream>

namespace kr::test {

inline std::chrono::nanoseconds run_queue_wait() {
    std::ifstream in("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(in >> running >> waiting)) {
        return std::chrono::nanoseconds::zero();
    }
    return std::chrono::nanoseconds(waiting);
}

}  // namespace kr::test
