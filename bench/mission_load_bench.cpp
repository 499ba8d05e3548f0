// A built-in mission's load to its first frame as the game's scene rebuild
// runs it, at 1280 x 720 on the headless device (llvmpipe without a GPU)
// with the settings a first run starts with: the render scene of the
// mission (its file and the definitions read, terrain, images, static
// shapes, light bake, sky), the renderer made for it on a device that
// already exists (the window keeps one across missions), the preload of
// every shape and picture the definitions name, and the first frame drawn
// with eight tanks in view and waited for. Every iteration starts with
// empty texture caches, as the game's first mission does.
//
// Per mission it gives the milliseconds of each stage as counters and their
// sum as the time; the context names the machine's cores and llvmpipe's
// threads. The target is 300 ms in all for every built-in mission. llvmpipe
// keeps compiled shaders in Mesa's disk cache between runs: run with
// MESA_SHADER_CACHE_DISABLE=true for a first start's figure.
//
// On the 15-core development machine beside six other builds (load 9 to 13),
// with the disk cache: 185 to 300 ms a mission (scene 57 to 105, renderer 44
// to 66, preload 50 to 82, first frame 33 to 46), from 660 to 1,300 ms
// before the load was spread over workers. Without the cache the first frame
// alone takes 0.8 to 1.7 s: llvmpipe compiles each shader variant on its
// first draw, and the renderer's GLSL compiles take 150 to 190 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/registry.h"
#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/effects_gpu/resource_reuse.h"
#include "render/frame.h"
#include "render/mission_shot.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/scene/render_scene.h"
#include "render/world_passes.h"
#include "support/dev_asset_dir.h"
#include "support/headless_gpu.h"

namespace {

using namespace kr;
using namespace kr::render;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::rgba8unorm_srgb;
constexpr const char* kTank = "models/tanks/tank01.dts";
constexpr std::size_t kTanks = 8;

// One device and one asset folder for the whole run, as one window keeps.
struct Machine {
    std::filesystem::path root;
    std::optional<test::HeadlessGpu> gpu;
    std::vector<std::filesystem::path> shapes;
    std::vector<std::filesystem::path> textures;
    Machine() {
        root = test::make_dev_asset_dir("MissionLoadBench");
        if (auto made = test::make_headless_gpu(); made.ok()) {
            gpu = std::move(*made);
        } else {
            std::fprintf(stderr, "mission load bench: %s\n", made.error().c_str());
        }
        list_resources();
    }
    ~Machine() { test::remove_dev_asset_dir(root); }

    // The shapes and pictures the definitions name in their "shape",
    // "brain_shape" and "resource" fields, as the game's scene resources
    // list them for the preload.
    void list_resources() {
        const std::filesystem::path base = root / "missions";
        for (const auto category : assets::kDefFileCategories) {
            auto defs = assets::load_defs_file(root, category);
            if (!defs.ok()) {
                continue;
            }
            assets::DefRegistry registry;
            for (const assets::Def& def : *defs) {
                assets::register_def(registry, def);
            }
            for (const auto& entry : registry.entries) {
                for (const char* key : {"shape", "brain_shape", "resource"}) {
                    const auto value = assets::find_field_value(entry.record, key);
                    if (!value || value->size() < 4) {
                        continue;
                    }
                    auto path = assets::join_asset_path(root, base, *value);
                    if (!path.ok()) {
                        continue;
                    }
                    const std::string suffix = to_ascii_lower(value->substr(value->size() - 4));
                    if (suffix == ".dts") {
                        shapes.push_back(*path);
                    } else if (suffix == ".png" || suffix == ".jpg") {
                        textures.push_back(*path);
                    }
                }
            }
        }
        for (auto* list : {&shapes, &textures}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
    }
};

Machine& machine() {
    static Machine m;
    return m;
}

double ms_since(const platform::SteadyClock& clock, std::int64_t start_us) {
    return static_cast<double>(clock.now_us() - start_us) / 1000.0;
}

void BM_MissionLoadToFirstFrame(benchmark::State& state, const char* mission) {
    Machine& m = machine();
    if (!m.gpu) {
        state.SkipWithError("no headless OpenGL 4.5 device");
        return;
    }
    const test::HeadlessGpu& h = *m.gpu;
    const RenderSettings settings = default_render_settings(h.adapter.info());
    const gpu::Texture target = create_capture_texture(h.device, "frame", kWidth, kHeight, kFormat);
    const FrameOutput output{h.device, h.queue, target.create_view(), kWidth, kHeight};
    const platform::SteadyClock clock;
    double scene_ms = 0, renderer_ms = 0, preload_ms = 0, frame_ms = 0;
    for (auto _ : state) {
        RenderShared shared;
        std::int64_t start = clock.now_us();
        auto built = scene::build_mission_scene(m.root, mission, shared);
        if (!built.ok()) {
            state.SkipWithError(built.error().c_str());
            return;
        }
        const scene::RenderScene& world = built->scene;
        scene_ms += ms_since(clock, start);

        start = clock.now_us();
        auto renderer =
            create_renderer(h.device, h.queue, kFormat, renderer_scene_of(world), settings, shared);
        if (!renderer.ok()) {
            state.SkipWithError(renderer.error().c_str());
            return;
        }
        renderer_ms += ms_since(clock, start);

        start = clock.now_us();
        preload_shapes(*renderer, h.device, h.queue, m.shapes, m.textures, world.effect_defs);
        trim_texture_caches(shared.textures);
        preload_ms += ms_since(clock, start);

        start = clock.now_us();
        const RenderView view = mission_shot_view(world);
        const Vec3 shadow = dynamic_shadow_direction(
            settings.graphics.shadows,
            Vec3{world.toward_sun[0], world.toward_sun[1], world.toward_sun[2]});
        const std::vector<DynamicInstance> tanks =
            mission_shot_tanks(world, view, shadow, (m.root / kTank).string(), kTanks);
        InstanceState casts;
        casts.casts_shadow = true;
        const std::vector<InstanceState> states(tanks.size(), casts);
        build_dynamic_instances_default(*renderer, h.queue, tanks, states);
        render_frame(*renderer, output, view, 0.0f);
        h.device.poll(gpu::Maintain::wait);
        frame_ms += ms_since(clock, start);
    }
    const auto mean = [&](double total) {
        return benchmark::Counter(total / static_cast<double>(state.iterations()));
    };
    state.counters["scene_ms"] = mean(scene_ms);
    state.counters["renderer_ms"] = mean(renderer_ms);
    state.counters["preload_ms"] = mean(preload_ms);
    state.counters["frame_ms"] = mean(frame_ms);
    state.counters["total_ms"] = mean(scene_ms + renderer_ms + preload_ms + frame_ms);
}

// The built-in missions.
constexpr const char* kMissions[] = {"kr1_5", "kr2_5", "kr3_5", "kr4_1", "kr4_2"};

}  // namespace

int main(int argc, char** argv) {
    // The window's device rasterises on llvmpipe's own threads, one a core
    // (the tests' device keeps to the calling thread unless told).
    const std::string cores = std::to_string(std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", cores.c_str(), 0);
    benchmark::AddCustomContext("cores", cores);
    benchmark::AddCustomContext("llvmpipe_threads", std::getenv("LP_NUM_THREADS"));
    const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
    benchmark::AddCustomContext("mesa_shader_cache",
                                cache ? std::string("disable=") + cache : "on");
    for (const char* mission : kMissions) {
        benchmark::RegisterBenchmark((std::string("BM_MissionLoadToFirstFrame/") + mission).c_str(),
                                     BM_MissionLoadToFirstFrame, mission)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
