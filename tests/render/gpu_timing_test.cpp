#include "render/gpu_timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "render/frame.h"
#include "render/mission_shot.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/world_passes.h"
#include "support/headless_gpu.h"
#include "support/recording_lines.h"

namespace kr::render {
namespace {

platform::EnvLookup env_with(std::optional<std::string> value) {
    return [value](const std::string& name) -> std::optional<std::string> {
        return name == "KR_GPU_TIMING" ? value : std::nullopt;
    };
}

TEST(GpuTimingSwitch, OnOnlyForNonEmptyTextOtherThanZero) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    const Case kCases[] = {{std::nullopt, false}, {"", false},   {"0", false}, {"\xff\xfe", false},
                           {"1", true},           {"yes", true}, {"00", true}, {" 0", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        EXPECT_EQ(gpu_timing_switch(c.value), c.on);
        gpu::Features features = gpu_timing_enabled(env_with(c.value));
        EXPECT_EQ(features.timestamp_query, c.on);
        EXPECT_EQ(features.timestamp_query_inside_encoders, c.on);
        EXPECT_FALSE(features.rg11b10ufloat_renderable);
    }
}

std::vector<std::string> labels(std::initializer_list<const char*> names) {
    return {names.begin(), names.end()};
}

TEST(GpuTimingTotals, IntervalsGoToTheLabelThatEndsThemAndTheWholeToTotal) {
    TimingTotals totals;
    // Period 2 ns a tick: shadows 500,000 ticks = 1 ms, scene 1,500,000 = 3 ms.
    std::vector<std::uint64_t> ticks = {1000000, 1500000, 3000000};
    EXPECT_FALSE(add_frame_timestamps(totals, labels({"start", "shadows", "scene"}), ticks, 2.0f));
    ASSERT_EQ(totals.entries.size(), 3u);
    EXPECT_EQ(totals.entries[0].label, "shadows");
    EXPECT_DOUBLE_EQ(totals.entries[0].total_ms, 1.0);
    EXPECT_EQ(totals.entries[1].label, "scene");
    EXPECT_DOUBLE_EQ(totals.entries[1].total_ms, 3.0);
    EXPECT_EQ(totals.entries[2].label, "total");
    EXPECT_DOUBLE_EQ(totals.entries[2].total_ms, 4.0);
    EXPECT_EQ(totals.views, 1u);

    // A tick below its predecessor counts as 0; the largest value stays.
    std::vector<std::uint64_t> backwards = {3000000, 2000000, 2500000};
    (void)add_frame_timestamps(totals, labels({"start", "shadows", "scene"}), backwards, 2.0f);
    EXPECT_DOUBLE_EQ(totals.entries[0].total_ms, 1.0);
    EXPECT_DOUBLE_EQ(totals.entries[0].largest_ms, 1.0);
    EXPECT_DOUBLE_EQ(totals.entries[1].total_ms, 4.0);
    EXPECT_DOUBLE_EQ(totals.entries[1].largest_ms, 3.0);
    EXPECT_DOUBLE_EQ(totals.entries[2].total_ms, 4.0);
}

TEST(GpuTimingTotals, ReportsAfter300FramesAveragedOver300InFirstAppearanceOrder) {
    TimingTotals totals;
    std::optional<std::string> line;
    for (int frame = 1; frame <= 300; ++frame) {
        // Each frame: scene 2 ms; from frame 5 on "blended" 3 ms after it.
        std::vector<std::string> names = labels({"start", "scene"});
        std::vector<std::uint64_t> ticks = {0, 2000000};
        if (frame >= 5) {
            names.push_back("blended");
            ticks.push_back(5000000);
        }
        line = add_frame_timestamps(totals, names, ticks, 1.0f);
        if (frame < 300) {
            ASSERT_FALSE(line.has_value()) << frame;
        }
    }
    ASSERT_TRUE(line.has_value());
    // blended: 296 frames x 3 ms / 300 = 2.96; total: (4 x 2 + 296 x 5) / 300.
    EXPECT_EQ(*line,
              "[gpu] 300 views, avg ms: scene 2.00 (max 2.00), total 4.96 (max 5.00), "
              "blended 2.96 (max 3.00)\n");
    EXPECT_TRUE(totals.entries.empty());
    EXPECT_EQ(totals.views, 0u);
}

TEST(GpuTimingTotals, FormatsTwoDecimals) {
    std::vector<TimingEntry> entries = {{"shadows", 123.0, 0.9}, {"total", 1065.0, 5.123}};
    EXPECT_EQ(format_timing_lines(entries, 300),
              (std::vector<std::string>{"shadows 0.41 (max 0.90)", "total 3.55 (max 5.12)"}));
}

TEST(GpuTimer, AbsentWhenTheSwitchIsOffOrTheDeviceCannotTime) {
    KR_HEADLESS_GPU(g);
    test::RecordingLines lines;
    EXPECT_FALSE(create_gpu_timer(g.device, g.queue, lines, env_with("0")).has_value());
    EXPECT_FALSE(create_gpu_timer(g.device, g.queue, lines, env_with(std::nullopt)).has_value());

    render::gpu::DeviceDescriptor plain;
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.ok()) << context.error();
    auto adapter = create_gpu_instance().request_adapter(std::move(*context));
    ASSERT_TRUE(adapter.ok()) << adapter.error();
    auto untimed = adapter->request_device(plain);
    ASSERT_TRUE(untimed.ok()) << untimed.error();
    EXPECT_FALSE(create_gpu_timer(*untimed, untimed->queue(), lines, env_with("1")).has_value());
}

// One frame as the renderer records it: report, passes with their marks,
// resolve, submit, map.
void timed_frame(test::HeadlessGpu& g, GpuTimer& timer, const gpu::TextureView& target,
                 std::initializer_list<const char*> passes) {
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    gpu_timing_report(timer, g.device, encoder);
    for (const char* label : passes) {
        {
            gpu::RenderPass pass =
                encoder.begin_render_pass({label, {test::cleared(target)}, std::nullopt});
        }
        write_gpu_timestamp(timer, encoder, label);
    }
    resolve_frame_timestamps(timer, encoder);
    g.queue.submit(encoder.finish());
    map_frame_timestamps(timer);
}

TEST(GpuTimer, TimesFramesOnTheDeviceInFirstAppearanceOrder) {
    KR_HEADLESS_GPU(g);
    test::RecordingLines lines;
    auto made = create_gpu_timer(g.device, g.queue, lines, env_with("1"));
    ASSERT_TRUE(made.has_value()) << "the headless device should offer timestamps";
    GpuTimer& timer = *made;
    gpu::Texture target =
        create_capture_texture(g.device, "target", 16, 16, gpu::TextureFormat::rgba8unorm);
    gpu::TextureView view = target.create_view();
    // Each frame's read-back is collected by a later frame's report; waiting
    // for the GPU between frames makes that the very next one.
    timed_frame(g, timer, view, {"shadows", "scene"});
    g.device.poll(gpu::Maintain::wait);
    timed_frame(g, timer, view, {"shadows", "scene", "blended"});
    g.device.poll(gpu::Maintain::wait);
    timed_frame(g, timer, view, {"scene"});
    EXPECT_EQ(timer.totals.views, 2u);
    std::vector<std::string> order;
    for (const TimingEntry& e : timer.totals.entries) {
        order.push_back(e.label);
        EXPECT_GE(e.total_ms, 0.0);
    }
    EXPECT_EQ(order, labels({"shadows", "scene", "total", "blended"}));
    // The third frame took the lowest free slot.
    EXPECT_EQ(timer.current_slot, 0u);
    EXPECT_TRUE(timer.slots[0].pending);
    EXPECT_TRUE(lines.lines().empty());

    // The 300th read-back frame's report is one line on the timer's sink.
    g.device.poll(gpu::Maintain::wait);
    timer.totals.views = kGpuTimerReportViews - 1;
    timed_frame(g, timer, view, {"scene"});
    const std::vector<std::string> reported = lines.lines();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].starts_with("[gpu] 300 views, avg ms: shadows ")) << reported[0];
    EXPECT_EQ(reported[0].find('\n'), std::string::npos);
    EXPECT_EQ(timer.totals.views, 0u);
}

