// The menu's steel grain made whole: 512 x 512 values, once per process.

#include <benchmark/benchmark.h>

#include "menu/steel_texture.h"

namespace {

void BM_MakeSteelTexture(benchmark::State& state) {
    for (auto _ : state) {
        auto values = kr::menu::make_steel_texture();
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_MakeSteelTexture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
