/*
 * Builds a crowded game state in memory and times turning it into the data of one HUD frame,
 * without a device or any drawing. busy_host fills one host context, which is made once and reused
 * by every iteration. Each iteration first prepares the world, then hands the resulting camera and
 * field of view to the view builder together with a millisecond clock. The world has to be
 * prepared first because the camera comes from it.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/scene/game_view.h"
#include "game/params.h"
#include "game/world.h"
#include "gameplay/client_play.h"
#include "gameplay/client_players.h"
#include "gameplay/object_registry.h"
#include "shell/vars.h"
#include "support/world_fixtures.h"

// One frame's game view of a busy match: 32 tanks on flat terrain (a name
// tag and its terrain trace each), 200 projectiles in flight, 64 map
// objects, a full message area and score board. The frame's budget for the
// view is 1 ms on one core.
namespace {

using namespace kr;

// Fills the game directly through world and registry calls, with no server or loaded mission. The
// order matters inside the tank loop: the handle from add_tank is needed for the name, the team,
// the registry entry and the start transform.
std::unique_ptr<engine::HostContext> busy_host() {
    auto host = std::make_unique<engine::HostContext>();
    host->world.game.emplace();
    engine::Game& game = *host->world.game;
    game.world.terrain = test::flat_heightfield(64, 8.0f, 0.0f);
    host->legacy.dialogs = {{engine::LegacyGui::PlayGui, 0}, {engine::LegacyGui::PlayerListGui, 1}};
    host->link.client_end = 1;
    host->link.server_end = 2;
    host->console.key_functions.camera_fov = shell::SettingValue::Int{90};
    // The same name as tank 0 below, which is also the tank made the controlled object.
    shell::set_setting_string(host->user.vars, "player.name", "Tank 0");
    const auto params = test::tank_params_named();
    for (int i = 0; i < 32; ++i) {
        // The step is a 32nd of a full turn, so the tanks form a ring of radius 60: tank 8 gets an
        // angle of about 1.5708 and stands near x = 60, y = 0.
        const float angle = static_cast<float>(i) * 0.19634954f;
        const game::Vec3 at{std::sin(angle) * 60.0f, std::cos(angle) * 60.0f, 1.0f};
        const game::EntityId handle =
            game::add_tank(game.world, params, at, game::kIdentityRotation);
        const std::string name = "Tank " + std::to_string(i);
        game::set_tank_name(game.world, handle, name);
        game::set_tank_team(game.world, handle, 1 + i % 3);
        const gameplay::ObjectId object =
            gameplay::register_object(game.registry, gameplay::kTankLink, handle, "", "TestTank");
        if (i == 0) {
            // Key 2 is the value given to server_end above.
            host->link.control_objects[2] = object;
        }
        // The start of the step equals the current pose, so interpolating between the two leaves
        // each tank where it is.
        game.step_start_transforms[handle] = {at, game::kIdentityRotation};
        gameplay::add_player_row(host->client.client_play.player_list, std::to_string(i + 1), name,
                                 i % 2 == 0 ? "GreenTeam" : "BlueTeam", "3", "3", "0", "0");
    }
    // Image projectiles with a trail and an exhaust glow: the most sprites
    // a projectile draws.
    const auto shell_params = test::projectile_named();
    // All 200 projectiles share this one parameter object, so it is completed before the first is
    // spawned.
    shell_params->resource = "effects/shot.png";
    shell_params->trail_length = 4.0f;
    shell_params->exhaust_glow = "effects/glow.png";
    shell_params->exhaust_glow_size = 1.0f;
    for (int i = 0; i < 200; ++i) {
        const float f = static_cast<float>(i);
        game::spawn_projectile(game.world, shell_params, {f * 0.5f - 50.0f, f * 0.3f, 5.0f},
                               {0.0f, 30.0f, 2.0f}, std::nullopt, 1.0f);
    }
    for (int i = 0; i < 64; ++i) {
        auto power_up = std::make_shared<game::PowerUpParams>();
        // The kinds repeat in threes, which gives 22 health, 21 ammo and 21 goal objects.
        power_up->kind = i % 3 == 0 ? "health" : i % 3 == 1 ? "ammo" : "goal";
        game::MapObject object;
        object.kind = game::PowerUp{power_up};
        object.transform[3] = {static_cast<float>(i % 8) * 20.0f - 70.0f,
                               static_cast<float>(i / 8) * 20.0f - 70.0f, 0.0f};
        // The object is pushed straight into the world's list, so its id has to be drawn from the
        // world by hand.
        object.id = game::take_entity_id(game.world);
        game.world.map_objects.push_back(std::move(object));
    }
    for (int i = 0; i < 8; ++i) {
        gameplay::push_message_line(host->client.client_play,
                                    "Tank 3 says: line " + std::to_string(i), false);
    }
    // Halfway between two host steps.
    host->frame.interpolation = 0.5f;
    return host;
}

void BM_GameViewFrame(benchmark::State& state) {
    const std::unique_ptr<engine::HostContext> host = busy_host();
    std::uint64_t ms = 0;
    for (auto _ : state) {
        const std::optional<engine::WorldFrame> frame = engine::prepare_world_for_frame(*host);
        // If no world frame comes back, the view is still built, with no camera and a field of
        // view of 90.
        const std::optional<render::CameraPose> camera =
            frame ? std::optional<render::CameraPose>(frame->camera) : std::nullopt;
        std::optional<kr::menu::HudView> view =
            engine::build_game_view(*host, 1280, 720, ms, camera, frame ? frame->fov : 90.0f);
        // Marks the view as used, so the compiler can't drop the work that built it.
        benchmark::DoNotOptimize(view);
        ms += 16;
    }
}
BENCHMARK(BM_GameViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
