#include "engine/dedicated_loop.h"

#include <string>

namespace kr::engine {

void dedicated_loop(ServerSteps& steps, const platform::Clock& clock, ConsoleLog& log) {
    std::int64_t deadline = clock.now_us();
    while (!steps.stop_requested()) {
        // A pass begins at or past its deadline: the first at the start, each
        // other after a sleep that returns only then. So its first tick is
        // due without a reading; one after each tick says whether another is
        // due and how far behind the grid is.
        std::int64_t now = deadline;
        for (int ticks = 0; ticks < kMostCatchUpTicks && now >= deadline; ++ticks) {
            steps.tick();
            deadline += kServerStepUs;
            now = clock.now_us();
        }
        if (now >= deadline) {
            // The missed steps are dropped, not run later.
            console_log(log, LogLevel::warning,
                        "[server] stall: " + std::to_string((now - deadline) / 1000) +
                            " ms behind, dropped");
            deadline = now + kServerStepUs;
        }
        steps.sleep_until(deadline);
    }
}

}  // namespace kr::engine