// The marks of a renderer's frame bracket its work: over four frames of a
// built-in mission their total is most of the time the frames took to be
// recorded, drawn and finished (never more), and the scene pass has the
// most of it, where the rasteriser's own timestamp queries left nearly all
// of it outside or charged it to the empty shadow pass.
TEST(GpuTimer, RendererFrameMarksAddUpToTheFramesWork) {
    // The fault shows where the rasteriser has threads of its own; a test
    // process that drew before keeps the count it started with.
#ifndef _WIN32
    setenv("LP_NUM_THREADS", "2", 1);
#endif
    KR_HEADLESS_GPU(g);
    RenderShared shared;
    const auto world = scene::build_mission_scene(KR_BUILTIN_DIR, "kr2_5", shared);
    ASSERT_TRUE(world.ok()) << world.error();
    auto made = create_renderer(g.device, g.queue, gpu::TextureFormat::rgba8unorm_srgb,
                                renderer_scene_of(world->scene),
                                default_render_settings(g.adapter.info()), shared, env_with("1"));
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    ASSERT_TRUE(r.timer.has_value());
    gpu::Texture target =
        create_capture_texture(g.device, "frame", 640, 360, gpu::TextureFormat::rgba8unorm_srgb);
    const FrameOutput output{g.device, g.queue, target.create_view(), 640, 360};
    const RenderView view = mission_shot_view(world->scene);
    // The first frame compiles the driver's shaders; each frame's report
    // collects the one before, so the totals start empty at the second.
    render_frame(r, output, view, 0.0f);
    g.device.poll(gpu::Maintain::wait);
    double drawn_ms = 0.0;
    for (int frame = 1; frame <= 4; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        render_frame(r, output, view, 0.0f);
        g.device.poll(gpu::Maintain::wait);
        drawn_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (frame == 1) {
            r.timer->totals = TimingTotals{};
        }
    }
    render_frame(r, output, view, 0.0f);
    ASSERT_EQ(r.timer->totals.views, 4u);
    std::map<std::string, double> ms;
    for (const TimingEntry& e : r.timer->totals.entries) {
        ms[e.label] = e.total_ms;
    }
    EXPECT_GT(ms["total"], drawn_ms * 0.75);
    EXPECT_LE(ms["total"], drawn_ms);
    // The first-run settings draw no shadows: the scene pass is the frame.
    EXPECT_GT(ms["scene"], ms["shadows"]);
}

