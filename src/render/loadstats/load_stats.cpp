/*
 * Formats load timings as text lines and hands them to the sink held by the statistics object.
 * Phase marks share one optional start time, set by the begin call, read under a mutex by each
 * mark and cleared by the last one. Stopwatches carry their own start and label instead, and the
 * presence of the label decides whether they print. The remaining functions test the switch first
 * and build their text only when it is on.
 */
#include "render/loadstats/load_stats.h"

#include <cstdio>
#include <cstring>

#include "render/textures/texture_caches.h"

namespace kr::render {

namespace {

// (whole seconds + nanoseconds / 10^9) × 1000 of a span of microseconds.
double milliseconds_of_us(std::int64_t us) {
    // 1234567 us splits into 1 s and 234567000 ns, which gives 1234.567 ms.
    const std::int64_t seconds = us / 1000000;
    const std::int64_t nanos = (us % 1000000) * 1000;
    return (static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9) * 1000.0;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

bool load_stats_switch(const char* value) {
    // The null test must come first, since strcmp may not be given null. Only the exact text "0"
    // turns the lines off; "00" leaves them on.
    return value != nullptr && std::strcmp(value, "0") != 0;
}

// Does not test the switch itself; the callers here return before reaching it when the switch is
// off.
void LoadStats::write(std::string_view text) {
    std::string line = "[load] ";
    line.append(text);
    lines_.write_line(line);
}

bool load_stats_enabled(LoadStats& stats) {
    return stats.enabled();
}

void load_stats_begin(std::string_view message, LoadStats& stats) {
    if (!stats.enabled()) {
        return;
    }
    // Read before the lock is taken, so a wait for the mutex does not move the phase start.
    const std::int64_t now = stats.clock().now_us();
    {
        const std::lock_guard<std::mutex> lock(stats.phase_mutex_);
        stats.phase_start_us_ = now;
    }
    std::string text = "---- ";
    text.append(message);
    text += " ----";
    stats.write(text);
}

void load_stats_mark(std::string_view message, bool last, LoadStats& stats) {
    if (!stats.enabled()) {
        return;
    }
    // Held until the line is written, so concurrent marks print in the order of their times. The
    // mutex is not recursive: a sink must not begin or mark a phase from within write_line.
    const std::lock_guard<std::mutex> lock(stats.phase_mutex_);
    if (!stats.phase_start_us_) {
        return;
    }
    const double ms = milliseconds_of_us(stats.clock().now_us() - *stats.phase_start_us_);
    std::string text = "@" + fixed(ms, 0) + " ms: ";
    text.append(message);
    stats.write(text);
    if (last) {
        stats.phase_start_us_.reset();
    }
}

Stopwatch::Stopwatch(std::string_view label, LoadStats& stats)
    : Stopwatch(stats, stats.enabled() ? std::optional<std::string>(label) : std::nullopt) {}

Stopwatch Stopwatch::with_label(std::optional<std::string> label, LoadStats& stats) {
    return Stopwatch(stats, std::move(label));
}

// Drops a label passed in while the switch is off, so a label being present implies the switch is
// on. The clock is read either way.
Stopwatch::Stopwatch(LoadStats& stats, std::optional<std::string> label)
    : stats_(&stats),
      label_(stats.enabled() ? std::move(label) : std::nullopt),
      start_us_(stats.clock().now_us()) {}

Stopwatch::Stopwatch(Stopwatch&& other) noexcept
    : stats_(other.stats_), label_(std::move(other.label_)), start_us_(other.start_us_) {
    // A moved-from optional still counts as holding a value; without this reset the old stopwatch
    // would print a line of its own when destroyed.
    other.label_.reset();
}

Stopwatch::~Stopwatch() {
    stopwatch_report(*this);
}

void stopwatch_report(const Stopwatch& watch) {
    if (!watch.label_) {
        return;
    }
    const double ms = milliseconds_of_us(watch.stats_->clock().now_us() - watch.start_us_);
    watch.stats_->write(*watch.label_ + ": " + fixed(ms, 1) + " ms");
}

// The caller must keep the returned stopwatch in a variable for as long as the step runs; a
// discarded one reports at once.
Stopwatch start_scene_timer(LoadStats& stats) {
    return Stopwatch("scene: sky", stats);
}

Stopwatch start_scene_decode_timer(LoadStats& stats) {
    return Stopwatch("scene: detail + materials + sky decode", stats);
}

Stopwatch start_static_shapes_timer(std::size_t count, LoadStats& stats) {
    std::optional<std::string> label;
    if (stats.enabled()) {
        label = "scene: static shapes (" + std::to_string(count) + ")";
    }
    return Stopwatch::with_label(std::move(label), stats);
}

void log_duration_if_enabled(std::chrono::nanoseconds duration, LoadStats& stats) {
    if (!stats.enabled()) {
        return;
    }
    const std::int64_t seconds = duration.count() / 1000000000;
    const std::int64_t nanos = duration.count() % 1000000000;
    const double ms = (static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9) * 1000.0;
    stats.write("scene: lighting bake: " + fixed(ms, 1) + " ms");
}

void log_texture_cache_stats(const TextureCacheStats& sizes, std::string_view heading,
                             LoadStats& stats) {
    if (!stats.enabled()) {
        return;
    }
    // The divisions are on integers: 3000000 bytes print as 2 MB.
    constexpr std::uint64_t kMiB = 1048576;
    std::string text(heading);
    text += ": layers " + std::to_string(sizes.layers / kMiB) + " MB, normal maps " +
            std::to_string(sizes.normal_maps / kMiB) + " MB, mips " +
            std::to_string(sizes.mips / kMiB) + " MB";
    stats.write(text);
}

void log_texture_cache_stats(const TextureCacheStats& sizes, LoadStats& stats) {
    log_texture_cache_stats(sizes, "texture caches", stats);
}

void log_elapsed_since(std::string_view label, std::int64_t start_us, LoadStats& stats) {
    if (!stats.enabled()) {
        return;
    }
    std::string text(label);
    text += ": " + fixed(milliseconds_of_us(stats.clock().now_us() - start_us), 1) + " ms";
    stats.write(text);
}

// Tests the switch before asking the caches for their sizes, so that query is skipped when the
// lines are off.
void log_texture_cache_stats(TextureCaches& caches, LoadStats& stats) {
    if (!stats.enabled()) {
        return;
    }
    log_texture_cache_stats(texture_cache_stats(caches), stats);
}

}  // namespace kr::render
