/*
 * Measures GPU time per pass with timestamp queries and turns it into report lines. In a timed
 * frame the calls run gpu_timing_report, write_gpu_timestamp after each pass,
 * resolve_frame_timestamps, the submit and then map_frame_timestamps, with the GpuTimer carrying
 * the labels from one to the next. A frame holds a read slot from its resolve until a later
 * gpu_timing_report finds the slot mapped and feeds its ticks to add_frame_timestamps. When no
 * slot is free the frame goes untimed instead of waiting.
 */
#include "render/gpu_timing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/utf8.h"

namespace kr::render {

bool gpu_timing_switch(const std::optional<std::string>& value) {
    return value.has_value() && !value->empty() && *value != "0" && is_valid_utf8(*value);
}

gpu::Features gpu_timing_enabled(const platform::EnvLookup& env) {
    gpu::Features features;
    if (gpu_timing_switch(env("KR_GPU_TIMING"))) {
        features.timestamp_query = true;
        features.timestamp_query_inside_encoders = true;
    }
    return features;
}

namespace {

double interval_ms(std::uint64_t from, std::uint64_t to, float period_ns) {
    // The ticks are unsigned, so without this test going from 5 to 3 would wrap to nearly 2^64 and
    // swamp the totals.
    if (to < from) {
        return 0.0;
    }
    // The period is nanoseconds per tick: 2,000,000 ticks at 0.5 ns make 1 ms.
    return static_cast<double>(period_ns) * static_cast<double>(to - from) / 1000000.0;
}

// Entries are found by label, so a label used twice in a frame adds up in one entry, while
// largest_ms stays the longest single interval. A pass labelled "total" would share the whole
// frame's entry.
void charge(std::vector<TimingEntry>& entries, const std::string& label, double ms) {
    for (TimingEntry& e : entries) {
        if (e.label == label) {
            e.total_ms += ms;
            e.largest_ms = std::max(e.largest_ms, ms);
            return;
        }
    }
    entries.push_back({label, ms, ms});
}

std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

std::optional<std::string> add_frame_timestamps(TimingTotals& totals,
                                                std::span<const std::string> labels,
                                                std::span<const std::uint64_t> ticks,
                                                float period_ns) {
    std::size_t n = std::min(labels.size(), ticks.size());
    if (n == 0) {
        return std::nullopt;
    }
    // With labels start, a, b, ticks 100, 300, 350 and a period of 1000 ns, a gets 0.2 ms, b 0.05
    // ms and "total" 0.25 ms.
    for (std::size_t i = 1; i < n; ++i) {
        charge(totals.entries, labels[i], interval_ms(ticks[i - 1], ticks[i], period_ns));
    }
    charge(totals.entries, "total", interval_ms(ticks[0], ticks[n - 1], period_ns));
    totals.views += 1;
    if (totals.views < kGpuTimerReportViews) {
        return std::nullopt;
    }
    std::string line = "[gpu] " + std::to_string(totals.views) + " views, avg ms: ";
    // The line has to be built before the totals are reset below, as it reads the entries and the
    // view count.
    std::vector<std::string> texts = format_timing_lines(totals.entries, totals.views);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        line += (i == 0 ? "" : ", ") + texts[i];
    }
    line += "\n";
    totals = TimingTotals{};
    return line;
}

std::vector<std::string> format_timing_lines(const std::vector<TimingEntry>& entries,
                                             std::uint32_t views) {
    std::vector<std::string> lines;
    double divisor = views == 0 ? 1.0 : static_cast<double>(views);
    for (const TimingEntry& e : entries) {
        lines.push_back(e.label + " " + two_decimals(e.total_ms / divisor) + " (max " +
                        two_decimals(e.largest_ms) + ")");
    }
    return lines;
}

std::optional<GpuTimer> create_gpu_timer(const gpu::Device& device, const gpu::Queue& queue,
                                         LineSink& lines, const platform::EnvLookup& env) {
    if (!gpu_timing_switch(env("KR_GPU_TIMING"))) {
        return std::nullopt;
    }
    const gpu::Features& features = device.features();
    if (!features.timestamp_query || !features.timestamp_query_inside_encoders) {
        return std::nullopt;
    }
    GpuTimer timer;
    timer.queries = device.create_query_set({"gpu timer", kGpuTimerQueries});
    // A tick takes 8 bytes, so 16 queries need 128. Queries resolve into this shared buffer, and
    // the ticks are then copied to the frame's slot, whose buffer is the one that can be mapped.
    timer.resolve =
        device.create_buffer({"gpu timer resolve", kGpuTimerQueries * 8,
                              gpu::BufferUsage::QUERY_RESOLVE | gpu::BufferUsage::COPY_SRC});
    for (GpuTimerSlot& slot : timer.slots) {
        slot.buffer =
            device.create_buffer({"gpu timer read", kGpuTimerQueries * 8,
                                  gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});
    }
    timer.period_ns = queue.timestamp_period();
    // Only the address is kept, so the sink must outlive the timer.
    timer.lines = &lines;
    return timer;
}

void gpu_timing_report(GpuTimer& timer, const gpu::Device& device, gpu::CommandEncoder& encoder) {
    // Polling precedes the loop so that a mapping it completes is collected in this same call.
    device.poll(gpu::Maintain::poll);
    for (GpuTimerSlot& slot : timer.slots) {
        if (!slot.pending || !*slot.mapped) {
            continue;
        }
        std::size_t n = slot.labels.size();
        // The copy is limited to the smaller size, so a short mapped range leaves zeros in the
        // remaining ticks.
        std::vector<std::uint64_t> ticks(n, 0);
        std::span<const std::uint8_t> bytes = slot.buffer.mapped_range();
        std::memcpy(ticks.data(), bytes.data(), std::min(bytes.size(), n * 8));
        // The span points into mapped memory, so the ticks are copied out before the unmap.
        // Clearing both flags frees the slot for the frame that starts below.
        slot.buffer.unmap();
        *slot.mapped = false;
        slot.pending = false;
        std::vector<std::string> labels = std::move(slot.labels);
        slot.labels.clear();
        if (auto line = add_frame_timestamps(timer.totals, labels, ticks, timer.period_ns)) {
            // The sink takes the line without its line feed.
            line->pop_back();
            timer.lines->write_line(*line);
        }
    }
    // If no slot is free, current stays empty and the other timing calls of this frame do nothing.
    timer.current.reset();
    for (std::size_t i = 0; i < timer.slots.size(); ++i) {
        if (!timer.slots[i].pending) {
            timer.current_slot = i;
            timer.current.emplace();
            write_gpu_timestamp(timer, encoder, "start");
            return;
        }
    }
}

void write_gpu_timestamp(GpuTimer& timer, gpu::CommandEncoder& encoder, const std::string& label) {
    if (!timer.current.has_value() || timer.current->size() >= kGpuTimerQueries) {
        return;
    }
    // The number of labels so far is also the next query index, so label i always names query i.
    // "start" takes query 0, which leaves 15 for passes.
    encoder.write_timestamp(timer.queries, static_cast<std::uint32_t>(timer.current->size()));
    timer.current->push_back(label);
}

void resolve_frame_timestamps(GpuTimer& timer, gpu::CommandEncoder& encoder) {
    std::optional<std::vector<std::string>> labels = std::move(timer.current);
    // Moving from an optional leaves it engaged, so it needs an explicit reset to read as absent.
    // Fewer than two timestamps enclose no interval, and the slot then stays free.
    timer.current.reset();
    if (!labels.has_value() || labels->size() < 2) {
        return;
    }
    auto n = static_cast<std::uint32_t>(labels->size());
    GpuTimerSlot& slot = timer.slots[timer.current_slot];
    encoder.resolve_query_set(timer.queries, 0, n, timer.resolve, 0);
    encoder.copy_buffer_to_buffer(timer.resolve, 0, slot.buffer, 0, std::uint64_t{n} * 8);
    slot.labels = std::move(*labels);
    slot.pending = true;
    // An empty list tells map_frame_timestamps that this frame has a read.
    timer.current.emplace();
}

void map_frame_timestamps(GpuTimer& timer) {
    std::optional<std::vector<std::string>> signal = std::move(timer.current);
    timer.current.reset();
    if (!signal.has_value()) {
        return;
    }
    GpuTimerSlot& slot = timer.slots[timer.current_slot];
    std::uint64_t bytes = std::uint64_t{slot.labels.size()} * 8;
    // The callback holds its own share of the flag instead of a reference to the slot, so it can
    // still run after the timer has been moved or destroyed.
    slot.buffer.map_read_async(0, bytes, [mapped = slot.mapped](gpu::MapStatus status) {
        if (status == gpu::MapStatus::success) {
            *mapped = true;
        }
    });
}

}  // namespace kr::render
