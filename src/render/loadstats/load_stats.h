#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "render/line_sink.h"

// Optional timing lines for mission and renderer loads, switched on by the
// environment variable KR_LOAD_STATS: phase marks since the start of a load,
// labelled stopwatches around single steps and the texture cache sizes, each
// one whole "[load] " line. When off, nothing here prints or allocates.
namespace kr::render {

struct TextureCacheStats;
class TextureCaches;

// On when the variable is set and its value is not exactly "0" (an empty
// value, or one that is not text, counts as on). `value` is null when unset.
bool load_stats_switch(const char* value);

// The switch, the clock, where the lines go and the phase start of one
// program. The program's are in its `RenderShared`; tests make their own.
class LoadStats {
public:
    LoadStats(bool enabled, const platform::Clock& clock, LineSink& lines)
        : enabled_(enabled), clock_(clock), lines_(lines) {}

    bool enabled() const { return enabled_; }
    const platform::Clock& clock() const { return clock_; }
    // Writes "[load] {text}" as one line.
    void write(std::string_view text);

private:
    friend void load_stats_begin(std::string_view, LoadStats&);
    friend void load_stats_mark(std::string_view, bool, LoadStats&);

    const bool enabled_;
    const platform::Clock& clock_;
    LineSink& lines_;
    std::mutex phase_mutex_;
    std::optional<std::int64_t> phase_start_us_;
};

bool load_stats_enabled(LoadStats& stats);

// Starts a load phase ("[load] ---- {message} ----"); a second begin restarts
// the clock.
void load_stats_begin(std::string_view message, LoadStats& stats);

// "[load] @{ms} ms: {message}", the whole milliseconds since the phase began;
// nothing before a phase began. The last mark of a phase ends it.
void load_stats_mark(std::string_view message, bool last, LoadStats& stats);

// Times one step: "[load] {label}: {ms} ms" with one decimal, when reported
// and again when it goes out of scope. Without the switch it holds no label
// and never prints. A moved-from stopwatch prints nothing.
class Stopwatch {
public:
    explicit Stopwatch(std::string_view label, LoadStats& stats);
    // For a label worth making only when the switch is on: none then.
    static Stopwatch with_label(std::optional<std::string> label, LoadStats& stats);
    Stopwatch(Stopwatch&& other) noexcept;
    Stopwatch& operator=(Stopwatch&&) = delete;
    Stopwatch(const Stopwatch&) = delete;
    ~Stopwatch();

    friend void stopwatch_report(const Stopwatch& watch);

private:
    Stopwatch(LoadStats& stats, std::optional<std::string> label);

    LoadStats* stats_;
    std::optional<std::string> label_;
    std::int64_t start_us_;
};

// Prints the stopwatch's line; it keeps running.
void stopwatch_report(const Stopwatch& watch);

// The scene build's stopwatches: "scene: sky", "scene: detail + materials +
// sky decode" and "scene: static shapes ({count})".
Stopwatch start_scene_timer(LoadStats& stats);
Stopwatch start_scene_decode_timer(LoadStats& stats);
Stopwatch start_static_shapes_timer(std::size_t count, LoadStats& stats);

// "[load] {label}: {ms} ms" with one decimal, the time since `start_us` by
// the statistics' clock.
void log_elapsed_since(std::string_view label, std::int64_t start_us, LoadStats& stats);

// "[load] scene: lighting bake: {ms} ms" for a duration measured elsewhere.
void log_duration_if_enabled(std::chrono::nanoseconds duration, LoadStats& stats);

// "[load] {heading}: layers {a} MB, normal maps {b} MB, mips {c} MB", whole
// MiB rounded down; the heading is "texture caches" where none is given.
void log_texture_cache_stats(const TextureCacheStats& sizes, std::string_view heading,
                             LoadStats& stats);
void log_texture_cache_stats(const TextureCacheStats& sizes, LoadStats& stats);
// The same for what `caches` hold.
void log_texture_cache_stats(TextureCaches& caches, LoadStats& stats);

}  // namespace kr::render
