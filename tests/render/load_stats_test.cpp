/*
 * Drives the load statistics with a hand-moved clock and a sink that records lines, then compares
 * the whole printed text. Time passes solely through advance_us, so the expected milliseconds are
 * exact. A LoadStats object carries the switch, the clock and the sink, and the phase marks,
 * stopwatches and one-off log calls all print through it.
 */
#include "render/loadstats/load_stats.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "render/textures/texture_caches.h"
#include "support/recording_lines.h"

namespace kr::render {
namespace {

using Lines = std::vector<std::string>;

TEST(LoadStats, TheSwitchIsOnForAnyValueButZero) {
    struct Case {
        const char* value;
        bool on;
    };
    // Unset and exactly "0" mean off. The empty string, "00" and a byte that is not valid UTF-8
    // all count as on.
    const Case kCases[] = {
        {nullptr, false}, {"0", false}, {"", true},     {"1", true},
        {"no", true},     {"00", true}, {"\xff", true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(load_stats_switch(c.value), c.on) << (c.value ? c.value : "(unset)");
    }
}

TEST(LoadStats, APhaseMarksTimesUntilItsLastMark) {
    // The clock starts at 5 s, so a mark that counted from the clock's zero instead of from the
    // begin call would show up.
    platform::ManualClock clock(5000000);
    test::RecordingLines lines;
    LoadStats stats(true, clock, lines);

    load_stats_mark("before any begin", false, stats);
    load_stats_begin("solo level", stats);
    clock.advance_us(1234400);
    load_stats_mark("scene + renderer ready", false, stats);
    // 1234.4 ms prints as 1234, and 1234.4 + 100.6 gives 1335.
    clock.advance_us(100600);
    // The true flag closes the phase: the mark 1 ms later leaves no line, just like the one before
    // any begin.
    load_stats_mark("first game frame drawn", true, stats);
    clock.advance_us(1000);
    load_stats_mark("after the last", false, stats);
    // A second phase starts its own clock.
    load_stats_begin("Quick Play", stats);
    // 2.6 ms prints as 3, so marks round to nearest and do not truncate.
    clock.advance_us(2600);
    load_stats_mark("again", false, stats);

    EXPECT_EQ(lines.lines(),
              (Lines{"[load] ---- solo level ----", "[load] @1234 ms: scene + renderer ready",
                     "[load] @1335 ms: first game frame drawn", "[load] ---- Quick Play ----",
                     "[load] @3 ms: again"}));
}

TEST(LoadStats, StopwatchesPrintWithOneDecimal) {
    platform::ManualClock clock;
    test::RecordingLines lines;
    LoadStats stats(true, clock, lines);
    {
        // The line is printed when the stopwatch leaves its scope, which is why each one sits in
        // its own block.
        const Stopwatch sky = start_scene_timer(stats);
        clock.advance_us(12340);
    }
    {
        Stopwatch shapes = start_static_shapes_timer(42, stats);
        clock.advance_us(1500);
        // A report prints 1.5 ms without stopping the watch; its end then prints 2.5 ms.
        stopwatch_report(shapes);
        clock.advance_us(1000);
        // The line comes once, from the stopwatch it moved into.
        const Stopwatch moved(std::move(shapes));
    }
    { const Stopwatch decode = start_scene_decode_timer(stats); }
    log_duration_if_enabled(std::chrono::seconds(2) + std::chrono::microseconds(345600), stats);
    // Sizes are cut to whole megabytes: 3145727 is one byte short of 3 MB and prints as 2.
    log_texture_cache_stats(TextureCacheStats{3145727, 1048575, 1048576}, stats);

    EXPECT_EQ(lines.lines(),
              (Lines{"[load] scene: sky: 12.3 ms", "[load] scene: static shapes (42): 1.5 ms",
                     "[load] scene: static shapes (42): 2.5 ms",
                     "[load] scene: detail + materials + sky decode: 0.0 ms",
                     "[load] scene: lighting bake: 2345.6 ms",
                     "[load] texture caches: layers 2 MB, normal maps 0 MB, mips 1 MB"}));
}

TEST(LoadStats, OffPrintsNothing) {
    platform::ManualClock clock;
    test::RecordingLines lines;
    LoadStats stats(false, clock, lines);
    EXPECT_FALSE(load_stats_enabled(stats));
    load_stats_begin("solo level", stats);
    load_stats_mark("ready", true, stats);
    {
        // Both stopwatches also end inside this block, so their closing lines are covered by the
        // check for silence.
        const Stopwatch a = start_static_shapes_timer(3, stats);
        const Stopwatch b("renderer: total", stats);
        stopwatch_report(b);
    }
    log_duration_if_enabled(std::chrono::milliseconds(5), stats);
    log_texture_cache_stats(TextureCacheStats{1, 2, 3}, stats);
    EXPECT_TRUE(lines.lines().empty());
}

}  // namespace
}  // namespace kr::render
