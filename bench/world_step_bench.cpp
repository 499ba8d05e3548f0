// The cost of one 32 ms world step with bots driving, aiming and firing over
// a 256 × 256 terrain, with 64 projectiles in flight. The whole step budget is
// 32 ms; the world's share should stay well under 1 ms. Run with 16, 32 and
// 64 tanks to see how the bots' scans of each other grow.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "game/bot.h"
#include "game/terrain.h"
#include "game/world.h"
#include "game/world_step.h"
#include "support/terrain_gen.h"
#include "support/world_fixtures.h"

namespace {

using namespace kr::game;

Heightfield hills() {
    kr::test::SplitMix64 rng(7);
    std::vector<float> bumps(16 * 16);
    for (auto& b : bumps) {
        b = float(rng.between(0, 12));
    }
    // Smooth hills: a coarse random grid blended over the fine one.
    return kr::test::heightfield_from(256, 4.0f, [&](std::int64_t ix, std::int64_t iy) {
        const float fx = float(ix) / 16.0f;
        const float fy = float(iy) / 16.0f;
        const auto cx = std::int64_t(fx);
        const auto cy = std::int64_t(fy);
        const float tx = fx - float(cx);
        const float ty = fy - float(cy);
        const auto at = [&](std::int64_t x, std::int64_t y) {
            return bumps[(x % 16) + (y % 16) * 16];
        };
        const float a = at(cx, cy) * (1 - tx) + at(cx + 1, cy) * tx;
        const float b = at(cx, cy + 1) * (1 - tx) + at(cx + 1, cy + 1) * tx;
        return 100.0f + a * (1 - ty) + b * ty;
    });
}

struct Arena {
    World world;
    SharedProjectileParams shell;
};

std::unique_ptr<Arena> arena(int tanks) {
    auto a = std::make_unique<Arena>();
    a->world = new_world(hills());
    a->world.mission_area = AreaRect{-400.0f, -400.0f, 800.0f, 800.0f};
    auto shell = kr::test::projectile_named("Shell");
    shell->velocity = 60.0f;
    shell->reload_ms = 600;
    shell->volley_size = 1;
    shell->rounds = 1000;
    // No damage, so the tank count stays what the run asks for.
    shell->damage = 0.0f;
    a->shell = shell;
    auto params = kr::test::tank_params_named("BenchTank");
    params->default_projectile = shell;
    const auto bot = std::make_shared<BotParams>();
    kr::test::SplitMix64 rng(11);
    for (int i = 0; i < 16; ++i) {
        a->world.spawn_points.push_back(
            {float(rng.between(0, 600)) - 300.0f, float(rng.between(0, 600)) - 300.0f, 100.0f});
    }
    for (int i = 0; i < tanks; ++i) {
        const Vec3 at{float(rng.between(0, 600)) - 300.0f, float(rng.between(0, 600)) - 300.0f,
                      100.0f};
        const EntityId id = add_tank(a->world, params, at, kIdentityRotation);
        set_tank_heading(a->world, id, at, std::nullopt);
        set_tank_brain(a->world, id, bot);
        set_tank_team(a->world, id, i % 2 + 1);
    }
    a->world.team_play = true;
    // Let the bots find each other before measuring.
    for (int i = 0; i < 200; ++i) {
        step_world(a->world);
    }
    return a;
}

// Keeps 64 shells in flight, fired from high above towards the ground.
void top_up(Arena& a, kr::test::SplitMix64& rng) {
    std::size_t flying = 0;
    for (const Projectile& p : a.world.projectiles) {
        flying += std::holds_alternative<ProjectileFlying>(p.state) ? 1 : 0;
    }
    for (; flying < 64; ++flying) {
        const Vec3 from{float(rng.between(0, 600)) - 300.0f, float(rng.between(0, 600)) - 300.0f,
                        160.0f};
        spawn_projectile(a.world, a.shell, from, {20.0f, -10.0f, -5.0f}, std::nullopt, 1.0f);
    }
}

void BM_WorldStep(benchmark::State& state) {
    auto a = arena(int(state.range(0)));
    kr::test::SplitMix64 rng(5);
    for (auto _ : state) {
        state.PauseTiming();
        top_up(*a, rng);
        state.ResumeTiming();
        auto events = step_world(a->world);
        benchmark::DoNotOptimize(events);
    }
    state.counters["tanks"] = double(a->world.tanks.size());
    state.counters["projectiles"] = double(a->world.projectiles.size());
}
BENCHMARK(BM_WorldStep)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
