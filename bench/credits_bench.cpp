// One frame of the Credits screen over a credits text of 2,000 lines (each
// with a tab and a "{product}" to replace), scrolled to its middle: the text
// is cleaned, rewritten and counted every frame and only the lines in view
// are laid out. Measured twice: the screen alone through the recording
// painter with the theme's real fonts, and the whole menu frame through the
// GUI layer on the headless device at 1280 x 720 (the GPU's painting not
// measured).
#include <benchmark/benchmark.h>

#include <string>

#include "menu/menu_frame.h"
#include "menu/screens/help_credits.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::size_t kLines = 2000;
// The wheel that brings the middle of the text into view: 28 px a line.
constexpr float kScroll = -28.0f * static_cast<float>(kLines / 2);

std::string long_credits() {
    std::string text = "{product}\n";
    for (std::size_t i = 1; i < kLines; ++i) {
        text += "Contributor number " + std::to_string(i) + "\tfor the {product} team\n";
    }
    return text;
}

void BM_CreditsScreen(benchmark::State& state) {
    test::RecordingMenuHost host;
    host.credits = long_credits();
    MenuState menu = new_menu_state(Screen::MainMenu);
    push_screen(menu, Screen::Credits);
    test::MenuHarness harness;
    harness.pointer_at(640.0f, 400.0f);
    harness.wheel(0.0f, kScroll);
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) { credits_screen(canvas, menu, host); });
        benchmark::DoNotOptimize(harness.painter.calls.data());
        host.calls.clear();
    }
    state.counters["calls"] = static_cast<double>(harness.painter.calls.size());
}
BENCHMARK(BM_CreditsScreen)->Unit(benchmark::kMicrosecond);

void BM_CreditsMenuFrame(benchmark::State& state) {
    auto made = test::make_headless_gpu();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    const test::HeadlessGpu& g = *made;
    auto layer =
        render::create_gui_layer(g.device, g.queue, render::gpu::TextureFormat::rgba8unorm_srgb);
    render::fit_gui_zoom(*layer, 1280, 720);
    MenuUi ui(layer->context);
    test::RecordingMenuHost host;
    host.profiles = {{"Sample", "1.5", "4", "---"}};
    host.player = "Sample";
    host.credits = long_credits();
    MenuState menu = new_menu_state(Screen::MainMenu);
    push_screen(menu, Screen::Credits);
    const MenuScreens screens = built_in_screens();
    const MenuFrameHooks hooks = gui_layer_hooks(*layer);
    const MenuWindow window{{1280, 720}, layer->zoom};
    MenuInput input;
    input.pointer = Point{640.0f, 400.0f};
    const auto frame = [&] {
        menu_frame(menu, ui, host, input, window, hooks, screens);
        input.wheel = {};
        input.time += 1.0 / 60.0;
        host.calls.clear();
    };
    // The fonts, the atlas and the steel come in the first frames; the
    // scroll to the middle in the last of them.
    for (int k = 0; k < 3; ++k) {
        input.wheel = {0.0f, k == 2 ? kScroll : 0.0f};
        frame();
    }
    for (auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_CreditsMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
