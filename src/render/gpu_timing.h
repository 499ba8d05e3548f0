#pragma once

// The optional GPU profiler, switched on by KR_GPU_TIMING: a timestamp
// before the first pass and after each timed pass, read back up to four
// frames later without stalling, summed per pass and reported as one
// "[gpu] " line on the timer's line sink every 300 timed frames.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/user_dir.h"
#include "render/gpu/gpu.h"
#include "render/line_sink.h"

namespace kr::render {

inline constexpr std::uint32_t kGpuTimerQueries = 16;
inline constexpr std::uint32_t kGpuTimerReportViews = 300;

// One pass's accumulated time, in milliseconds.
struct TimingEntry {
    std::string label;
    double total_ms = 0.0;
    double largest_ms = 0.0;
};

// What the timer has summed since its last report line.
struct TimingTotals {
    std::vector<TimingEntry> entries;  // in order of first appearance
    std::uint32_t views = 0;
};

// Timing is on when the variable is set to valid Unicode text that is neither
// empty nor exactly "0".
bool gpu_timing_switch(const std::optional<std::string>& value);

// The features a device must be asked for to be timed: both timestamp
// features when timing is on, none when it is off.
gpu::Features gpu_timing_enabled(const platform::EnvLookup& env = platform::process_env);

// Adds one read-back frame: each interval is charged to the label of the
// timestamp that ends it (label 0 is "start" and gets nothing), the whole
// frame to "total"; a tick below its predecessor counts as 0 ms. Gives the
// report line when this frame is the 300th, and then starts the totals anew.
std::optional<std::string> add_frame_timestamps(TimingTotals& totals,
                                                std::span<const std::string> labels,
                                                std::span<const std::uint64_t> ticks,
                                                float period_ns);

// "{label} {average} (max {largest})" per entry, both with 2 decimals, the
// average over all `views` even for a pass that ran in only some of them.
std::vector<std::string> format_timing_lines(const std::vector<TimingEntry>& entries,
                                             std::uint32_t views);

// One of the four read-back buffers and the frame it holds.
struct GpuTimerSlot {
    gpu::Buffer buffer;
    std::vector<std::string> labels;
    // Set by the mapping's completion when it succeeded.
    std::shared_ptr<bool> mapped = std::make_shared<bool>(false);
    bool pending = false;
};

struct GpuTimer {
    gpu::QuerySet queries;
    gpu::Buffer resolve;
    std::array<GpuTimerSlot, 4> slots;
    // Present while the current frame is timed: the labels written so far.
    std::optional<std::vector<std::string>> current;
    std::size_t current_slot = 0;
    TimingTotals totals;
    float period_ns = 1.0f;
    // Where the report lines go; set by create_gpu_timer.
    LineSink* lines = nullptr;
};

// The timer, reporting to `lines`, or none when timing is off or the device
// lacks either timestamp feature.
std::optional<GpuTimer> create_gpu_timer(const gpu::Device& device, const gpu::Queue& queue,
                                         LineSink& lines,
                                         const platform::EnvLookup& env = platform::process_env);

// At the start of a frame, before its first pass: collects finished
// read-backs, prints the report when due and starts timing the frame when a
// read slot is free.
void gpu_timing_report(GpuTimer& timer, const gpu::Device& device, gpu::CommandEncoder& encoder);

// After a timed pass: a timestamp labelled `label`, while the frame is timed
// and has fewer than 16.
void write_gpu_timestamp(GpuTimer& timer, gpu::CommandEncoder& encoder, const std::string& label);

// After the frame's last timed pass, before the encoder is finished.
void resolve_frame_timestamps(GpuTimer& timer, gpu::CommandEncoder& encoder);

// After the frame's command buffer has been submitted.
void map_frame_timestamps(GpuTimer& timer);

}  // namespace kr::render
