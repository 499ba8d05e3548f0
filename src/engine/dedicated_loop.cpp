#include "engine/dedicated_loop.h"

#include <string>

namespace kr::engine {

void dedicated_loop(ServerSteps& steps, const platform::Clock& clock, ConsoleLog& log) {
    std::int64_t deadline = clock.now_us();
    while (!steps.stop_requested()) {
        int ticks = 0;
        while (ticks < kMostCatchUpTicks && clock.now_us() >= deadline) {
            steps.tick();
            deadline += kServerStepUs;
            ++ticks;
        }
        const std::int64_t now = clock.now_us();
        if (now >= deadline) {
            // The missed steps are dropped, not run later.
            console_log(log, 1,
                        "[server] stall: " + std::to_string((now - deadline) / 1000) +
                            " ms behind, dropped");
            deadline = now + kServerStepUs;
        }
        steps.sleep_until(deadline);
    }
}

}  // namespace kr::engine
