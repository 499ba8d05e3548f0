// Where a frame's fragment work goes: a built-in mission of the development
// asset set at 1280 x 720 on the headless device (llvmpipe without a GPU),
// with 16 tanks of the set's tank shape in view casting shadows, once with
// the software set of settings (no SSAO, no shadows, no glass, no HDR) and
// once with every graphics extra on. For each it prints the frame time and
// the process's CPU time a frame over FRAMES frames (each waiting for the
// GPU), then one frame's draw calls
// and fragment-shader invocations per pipeline and per pixel of the output,
// counted by the GPU layer's draw census.
//
//   xvfb-run -a build/bench/bench_scene_pass [FRAMES] [software|every|both] [DIR]
//
// A second argument measures only that set (for a profile of one); a third
// writes each set's last frame into DIR as "software.png" / "every.png", to
// compare the pictures of two builds.
//
// Run `glmark2 --off-screen -s 1280x720 -b terrain` beside it for the
// yardstick: llvmpipe's speed moves with the machine's.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "assets/picture_file.h"
#include "mission_rig.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/gpu/draw_census.h"
#include "render/gpu/gl_context.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/scene/render_scene.h"
#include "render/world_passes.h"
#include "support/dev_asset_dir.h"

namespace {

using namespace kr;
using namespace kr::render;

using bench::Headless;
constexpr std::uint32_t kWidth = bench::kMissionWidth;
constexpr std::uint32_t kHeight = bench::kMissionHeight;

// The process's CPU time so far (every llvmpipe thread's), in ms: on a busy
// machine a steadier measure of the frame's work than its wall time.
double cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           (static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3);
}

void measure(const Headless& h, const RenderSettings& settings, const char* name, int frames,
             const std::filesystem::path& picture) {
    const std::unique_ptr<bench::MissionRig> rig =
        bench::make_mission_rig(h, settings, name, "scene pass bench");
    if (!rig) {
        return;
    }
    const FrameOutput output{h.device, h.queue, rig->target.create_view(), kWidth, kHeight};
    float seconds = 0.0f;
    const auto frame = [&] {
        build_dynamic_instances_default(*rig->renderer, h.queue, rig->placed.tanks,
                                        rig->placed.casts);
        render_frame(*rig->renderer, output, rig->placed.view, seconds);
        h.device.poll(gpu::Maintain::wait);
        seconds += 0.016f;
    };
    frame();
    frame();
    // Rounds of ten frames; the least a round took is the least disturbed
    // by the rest of the machine.
    double ms = 1e300;
    double cpu = 1e300;
    for (int done = 0; done < frames; done += 10) {
        const double cpu_start = cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 10; ++k) {
            frame();
        }
        ms = std::min(
            ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count() /
                    10.0);
        cpu = std::min(cpu, (cpu_ms() - cpu_start) / 10.0);
    }
    gpu::open_draw_census();
    frame();
    const std::vector<gpu::DrawCensusEntry> census = gpu::close_draw_census();
    if (!picture.empty()) {
        const auto png =
            assets::encode_png(read_texture_pixels(h.device, h.queue, rig->target, kWidth, kHeight,
                                                   gpu::TextureFormat::rgba8unorm_srgb),
                               kWidth, kHeight);
        if (png.ok()) {
            std::ofstream(picture, std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()),
                       static_cast<std::streamsize>(png->size()));
        }
    }
    constexpr double kPixels = static_cast<double>(kWidth) * kHeight;
    std::printf("%s: %.2f ms a frame (%.2f ms of CPU), the least of %d rounds of ten\n", name, ms,
                cpu, (frames + 9) / 10);
    std::printf("  %-28s %6s %9s %12s %8s %9s\n", "pipeline", "draws", "vertices", "fragments",
                "/pixel", "GPU ms");
    std::uint64_t draws = 0;
    std::uint64_t fragments = 0;
    for (const gpu::DrawCensusEntry& e : census) {
        std::printf(
            "  %-28s %6llu %9llu %12llu %8.3f %9.2f\n", e.pipeline.c_str(),
            static_cast<unsigned long long>(e.draws), static_cast<unsigned long long>(e.vertices),
            static_cast<unsigned long long>(e.fragments),
            static_cast<double>(e.fragments) / kPixels, static_cast<double>(e.nanoseconds) * 1e-6);
        draws += e.draws;
        fragments += e.fragments;
    }
    std::printf("  %-28s %6llu %9s %12llu %8.3f%s\n", "all", static_cast<unsigned long long>(draws),
                "", static_cast<unsigned long long>(fragments),
                static_cast<double>(fragments) / kPixels,
                gpu::draw_census_counts_fragments() ? "" : " (no fragment counts here)");
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::optional<Headless> h = bench::make_headless("scene pass bench");
    if (!h) {
        std::fprintf(stderr, "scene pass bench: no headless OpenGL 4.5 device\n");
        return 1;
    }
    const std::string only = argc > 2 ? argv[2] : "both";
    const std::filesystem::path dir = argc > 3 ? argv[3] : "";
    const auto picture = [&dir](const char* file) {
        return dir.empty() ? std::filesystem::path() : dir / file;
    };
    if (only != "every") {
        measure(*h, cheap_render_settings(), "software set", frames, picture("software.png"));
    }
    if (only != "software") {
        measure(*h, all_effects_render_settings(h->adapter.info()), "every effect", frames,
                picture("every.png"));
    }
    return 0;
}
