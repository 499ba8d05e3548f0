// Rebuilding the gameplay tables from the program's own data, as every
// change of the registry does. The registry and the power-up weapon table are
// loaded once, outside the timing; a rebuild runs on the engine thread between
// steps, so the yardstick is one 32 ms world step.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/registry.h"
#include "gameplay/gameplay_data.h"
#include "support/builtin_registry.h"

namespace {

using kr::assets::DefRegistry;
using kr::gameplay::PowerUpWeaponEntry;

struct Inputs {
    DefRegistry registry;
    std::vector<PowerUpWeaponEntry> weapons;
};

Inputs load_inputs() {
    Inputs in;
    in.registry = kr::test::builtin_registry();
    if (auto weapons = kr::assets::load_power_up_weapons(KR_BUILTIN_DIR); weapons.ok()) {
        in.weapons = kr::gameplay::convert_power_up_weapons(*weapons);
    }
    return in;
}

void BM_BuildGameplayData(benchmark::State& state) {
    const Inputs in = load_inputs();
    std::size_t problems = 0;
    for (auto _ : state) {
        const kr::gameplay::GameplayData data =
            kr::gameplay::build_gameplay_data(in.registry, in.weapons);
        problems = data.problems.size();
        benchmark::DoNotOptimize(data.tanks.entries.data());
    }
    state.counters["records"] = static_cast<double>(in.registry.entries.size());
    state.counters["problems"] = static_cast<double>(problems);
    state.SetLabel("budget: one 32 ms step");
}
BENCHMARK(BM_BuildGameplayData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
