// The menu's whole frame as the player waits for it, on the headless device
// at 1920 x 1080 (1.5 pixels a point): the target cleared, menu_frame through
// the GUI layer's hooks with the real toolkit painter and the theme's fonts
// over the recording menu host, the frame painted as the window paints a
// menu shown alone (paint_menu_gui), and the GPU waited for. The screens are
// the main menu with its first card focused, the main menu with the pointer
// moving over it, and the Garage with its turning tank drawn by the
// engine's preview renderer (the development set's tank 2).
//
// Prints each screen's mean frame time; for the main menu also the median of
// alternating rounds beside glmark2's terrain frame at 1280 x 720 and their
// ratio (the menu's target: at most 0.05 of glmark2's frame).
//
//   xvfb-run -a build/bench/bench_menu_gpu_frame [FRAMES [ROUNDS]]
//   build/bench/bench_menu_gpu_frame FRAMES 0     (no glmark2)
//   build/bench/bench_menu_gpu_frame FRAMES 0 main|garage  (one screen: for perf)
//
// llvmpipe runs with its default threads, as the game does, unless
// LP_NUM_THREADS says otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/menu/menu_states.h"
#include "engine/menu/tank_preview.h"
#include "menu/menu_frame.h"
#include "render/gui/gui_draw.h"
#include "render/gui/toolkit_layer.h"
#include "support/glmark2_yardstick.h"
#include "support/headless_gpu.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

struct Bench {
    test::HeadlessGpu gpu;
    render::gpu::Texture target;
    render::DrawTarget draw;
    std::unique_ptr<render::GuiLayer> layer;
    std::optional<MenuUi> ui;
    test::RecordingMenuHost host;
    MenuState menu = new_menu_state(Screen::MainMenu);
    MenuScreens screens = built_in_screens();
    MenuInput input;
    bool pointer_moves = false;
    // Painted as before the still layer: every frame drawn whole.
    bool fresh = false;
    // Frames whose still layer was the frame before's.
    int reused = 0;
    // The Garage's turning tank drawn as the engine draws it: the request
    // the host recorded handed to the preview renderer after the paint.
    bool turning_tank = false;
    render::RenderShared shared;
    engine::MenuStates states = engine::create_menu_states(300.0f);
    std::optional<engine::TankPreview> preview;
    double tank_ms = 0.0;

    void draw_preview() {
        if (host.preview_requests.empty()) {
            return;
        }
        const auto [index, size] = host.preview_requests.back();
        host.preview_requests.clear();
        const std::filesystem::path dir = std::filesystem::path(KR_DEV_ASSETS_DIR) / "models/tanks";
        states.host_cache.preview_request = engine::PreviewRequest{
            dir / "tank02.dts", dir / "brainjar02.dts", static_cast<std::uint32_t>(index), size};
        const engine::PreviewGpu g{gpu.device, gpu.queue, *layer, shared};
        if (const Status drawn =
                engine::render_tank_preview(preview, g, &states, static_cast<float>(input.time));
            !drawn.ok()) {
            std::fprintf(stderr, "%s\n", drawn.error().c_str());
            std::exit(1);
        }
        host.preview = preview->texture;
    }

    // One whole frame, the GPU waited for; its ms.
    double frame() {
        const auto start = std::chrono::steady_clock::now();
        const MenuWindow window{{kWidth, kHeight}, layer->zoom};
        if (pointer_moves) {
            // Across the cards and back: a hover changes the picture.
            const double t = input.time * 0.5;
            input.pointer = {
                {static_cast<float>(200.0 + 880.0 * (t - static_cast<int>(t))), 400.0f}};
        }
        menu_frame(menu, *ui, host, input, window, gui_layer_hooks(*layer), screens);
        if (fresh) {
            render::clear_pass(draw.device, draw.queue, draw.view);
            render::paint_gui(*layer, draw, "menu");
        } else {
            reused += render::paint_menu_gui(*layer, draw, "menu").layer_reused ? 1 : 0;
        }
        if (turning_tank) {
            // The menu's own share apart from the tank's.
            gpu.device.poll(render::gpu::Maintain::wait);
            const auto tank_start = std::chrono::steady_clock::now();
            draw_preview();
            gpu.device.poll(render::gpu::Maintain::wait);
            tank_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                 tank_start)
                           .count();
        }
        gpu.device.poll(render::gpu::Maintain::wait);
        input.time += 1.0 / 60.0;
        host.calls.clear();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    double mean_ms(int frames) {
        reused = 0;
        tank_ms = 0.0;
        double total = 0.0;
        for (int k = 0; k < frames; ++k) {
            total += frame();
        }
        return total / frames;
    }
};

