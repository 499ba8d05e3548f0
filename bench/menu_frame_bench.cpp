// One menu frame's CPU cost on the headless device at 1920 x 1080 (1.5
// pixels a point): the Garage with the quit confirmation over it, through
// menu_frame with the GUI layer's hooks (the toolkit frame started and
// ended, the real toolkit painter and the theme's fonts), over the
// recording menu host. The steel texture and the fonts' atlas are made in
// the frames before; the GPU's painting is not measured.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "menu/menu_frame.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

void BM_MenuFrameGarageQuitConfirm(benchmark::State& state) {
    auto made = test::make_headless_gpu();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    const test::HeadlessGpu& g = *made;
    auto layer =
        render::create_gui_layer(g.device, g.queue, render::gpu::TextureFormat::rgba8unorm_srgb);
    render::fit_gui_zoom(*layer, kWidth, kHeight);
    MenuUi ui(layer->context);
    test::RecordingMenuHost host;
    host.profiles = {{"Sample", "1.5", "4", "---"}};
    host.player = "Sample";
    host.tank = 1;
    MenuState menu = new_menu_state(Screen::MainMenu);
    menu.screen_stack = {Screen::MainMenu, Screen::Garage, Screen::QuitConfirm};
    const MenuScreens screens = built_in_screens();
    const MenuFrameHooks hooks = gui_layer_hooks(*layer);
    const MenuWindow window{{kWidth, kHeight}, layer->zoom};
    MenuInput input;
    const auto frame = [&] {
        menu_frame(menu, ui, host, input, window, hooks, screens);
        input.time += 1.0 / 60.0;
        // The fake's log would only grow.
        host.calls.clear();
    };
    // The fonts, the atlas and the steel come in the first frames.
    for (int k = 0; k < 3; ++k) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
    // What the frame drew: the vertices of its draw lists.
    render::ToolkitContextScope scope(layer->context);
    state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
    state.counters["stack"] = static_cast<double>(menu.screen_stack.size());
}
BENCHMARK(BM_MenuFrameGarageQuitConfirm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
