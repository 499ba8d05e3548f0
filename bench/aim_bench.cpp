#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/aim.h"
#include "game/params.h"

// One aim solve and one shot's pellets, against the 32 ms world step: a bot
// solves once per decision, the reticle spreads several predicted shots per
// frame.
namespace {

kr::game::ProjectileParams mortar() {
    kr::game::ProjectileParams p;
    p.launch_pitch_min = 15.0f;
    p.launch_pitch_max = 60.0f;
    p.launch_range_min = 20.0f;
    p.launch_range_max = 120.0f;
    return p;
}

void BM_SolveLaunchAim(benchmark::State& state) {
    const kr::game::ProjectileParams p = mortar();
    float distance = 70.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(distance);
        float aim = kr::game::solve_launch_aim(p, distance, 3.0f, 1.0f);
        benchmark::DoNotOptimize(aim);
    }
}
BENCHMARK(BM_SolveLaunchAim)->Unit(benchmark::kMicrosecond);

void BM_PelletDirectionsRing9(benchmark::State& state) {
    kr::game::ProjectileParams p = mortar();
    p.pellet_count = 9;
    p.spread_angle = 20.0f;
    p.spread_ring = true;
    p.spread_jitter = 1.0f;
    p.spread_inner = 0.5f;
    std::uint32_t seed = 0;
    for (auto _ : state) {
        auto dirs = kr::game::pellet_directions(p, kr::game::kIdentityMat4, 0.3f, seed++);
        benchmark::DoNotOptimize(dirs);
    }
}
BENCHMARK(BM_PelletDirectionsRing9)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
