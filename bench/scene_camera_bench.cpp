// The per-frame pieces of the game's view that follow the world's size: the
// chase camera, the projectile sprites of 200 projectiles in flight (trail,
// glow and own sprite each, three definitions) and the damage emitters of 32
// smoking tanks and those projectiles. Their sum is part of the frame's
// 1 ms budget for the whole game view.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/host/host.h"
#include "engine/scene/projectile_sprites.h"
#include "engine/scene/scene_resources.h"
#include "engine/world/chase_camera.h"
#include "game/world.h"
#include "support/field_stores.h"
#include "support/world_fixtures.h"

namespace {

using namespace kr;

constexpr int kTanks = 32;
constexpr int kProjectiles = 200;

// Each benchmark calls this once, before its timed loop, on a game of its own, so the setup stays
// out of the figure and no benchmark works on a world another one has used.
void fill_world(engine::Game& game) {
    game.world = game::new_world(kr::test::flat_heightfield());
    game.registry = gameplay::new_object_registry(1);
    game.asset_root = "/assets";
    game.mission_dir = "/assets/missions";
    // The records refer to each other by name: Tank1 names Fx1 and Cam1, and the params and the
    // registrations below use Tank1 again, so a rename has to be made in all of these places.
    game.fields = kr::test::store_of(
        {kr::test::record("TankDef", "Tank1", {{"fx", "Fx1"}, {"camera", "Cam1"}}),
         kr::test::record("TankFxDef", "Fx1", {{"damage_emitter", "Smoke"}}),
         kr::test::record("TankCameraDef", "Cam1", {{"cam_smooth", "0.4"}})});
    auto tank_def = kr::test::tank_params_named("Tank1");
    tank_def->shape = "models/none.dts";
    // The tanks stand in a row 4 apart, each turned 10 further than the last: number 31 is at x =
    // 124 with yaw 310, so no two share a place or a heading.
    for (int i = 0; i < kTanks; ++i) {
        const game::EntityId id =
            game::add_tank(game.world, tank_def, {static_cast<float>(i) * 4.0f, 0.0f, 0.0f},
                           kr::test::yaw_rotation(static_cast<float>(i) * 10.0f));
        gameplay::register_object(game.registry, gameplay::kTankLink, id, "T", "Tank1");
    }
    std::shared_ptr<game::ProjectileParams> defs[3];
    for (int d = 0; d < 3; ++d) {
        defs[d] = kr::test::projectile_named("P" + std::to_string(d));
        defs[d]->resource = "fx/shot" + std::to_string(d) + ".png";
        defs[d]->trail_length = 3.0f;
        defs[d]->exhaust_glow = "fx/glow.png";
        defs[d]->exhaust_glow_size = 1.0f;
        defs[d]->emitter = "Exhaust";
    }
    // The index modulo 3 deals the definitions out in turn: 67 projectiles each for P0 and P1, 66
    // for P2.
    for (int i = 0; i < kProjectiles; ++i) {
        game::spawn_projectile(game.world, defs[i % 3], {static_cast<float>(i), 5.0f, 2.0f},
                               {0.0f, 20.0f, 1.0f}, std::nullopt, 1.0f);
    }
    // Set after the spawns, and no loop below calls a world step to move it on.
    game.world.clock_ms = 3200;
}

void BM_ChaseCameraFrame(benchmark::State& state) {
    engine::Game game;
    fill_world(game);
    double now = 0.0;
    for (auto _ : state) {
        // Time moves before the call, so the camera sees 16, 32, 48 and never the same moment
        // twice.
        now += 16.0;
        benchmark::DoNotOptimize(engine::update_chase_camera(game, false, 1, now, 0.5f));
    }
}
BENCHMARK(BM_ChaseCameraFrame);

void BM_ProjectileSprites(benchmark::State& state) {
    engine::Game game;
    fill_world(game);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::build_projectile_sprites(game, 0.5f));
    }
}
BENCHMARK(BM_ProjectileSprites)->Unit(benchmark::kMicrosecond);

void BM_DamageEmitters(benchmark::State& state) {
    engine::HostContext host;
    // The optional game is made inside the host and filled in place, since the update takes the
    // host's world and not a game.
    fill_world(host.world.game.emplace());
    host.frame.interpolation = 0.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::update_damage_emitters(host.world, host.frame));
    }
}
BENCHMARK(BM_DamageEmitters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