std::unique_ptr<Bench> make_bench(std::vector<Screen> stack, bool pointer_moves, bool fresh = false,
                                  bool turning_tank = false) {
    if (std::getenv("LP_NUM_THREADS") == nullptr) {
        // headless_gpu's default of one thread suits tests, not this frame.
        setenv("LP_NUM_THREADS",
               std::to_string(std::min(16u, std::thread::hardware_concurrency())).c_str(), 1);
    }
    auto made = test::make_headless_gpu();
    if (!made.ok()) {
        std::fprintf(stderr, "%s\n", made.error().c_str());
        std::exit(1);
    }
    auto b = std::make_unique<Bench>();
    b->gpu = *made;
    b->pointer_moves = pointer_moves;
    b->fresh = fresh;
    b->turning_tank = turning_tank;
    namespace gpu = render::gpu;
    gpu::TextureDescriptor d;
    d.label = "menu bench target";
    d.size = {kWidth, kHeight, 1};
    d.format = gpu::TextureFormat::rgba8unorm_srgb;
    // As the game's surface image.
    d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC |
              gpu::TextureUsage::COPY_DST;
    b->target = b->gpu.device.create_texture(d);
    b->draw = {b->gpu.device, b->gpu.queue, b->target.create_view(), kWidth, kHeight};
    b->layer = render::create_gui_layer(b->gpu.device, b->gpu.queue, d.format);
    render::fit_gui_zoom(*b->layer, kWidth, kHeight);
    b->ui.emplace(b->layer->context);
    b->host.profiles = {{"Sample", "1.5", "4", "---"}};
    b->host.player = "Sample";
    b->host.tank = 1;
    b->menu.screen_stack = std::move(stack);
    // The fonts, their bakes at the sizes in use and the steel come first.
    for (int k = 0; k < 5; ++k) {
        b->frame();
    }
    return b;
}

}  // namespace
}  // namespace kr::menu

int main(int argc, char** argv) {
    using namespace kr::menu;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: bench_menu_gpu_frame [FRAMES] [ROUNDS] [main|garage]\n");
        return 0;
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const int rounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
    if (argc > 3) {
        // Only one screen's frames, for a profile.
        auto alone = std::string(argv[3]) == "garage"
                         ? make_bench({Screen::MainMenu, Screen::Garage}, false, false, true)
                         : make_bench({Screen::MainMenu}, false);
        std::printf("%s  %.3f ms a frame\n", argv[3], alone->mean_ms(frames));
        std::printf("still layer reused in %d of %d frames; the tank %.3f ms a frame\n",
                    alone->reused, frames, alone->tank_ms / frames);
        return 0;
    }
    auto main_menu = make_bench({Screen::MainMenu}, false);
    auto hovered = make_bench({Screen::MainMenu}, true);
    auto garage = make_bench({Screen::MainMenu, Screen::Garage}, false, false, true);
    auto whole = make_bench({Screen::MainMenu}, false, true);
    std::printf("main, drawn whole every frame  %.3f ms a frame\n", whole->mean_ms(frames));
    std::printf("main menu      %.3f ms a frame\n", main_menu->mean_ms(frames));
    std::printf("main, pointer  %.3f ms a frame\n", hovered->mean_ms(frames));
    std::printf("garage, turning tank  %.3f ms a frame", garage->mean_ms(frames));
    std::printf(" (the tank %.3f ms)\n", garage->tank_ms / frames);
    if (rounds == 0) {
        return 0;
    }
    std::string why;
    const std::optional<kr::bench::Alternated> measured = kr::bench::measure_alternately(
        rounds, [&] { return main_menu->mean_ms(frames); }, why);
    if (!measured) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf(
        "main menu %.3f ms, glmark2 terrain %.3f ms (medians of %d rounds): ratio %.4f "
        "(target <= 0.05)\n",
        measured->ours_ms, measured->glmark2_ms, rounds, measured->ratio());
    return 0;
}
