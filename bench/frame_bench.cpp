// Frame time at 1280 x 720 on the headless device (llvmpipe without a GPU):
// 200 placements of the built-in development box, a 20 x 10 grid in view,
// each frame recorded, submitted and waited for. Static shapes go through
// the per-frame detail-level pass and its instance upload, as in a mission.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "render/device_setup.h"
#include "render/frame.h"
#include "render/gpu/gl_context.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/renderer.h"

namespace {

using namespace kr::render;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

// Members are destroyed in reverse order, so the target and the renderer go before the queue, the
// device and the shared state they were made with.
struct Rig {
    RenderShared shared;
    gpu::Device device;
    gpu::Queue queue;
    std::optional<Renderer> renderer;
    gpu::Texture target;
};

// The result points to a static, so the caller owns nothing; null means that a step of the setup
// failed.
Rig* make_rig() {
    auto context = gpu::create_headless_context();
    if (!context.ok()) {
        std::fprintf(stderr, "frame bench: %s\n", context.error().c_str());
        return nullptr;
    }
    auto adapter = create_gpu_instance().request_adapter(std::move(*context));
    if (!adapter.ok()) {
        return nullptr;
    }
    gpu::DeviceDescriptor d;
    d.required_limits = choose_device_limits(adapter->limits());
    auto device = adapter->request_device(d);
    if (!device.ok()) {
        return nullptr;
    }
    // Reached only once a device is open, so the earlier failures return without a rig being
    // constructed.
    static Rig rig;
    rig.device = *device;
    rig.queue = device->queue();

    RendererScene scene;
    scene.toward_sun = {-0.4f, -0.6f, 0.7f};
    scene.sun_color = {0.7f, 0.7f, 0.65f, 1.0f};
    scene.ambient = {0.35f, 0.35f, 0.4f, 1.0f};
    scene.fog_color = {0.35f, 0.4f, 0.45f, 1.0f};
    std::vector<ShapePlacement> placements;
    for (int i = 0; i < 200; ++i) {
        Mat4 m = kIdentity;
        // Columns are centred on x = 0 and rows start at y = 20: box 45 has column 5 and row 2,
        // giving x = -27 and y = 32.
        m[12] = static_cast<float>(i % 20) * 6.0f - 57.0f;
        m[13] = static_cast<float>(i / 20) * 6.0f + 20.0f;
        placements.push_back({KR_BUILTIN_DIR "/models/props/dev/devbox.dts", m});
    }
    // The host loads into the same texture store that create_renderer gets through rig.shared
    // below.
    RegistryShapeHost host(rig.shared.textures);
    scene.static_shapes = build_scene_shape_meshes(placements, host);
    auto renderer = create_renderer(rig.device, rig.queue, gpu::TextureFormat::rgba8unorm_srgb,
                                    scene, RenderSettings{}, rig.shared);
    if (!renderer.ok()) {
        std::fprintf(stderr, "frame bench: %s\n", renderer.error().c_str());
        return nullptr;
    }
    rig.renderer = std::move(*renderer);
    // The target has the format the renderer was created for and the size passed in FrameOutput.
    rig.target = create_capture_texture(rig.device, "frame", kWidth, kHeight,
                                        gpu::TextureFormat::rgba8unorm_srgb);
    return &rig;
}

void BM_Frame1280x720With200Shapes(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static makes the setup run once and also remembers a failure.
    static Rig* rig = make_rig();
    if (rig == nullptr) {
        state.SkipWithError("no headless OpenGL 4.5 device");
        return;
    }
    const FrameOutput output{rig->device, rig->queue, rig->target.create_view(), kWidth, kHeight};
    RenderView view;
    view.position = {0.0f, -20.0f, 25.0f};
    view.pitch = -0.5f;
    float seconds = 0.0f;
    for (auto _ : state) {
        render_frame(*rig->renderer, output, view, seconds);
        // Without this wait an iteration would time only recording and submitting, not the
        // drawing.
        rig->device.poll(gpu::Maintain::wait);
        // Scene time advances by a fixed step, so it doesn't depend on how fast the machine draws.
        seconds += 0.016f;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is needed because this thread's CPU time leaves out waiting and the work of driver
// threads; the fps rate follows it too.
BENCHMARK(BM_Frame1280x720With200Shapes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