TEST(GpuTimer, FrameIsNotTimedWhileAllFourSlotsArePending) {
    KR_HEADLESS_GPU(g);
    test::RecordingLines lines;
    auto made = create_gpu_timer(g.device, g.queue, lines, env_with("1"));
    ASSERT_TRUE(made.has_value());
    GpuTimer& timer = *made;
    // Four frames in flight, none of whose mappings has completed.
    for (GpuTimerSlot& slot : timer.slots) {
        slot.pending = true;
        slot.labels = labels({"start", "scene"});
    }
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    gpu_timing_report(timer, g.device, encoder);
    EXPECT_FALSE(timer.current.has_value());
    write_gpu_timestamp(timer, encoder, "scene");
    resolve_frame_timestamps(timer, encoder);
    g.queue.submit(encoder.finish());
    map_frame_timestamps(timer);
    EXPECT_FALSE(timer.current.has_value());
    EXPECT_EQ(timer.totals.views, 0u);

    // A slot read back and freed is the one the next frame takes.
    timer.slots[2].pending = false;
    timer.slots[2].labels.clear();
    gpu::CommandEncoder next = g.device.create_command_encoder();
    gpu_timing_report(timer, g.device, next);
    ASSERT_TRUE(timer.current.has_value());
    EXPECT_EQ(timer.current_slot, 2u);
    EXPECT_EQ(*timer.current, labels({"start"}));
}

TEST(GpuTimer, FrameWithOnlyTheStartMarkIsNotReadBackAndSeventeenthMarkIsDropped) {
    KR_HEADLESS_GPU(g);
    test::RecordingLines lines;
    auto made = create_gpu_timer(g.device, g.queue, lines, env_with("yes"));
    ASSERT_TRUE(made.has_value());
    GpuTimer& timer = *made;
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    gpu_timing_report(timer, g.device, encoder);
    resolve_frame_timestamps(timer, encoder);
    g.queue.submit(encoder.finish());
    map_frame_timestamps(timer);
    EXPECT_FALSE(timer.slots[0].pending);

    gpu::CommandEncoder many = g.device.create_command_encoder();
    gpu_timing_report(timer, g.device, many);
    for (int i = 0; i < 20; ++i) {
        write_gpu_timestamp(timer, many, "mark " + std::to_string(i));
    }
    ASSERT_TRUE(timer.current.has_value());
    EXPECT_EQ(timer.current->size(), 16u);
    EXPECT_EQ(timer.current->back(), "mark 14");
    resolve_frame_timestamps(timer, many);
    g.queue.submit(many.finish());
    map_frame_timestamps(timer);
    EXPECT_TRUE(timer.slots[0].pending);
    EXPECT_EQ(timer.slots[0].labels.size(), 16u);
}

}  // namespace
}  // namespace kr::render
