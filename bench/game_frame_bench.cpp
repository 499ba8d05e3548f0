// The windowed game's whole frame at 1280 x 720 on the headless device
// (llvmpipe without a GPU): frame_step and draw_frame of the engine under its
// play GUI, with a built-in mission's scene and 16 tanks of the development
// set in view where the mission picture puts them, drawn with the settings a
// first run starts with on this adapter. Each frame waits for the GPU.
//
// Prints the mean and 95th-percentile frame time, the frames per second, and
// the frame as a share of the frame time of Debian's glmark2 terrain scene at
// the same size, run after it on the same machine, since llvmpipe's speed
// moves with the machine's; then llvmpipe's thread count and the cores.
// The game's target is at most 0.16 of glmark2's frame.
//
//   xvfb-run -a build/bench/bench_game_frame [FRAMES]
//
// glmark2 needs a display: without DISPLAY it runs under xvfb-run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/window/engine.h"
#include "engine/window/frame_draw.h"
#include "engine/window/frame_step.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/dynamic_set.h"
#include "render/frame.h"
#include "render/gpu/gl_context.h"
#include "render/mission_shot.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/world_passes.h"
#include "support/dev_asset_dir.h"

namespace {

using namespace kr;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr const char* kMission = "kr2_5";
constexpr const char* kTank = "models/tanks/tank01.dts";
constexpr std::size_t kTanks = 16;
constexpr int kDefaultFrames = 150;
constexpr double kTargetShare = 0.16;

struct Headless {
    render::gpu::Adapter adapter;
    render::gpu::Device device;
    render::gpu::Queue queue;
};

std::optional<Headless> make_headless() {
    auto context = render::gpu::create_headless_context();
    if (!context.ok()) {
        std::fprintf(stderr, "game frame bench: %s\n", context.error().c_str());
        return std::nullopt;
    }
    auto adapter = render::create_gpu_instance().request_adapter(std::move(*context));
    if (!adapter.ok()) {
        std::fprintf(stderr, "game frame bench: %s\n", adapter.error().c_str());
        return std::nullopt;
    }
    render::gpu::DeviceDescriptor d;
    d.required_features = render::choose_device_features(adapter->features());
    d.required_limits = render::choose_device_limits(adapter->limits());
    auto device = adapter->request_device(d);
    if (!device.ok()) {
        std::fprintf(stderr, "game frame bench: %s\n", device.error().c_str());
        return std::nullopt;
    }
    return Headless{*adapter, *device, device->queue()};
}

// The game's layers as far as they draw today: the world from a fixed camera
// with the tanks posed each frame, the scene pass into the frame's target.
struct SceneLayers final : engine::FrameLayers {
    render::Renderer* renderer = nullptr;
    render::RenderView view;
    std::vector<render::DynamicInstance> tanks;
    std::vector<render::InstanceState> states;

    std::optional<engine::WorldCamera> prepare_world(engine::Engine&) override {
        return engine::WorldCamera{view.position[0], view.position[1], view.position[2], view.yaw,
                                   view.pitch};
    }
    bool draw_scene(engine::Engine&, const render::DrawTarget& target, float seconds) override {
        render::build_dynamic_instances_default(*renderer, target.queue, tanks, states);
        return render::render_frame(
            *renderer, {target.device, target.queue, target.view, target.width, target.height},
            view, seconds);
    }
};

// glmark2's terrain frame time in ms, or why there is none.
std::optional<double> glmark2_terrain_ms(std::string& why) {
    if (std::system("command -v glmark2 >/dev/null 2>&1") != 0) {
        why = "glmark2 not found";
        return std::nullopt;
    }
    std::string command = "glmark2 --off-screen -s 1280x720 -b terrain 2>&1";
    if (std::getenv("DISPLAY") == nullptr) {
        command = "xvfb-run -a -s '-screen 0 1920x1080x24' " + command;
    }
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        why = "glmark2 did not start";
        return std::nullopt;
    }
    std::optional<double> ms;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        if (const char* at = std::strstr(line, "FrameTime:"); at != nullptr) {
            ms = std::strtod(at + 10, nullptr);
        }
    }
    pclose(out);
    if (!ms || !(*ms > 0.0)) {
        why = "glmark2 gave no terrain frame time";
        return std::nullopt;
    }
    return ms;
}

