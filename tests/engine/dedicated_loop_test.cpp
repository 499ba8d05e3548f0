#include "engine/dedicated_loop.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace kr::engine {
namespace {

// Records when each tick ran on a manual clock; sleeping moves the clock to
// the deadline, and the first tick takes as long as `first_tick_ms`.
class RecordingSteps final : public ServerSteps {
public:
    RecordingSteps(platform::ManualClock& clock, int ticks, std::int64_t first_tick_ms)
        : clock_(clock), ticks_wanted_(ticks), first_tick_ms_(first_tick_ms) {}

    bool stop_requested() override {
        ++passes;
        return static_cast<int>(tick_ms.size()) >= ticks_wanted_;
    }
    void tick() override {
        tick_ms.push_back(clock_.now_ms());
        if (tick_ms.size() == 1) {
            clock_.advance_ms(first_tick_ms_);
        }
    }
    void sleep_until(std::int64_t deadline_us) override {
        if (deadline_us > clock_.now_us()) {
            clock_.advance_us(deadline_us - clock_.now_us());
        }
    }

    std::vector<std::int64_t> tick_ms;
    int passes = 0;

private:
    platform::ManualClock& clock_;
    int ticks_wanted_;
    std::int64_t first_tick_ms_;
};

// What the loop logged, each line with its line feed.
std::string run_loop(RecordingSteps& steps, const platform::Clock& clock) {
    ConsoleLog log = open_console_log(std::nullopt, false);
    dedicated_loop(steps, clock, log);
    std::string text;
    for (const ConsoleLine& line : log.lines) {
        text += line.text + "\n";
    }
    return text;
}

TEST(DedicatedLoop, TicksOnA32MsGridFromTheStart) {
    platform::ManualClock clock(5'000'000);
    RecordingSteps steps(clock, 4, 0);
    EXPECT_EQ(run_loop(steps, clock), "");
    EXPECT_EQ(steps.tick_ms, (std::vector<std::int64_t>{5000, 5032, 5064, 5096}));
    // One tick a pass, and the pass that finds the server told to stop.
    EXPECT_EQ(steps.passes, 5);
}

TEST(DedicatedLoop, AStallOf200MsRunsFiveCatchUpTicksThenDropsTheRest) {
    platform::ManualClock clock(0);
    RecordingSteps steps(clock, 8, 200);
    // After the first tick the clock reads 200 ms: four more ticks (due at
    // 32, 64, 96 and 128) run at once; the one due at 160 is 40 ms late and
    // dropped with the grid, which starts again at 200 + 32.
    EXPECT_EQ(run_loop(steps, clock), "[server] stall: 40 ms behind, dropped\n");
    EXPECT_EQ(steps.tick_ms, (std::vector<std::int64_t>{0, 200, 200, 200, 200, 232, 264, 296}));
}

TEST(DedicatedLoop, AShortStallIsMadeUpWithoutAStallLine) {
    platform::ManualClock clock(0);
    RecordingSteps steps(clock, 6, 100);
    // Due at 32, 64 and 96 when the clock reads 100: made up in the same
    // pass, and the grid holds.
    EXPECT_EQ(run_loop(steps, clock), "");
    EXPECT_EQ(steps.tick_ms, (std::vector<std::int64_t>{0, 100, 100, 100, 128, 160}));
}

}  // namespace
}  // namespace kr::engine
