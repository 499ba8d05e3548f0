#include "engine/dedicated_loop.h"

#include <string>

namespace kr::engine {

void dedicated_loop(ServerSteps& steps, const platform::Clock& clock, ConsoleLog& log) {
    std::int64_t deadline = clock.now_us();
    while (!steps.stop_requested()) {
        // One reading before the ticks and one after each: the last says
        // both whether another is due and how far behind the grid is.
        std::int64_t now = clock.now_us();
        for (int ticks = 0; ticks < kMostCatchUpTicks && now >= deadline; ++ticks) {
            steps.tick();
            deadline += kServerStepUs;
            now = clock.now_us();
        }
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
