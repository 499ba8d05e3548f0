// One frame of the Credits screen over a credits text of 2,000 lines (each
// with a tab and a "{product}" to replace), scrolled to its middle: the text
// is cleaned, rewritten and counted every frame and only the lines in view
// are laid out. The screen is drawn through the recording painter with the
// theme's real fonts, so the figure is the screen's own preparation, layout
// and measuring (the whole frame of each screen is bench_menu_frame's).
#include <benchmark/benchmark.h>

#include <string>

#include "menu/screens/help_credits.h"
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

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
