// The post stage's share of a 1280 x 720 frame on the machine's GL driver
// (llvmpipe on CI): the composite alone (glass only), and every extra on
// (SSAO high, bloom, tone map). Each iteration records the passes, submits
// them and waits for the GPU.

#include <benchmark/benchmark.h>

#include "render/device_setup.h"
#include "render/post/glass_behind.h"
#include "render/post/post_stage.h"
#include "support/headless_gpu.h"

namespace {

using namespace kr::render;

void run_post_frames(benchmark::State& state, const GraphicsExtras& extras) {
    auto made = kr::test::make_headless_gpu();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    kr::test::HeadlessGpu& g = *made;
    constexpr std::uint32_t kWidth = 1280;
    constexpr std::uint32_t kHeight = 720;
    post::GlassBehind glass = post::create_glass_behind_texture(g.device, g.queue);
    auto stage =
        post::create_post_pipelines(g.device, g.queue, gpu::TextureFormat::rgba8unorm, extras);
    if (!stage.ok()) {
        state.SkipWithError(stage.error().c_str());
        return;
    }
    post::create_post_targets(*stage, g.device, kWidth, kHeight,
                              gpu::TextureFormat::depth24plus_stencil8, glass.layout,
                              glass.sampler);
    gpu::Texture output =
        create_capture_texture(g.device, "output", kWidth, kHeight, gpu::TextureFormat::rgba8unorm);
    post::PostOutput out{output.create_view(), 0, 0, kWidth, kHeight};
    post::PostView view;
    view.near = 0.5f;
    view.far = 1500.0f;
    view.tan_half_fov_x = 1.0f * kWidth / kHeight;
    view.visible_distance = 1500.0f;
    view.fog_distance = 600.0f;
    view.view_axes_z = {0.0f, 0.97f, 0.24f};
    for (auto _ : state) {
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        // The scene pass leaves colour and depth behind; clearing both
        // stands in for it.
        {
            gpu::RenderPassDepthStencilAttachment depth;
            depth.view = stage->targets->depth_view;
            depth.depth_ops = gpu::DepthOperations{gpu::LoadOp::clear, 0.5f};
            depth.stencil_ops = gpu::StencilOperations{};
            gpu::RenderPass pass = encoder.begin_render_pass(
                {"scene",
                 {kr::test::cleared(stage->targets->hdr_scene_view, {0.6, 1.4, 0.3, 1.0})},
                 depth});
        }
        post::run_post(*stage, g.queue, encoder, out, view);
        g.queue.submit(encoder.finish());
        g.device.poll(gpu::Maintain::wait);
    }
}

void BM_PostCompositeOnly(benchmark::State& state) {
    GraphicsExtras extras = cheap_graphics_extras();
    extras.glass_jar = true;
    run_post_frames(state, extras);
}
BENCHMARK(BM_PostCompositeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostEveryExtraOn(benchmark::State& state) {
    GraphicsExtras extras;
    extras.ssao = 2;
    extras.bloom = 1.0f;
    run_post_frames(state, extras);
}
BENCHMARK(BM_PostEveryExtraOn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