std::string llvmpipe_threads(unsigned cores) {
    if (const char* set = std::getenv("LP_NUM_THREADS"); set != nullptr) {
        return std::string(set) + " (LP_NUM_THREADS)";
    }
    // llvmpipe's default: one rasteriser thread per core, at most 16.
    return std::to_string(std::min(cores, 16u)) + " (default)";
}

int run(int frames) {
    const std::filesystem::path root = test::make_dev_asset_dir("GameFrameBench");
    struct Cleanup {
        std::filesystem::path root;
        ~Cleanup() { test::remove_dev_asset_dir(root); }
    } cleanup{root};

    auto gpu = make_headless();
    if (!gpu) {
        return 1;
    }
    render::RenderShared shared;
    auto world = render::scene::build_mission_scene(root, kMission, shared);
    if (!world.ok()) {
        std::fprintf(stderr, "game frame bench: %s\n", world.error().c_str());
        return 1;
    }
    const render::RenderSettings settings = render::default_render_settings(gpu->adapter.info());
    constexpr auto kFormat = render::gpu::TextureFormat::rgba8unorm_srgb;
    auto renderer = render::create_renderer(gpu->device, gpu->queue, kFormat,
                                            render::renderer_scene_of(world->scene), settings, shared);
    if (!renderer.ok()) {
        std::fprintf(stderr, "game frame bench: %s\n", renderer.error().c_str());
        return 1;
    }

    auto layers = std::make_unique<SceneLayers>();
    layers->renderer = &*renderer;
    layers->view = render::mission_shot_view(world->scene);
    const auto sun = world->scene.toward_sun;
    const render::Vec3 shadow = render::dynamic_shadow_direction(
        settings.graphics.shadows, render::Vec3{sun[0], sun[1], sun[2]});
    layers->tanks =
        render::mission_shot_tanks(world->scene, layers->view, shadow, (root / kTank).string(), kTanks);
    render::InstanceState casts;
    casts.casts_shadow = true;
    layers->states.assign(layers->tanks.size(), casts);

    engine::Engine e;
    e.host = std::make_unique<engine::HostContext>();
    e.host->console.echo = false;
    e.host->legacy_dialogs = {engine::LegacyDialog{engine::LegacyGui::PlayGui, 0}};
    e.hooks = std::make_unique<engine::HostRulesHooks>(*e.host);
    e.parts = std::make_unique<engine::HostParts>(*e.hooks);
    engine::SteadyInstant now{};
    e.now = [&now] { return now; };
    e.graphics.emplace();
    e.graphics->device = gpu->device;
    e.graphics->queue = gpu->queue;
    e.graphics->frame =
        engine::new_frame_state(gpu->device, gpu->queue, kFormat, root.string(), false);
    e.layers = std::move(layers);
    const auto image =
        render::create_capture_texture(gpu->device, "frame", kWidth, kHeight, kFormat);
    const render::DrawTarget target{gpu->device, gpu->queue, image.create_view(), kWidth, kHeight};

    const auto frame = [&] {
        now += std::chrono::microseconds(16667);
        const float elapsed = engine::take_elapsed_ms(e);
        engine::frame_step(e, elapsed);
        engine::draw_frame(e, target, elapsed);
        gpu->device.poll(render::gpu::Maintain::wait);
    };
    // The first frame compiles the driver's shader variants.
    frame();
    // A tank shape that does not load is dropped from the frame without a
    // word: the figure would then be of an emptier frame.
    if (renderer->dynamic_sets[0].batches.empty()) {
        std::fprintf(stderr, "game frame bench: %s: no tank to draw\n", kTank);
        return 1;
    }
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(frames);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("game frame %ux%u, %s, %zu tanks, first-run settings, %d frames\n", kWidth, kHeight,
                kMission, kTanks, frames);
    std::printf("  mean %.2f ms, p95 %.2f ms, %.1f fps\n", mean, p95, 1000.0 / mean);
    std::fflush(stdout);
    std::string why;
    if (const auto glmark = glmark2_terrain_ms(why)) {
        std::printf("  glmark2 terrain frame %.2f ms: ratio %.3f (target at most %.2f)\n", *glmark,
                    mean / *glmark, kTargetShare);
    } else {
        std::printf("  %s: no ratio\n", why.c_str());
    }
    std::printf("  llvmpipe threads %s, cores %u\n", llvmpipe_threads(cores).c_str(), cores);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = kDefaultFrames;
    if (argc > 1) {
        frames = std::max(1, std::atoi(argv[1]));
    }
    return run(frames);
}
