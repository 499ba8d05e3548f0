// Frame time at 1280 x 720 on the headless device (llvmpipe without a GPU)
// for a built-in mission of the development asset set: its terrain, sky and
// static shapes, and 16 tanks of the set's tank shape as moving instances
// spread out ahead of the camera, casting shadows as the game's tanks do.
// Each frame updates the instances, records, submits and waits, once with
// the settings a first run starts with on this adapter (the cheap settings on
// a software rasteriser) and once with every graphics extra on top of those,
// as korvel_shot draws a mission with and without "--effects all". One frame
// before the timing lets the driver compile its shader variants.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/data/registry.h"
#include "platform/clock.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/gpu/gl_context.h"
#include "render/line_sink.h"
#include "render/registry_shape_host.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/scene/render_scene.h"
#include "render/textures/scene_image.h"
#include "render/world_passes.h"
#include "support/dev_asset_dir.h"

#include "mission_rig.h"

namespace {

using namespace kr;
using namespace kr::render;

using bench::Headless;
constexpr std::uint32_t kWidth = bench::kMissionWidth;
constexpr std::uint32_t kHeight = bench::kMissionHeight;

struct Rig {
    std::optional<Headless> gpu;
    std::unique_ptr<bench::MissionRig> mission;
};

std::unique_ptr<Rig> make_rig(bool all_effects) {
    auto rig = std::make_unique<Rig>();
    rig->gpu = bench::make_headless("mission frame bench");
    if (!rig->gpu) {
        return nullptr;
    }
    const RenderSettings settings = all_effects
                                        ? all_effects_render_settings(rig->gpu->adapter.info())
                                        : default_render_settings(rig->gpu->adapter.info());
    rig->mission = bench::make_mission_rig(*rig->gpu, settings,
                                           all_effects ? "MissionFrameAll" : "MissionFrame",
                                           "mission frame bench");
    if (!rig->mission) {
        return nullptr;
    }
    return rig;
}

void run_frames(benchmark::State& state, Rig& rig) {
    const Headless& h = *rig.gpu;
    bench::MissionRig& m = *rig.mission;
    const FrameOutput output{h.device, h.queue, m.target.create_view(), kWidth, kHeight};
    float seconds = 0.0f;
    const auto frame = [&] {
        build_dynamic_instances_default(*m.renderer, h.queue, m.placed.tanks, m.placed.casts);
        render_frame(*m.renderer, output, m.placed.view, seconds);
        h.device.poll(gpu::Maintain::wait);
        seconds += 0.016f;
    };
    frame();
    for (auto _ : state) {
        frame();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MissionFrame1280x720With16Tanks(benchmark::State& state, bool all_effects) {
    const std::unique_ptr<Rig> rig = make_rig(all_effects);
    if (!rig) {
        state.SkipWithError("no headless OpenGL 4.5 device or no mission");
        return;
    }
    run_frames(state, *rig);
}

// What a frame costs with nothing to draw: the world and the tanks left
// out, so only the targets, their clears and the submission remain.
void BM_EmptyFrame1280x720(benchmark::State& state, bool all_effects) {
    const std::unique_ptr<Rig> rig = make_rig(all_effects);
    if (!rig) {
        state.SkipWithError("no headless OpenGL 4.5 device or no mission");
        return;
    }
    rig->mission->renderer->draw_world = false;
    rig->mission->placed.tanks.clear();
    rig->mission->placed.casts.clear();
    run_frames(state, *rig);
}
BENCHMARK_CAPTURE(BM_MissionFrame1280x720With16Tanks, default_settings, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MissionFrame1280x720With16Tanks, every_effect, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_EmptyFrame1280x720, default_settings, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_EmptyFrame1280x720, every_effect, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
