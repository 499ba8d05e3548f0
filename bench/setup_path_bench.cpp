// The locate page's path box with a pasted path of 10,000 characters: the
// elision alone, and the whole page, in one menu frame each, through the
// recording painter with the theme's real fonts. The path is shown from its
// end, so every frame looks for how much of its front to cut.

#include <benchmark/benchmark.h>

#include <string>

#include "menu/screens/setup.h"
#include "support/menu_harness.h"

namespace kr::menu {
namespace {

std::string pasted_path() {
    std::string path;
    while (path.size() < 10000) {
        path += "/Program Files (x86)/Stellmark";
    }
    path.resize(10000);
    return path;
}

void BM_ElidePastedPath(benchmark::State& state) {
    const std::string path = pasted_path();
    test::MenuHarness harness;
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) {
            const std::string shown = elide_path(canvas, path, 414.0f);
            benchmark::DoNotOptimize(shown.data());
        });
    }
}
BENCHMARK(BM_ElidePastedPath)->Unit(benchmark::kMicrosecond);

void BM_LocatePageWithPastedPath(benchmark::State& state) {
    const std::string path = pasted_path();
    test::MenuHarness harness;
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) {
            const auto action = locate_page(canvas, "First start: game data needed", false, path,
                                            std::nullopt, std::nullopt, true, false, "");
            benchmark::DoNotOptimize(action);
        });
        benchmark::DoNotOptimize(harness.painter.calls.data());
    }
}
BENCHMARK(BM_LocatePageWithPastedPath)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
