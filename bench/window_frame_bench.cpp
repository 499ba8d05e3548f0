// The windowed game's per-frame cost on the headless device (llvmpipe
// without a GPU): a 1920 x 1080 screenshot read back and encoded, and one
// frame step with its drawing when there is nothing of the game to draw (the
// clear pass and the fps text over a bare host, one host tick every other
// frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "assets/picture_file.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/window/engine.h"
#include "engine/window/frame_draw.h"
#include "engine/window/frame_step.h"
#include "engine/window/gui_input_adapter.h"
#include "render/device_setup.h"
#include "support/headless_gpu.h"

namespace {

using namespace kr;

// On failure the run is marked as skipped with the device's error and nothing is returned; the
// caller then has to leave before it touches the device.
std::optional<test::HeadlessGpu> headless(benchmark::State& state) {
    auto gpu = test::make_headless_gpu();
    if (!gpu.ok()) {
        state.SkipWithError(gpu.error().c_str());
        return std::nullopt;
    }
    return std::move(*gpu);
}

void BM_ScreenshotReadBackAndEncode(benchmark::State& state) {
    auto gpu = headless(state);
    if (!gpu) {
        return;
    }
    constexpr std::uint32_t kWidth = 1920;
    constexpr std::uint32_t kHeight = 1080;
    const auto image = render::create_capture_texture(gpu->device, "frame", kWidth, kHeight,
                                                      render::gpu::TextureFormat::rgba8unorm);
    // The texture gets its contents once, ahead of the loop, so an iteration times only the read
    // back and the encoding.
    render::clear_pass(gpu->device, gpu->queue, image.create_view());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto pixels = render::read_texture_pixels(gpu->device, gpu->queue, image, kWidth,
                                                        kHeight, image.format());
        auto png = assets::encode_png(pixels, kWidth, kHeight);
        // Overwritten each time, so the counter shows the last iteration's size. A failed encode
        // shows as 0 and does not stop the run.
        bytes = png.ok() ? png->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScreenshotReadBackAndEncode)->Unit(benchmark::kMillisecond);

// Puts an engine together by hand, drives it with a simulated clock and draws into an off-screen
// texture, so neither a window nor real time sets the pace.
void BM_FrameStepAndDrawWithNothingToDraw(benchmark::State& state) {
    auto gpu = headless(state);
    if (!gpu) {
        return;
    }
    constexpr std::uint32_t kWidth = 1280;
    constexpr std::uint32_t kHeight = 720;
    engine::Engine e;
    // The order matters: the hooks are built from the host and the parts from the hooks, so each
    // has to exist before the next dereferences it.
    e.host = std::make_unique<engine::HostContext>();
    e.host->console.log.echo = false;
    e.hooks = std::make_unique<engine::HostRulesHooks>(*e.host);
    e.parts = std::make_unique<engine::HostParts>(*e.hooks);
    engine::SteadyInstant now{};
    // Captured by reference, so the engine's time moves only where the loop adds to `now`, by the
    // same amount however long a frame really takes.
    e.now = [&now] { return now; };
    e.graphics.emplace();
    e.graphics->device = gpu->device;
    e.graphics->queue = gpu->queue;
    e.graphics->frame = engine::new_frame_state(
        gpu->device, gpu->queue, render::gpu::TextureFormat::rgba8unorm, "assets", false);
    // One texture serves all frames, which keeps its creation out of the measured time.
    const auto image = render::create_capture_texture(gpu->device, "frame", kWidth, kHeight,
                                                      render::gpu::TextureFormat::rgba8unorm);
    const render::DrawTarget target{gpu->device, gpu->queue, image.create_view(), kWidth, kHeight};
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        // The clock moves before the elapsed time is taken, so the step and the drawing both work
        // with this frame's share. Two frames add 33.334 ms.
        now += std::chrono::microseconds(16667);
        const float elapsed = engine::take_elapsed_ms(e);
        ticks += engine::frame_step(e, elapsed);
        engine::draw_frame(e, target, elapsed);
        // The frame's work is done when the GPU has done it.
        gpu->device.poll(render::gpu::Maintain::wait);
    }
    // Converted before dividing: 50 ticks over 100 frames give 0.5, where integer division would
    // give 0.
    state.counters["ticks_per_frame"] =
        static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameStepAndDrawWithNothingToDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
