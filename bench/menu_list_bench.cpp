// One menu frame of a long table: a 200-row, 4-column selectable_list in a
// 600 px high rect (27 rows shown), the selection in view and the pointer
// over a row, drawn through the recording painter with the theme's real
// fonts, so the figure is the widget's own layout and measuring.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "menu/lists.h"
#include "support/menu_harness.h"

namespace kr::menu {
namespace {

std::vector<ListRow> server_rows() {
    std::vector<ListRow> rows(200);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].cells = {
            {"Server number " + std::to_string(i) + " with a rather long name that elides", 6.0f,
             opaque(0xC9B648)},
            {"Canyon Run " + std::to_string(i % 17) + "\nCapture the flag", 300.0f,
             opaque(0xD8D0B8)},
            {std::to_string(i % 16) + " / 16", 640.0f, opaque(0xD8D0B8)},
            {std::to_string(20 + i % 180), 760.0f, opaque(0x74705E)},
        };
    }
    return rows;
}

void BM_SelectableListFrame(benchmark::State& state) {
    const std::vector<ListRow> rows = server_rows();
    const Rect rect{120.0f, 80.0f, 1000.0f, 680.0f};
    test::MenuHarness harness;
    harness.pointer_at(400.0f, 300.0f);
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) {
            const ListPick pick = selectable_list(canvas, "servers", rect, rows, 120, 22.0f, 16.0f);
            benchmark::DoNotOptimize(pick);
        });
        benchmark::DoNotOptimize(harness.painter.calls.data());
    }
}
BENCHMARK(BM_SelectableListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
