// One game step's aim solve of the local tank under the mouse-aim camera:
// the crosshair's trace through a world of 32 tanks on flat ground, then the
// gun pitch, bisected for a direct-fire weapon and by the lob solve for a
// lobbing one. It runs once per 32 ms step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>

#include "engine/host/local_input.h"
#include "engine/world/chase_camera.h"
#include "game/world.h"
#include "support/field_stores.h"
#include "support/world_fixtures.h"

namespace {

using namespace kr;

constexpr int kTanks = 32;

// The local tank is the first; the others stand about in a ring ahead.
game::EntityId fill_world(engine::Game& game, bool lobbing) {
    game.world = game::new_world(kr::test::flat_heightfield());
    game.registry = gameplay::new_object_registry(1);
    game.fields = kr::test::store_of({kr::test::record("TankDef", "Tank1", {{"camera", "Cam1"}}),
                                      kr::test::record("TankCameraDef", "Cam1", {})});
    auto weapon = kr::test::projectile_named("Shell");
    if (lobbing) {
        weapon->launch_pitch_min = 10.0f;
        weapon->launch_pitch_max = 60.0f;
    }
    game::EntityId local = 0;
    for (int i = 0; i < kTanks; ++i) {
        const float a = static_cast<float>(i) * 0.2f;
        const game::Vec3 at =
            i == 0 ? game::Vec3{} : game::Vec3{40.0f * std::sin(a), 40.0f * std::cos(a), 0.0f};
        const game::EntityId id = game::add_tank(game.world, kr::test::tank_params_named("Tank1"),
                                                 at, kr::test::yaw_rotation(0.0f));
        gameplay::register_object(game.registry, gameplay::kTankLink, id, "T", "Tank1");
        if (i == 0) {
            local = id;
            game::find_tank(game.world, id)->weapon = weapon;
        }
    }
    game.aim_camera.active = 1;
    game.aim_camera.tank = local;
    game.aim_camera.yaw = 0.1f;
    game.aim_camera.pitch = 0.05f;
    return local;
}

void solve(benchmark::State& state, bool lobbing) {
    engine::Game game;
    const game::EntityId tank = fill_world(game, lobbing);
    const std::optional<engine::CameraTransform> pose = engine::chase_camera_pose(game, tank);
    if (!pose) {
        state.SkipWithError("no camera pose");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::solve_camera_aim(game, tank, *pose));
    }
}

void BM_SolveCameraAimDirectFire(benchmark::State& state) {
    solve(state, false);
}
BENCHMARK(BM_SolveCameraAimDirectFire);

void BM_SolveCameraAimLobbing(benchmark::State& state) {
    solve(state, true);
}
BENCHMARK(BM_SolveCameraAimLobbing);

}  // namespace

BENCHMARK_MAIN();
