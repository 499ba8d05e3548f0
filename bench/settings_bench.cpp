// One frame of the Settings screen with 40 display modes and 40 key
// bindings from the host, on the Display, Graphics and Controls tabs (the
// host's lists are fetched on every tab; Display sorts the modes, Controls
// lists the bindings). Drawn through the recording painter with
// the theme's real fonts, so the figure is the screen's own work: the
// working copy taken and put back, the host's lists fetched and copied, the
// resolution choices filtered and sorted, the rows laid out. The budget is
// 1 ms of CPU.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "menu/screens/options.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::uint32_t kModes = 40;
constexpr std::uint32_t kBindings = 40;

void BM_SettingsFrame(benchmark::State& state) {
    test::RecordingMenuHost host;
    // Every mode twice over, some below the smallest offered size, in no
    // order, so the sort and the pruning have work.
    for (std::uint32_t i = 0; i < kModes; ++i) {
        const std::uint32_t k = (i * 7) % (kModes / 2);
        host.display_list.push_back({600 + 64 * k, 400 + 36 * k});
    }
    for (std::uint32_t i = 0; i < kBindings; ++i) {
        host.bindings.push_back(
            {"Action number " + std::to_string(i + 1), {"Key " + std::to_string(i), "Mouse 2"}});
    }
    host.options.width = 1240;
    host.options.height = 724;
    MenuState menu = new_menu_state(Screen::MainMenu);
    push_screen(menu, Screen::Settings);
    menu.settings_tab = static_cast<SettingsTab>(state.range(0));
    test::MenuHarness harness;
    // Over the rows: a hovered control lit.
    harness.pointer_at(640.0f, 314.0f);
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) { settings_screen(canvas, menu, host); });
        benchmark::DoNotOptimize(harness.painter.calls.data());
        host.calls.clear();
    }
    state.counters["calls"] = static_cast<double>(harness.painter.calls.size());
}
// Display, Graphics and Controls.
BENCHMARK(BM_SettingsFrame)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
