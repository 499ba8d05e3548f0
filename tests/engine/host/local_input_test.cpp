#include "engine/host/local_input.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "engine/client/client_replication.h"
#include "engine/host/host.h"
#include "engine/world/chase_camera.h"
#include "game/angles.h"
#include "game/muzzle.h"
#include "game/vec.h"
#include "game/world.h"
#include "gameplay/move_input.h"
#include "shell/vars.h"
#include "support/field_stores.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using game::kPi;
using game::Vec3;
// Radians of a 30 degree turret yaw range, the definitions' default.
constexpr float kRange = 30.0f * kPi / 180.0f;

// A hosted game on flat ground at height 0 with the local player's tank at
// the origin, looking along +y; its definition names a camera record with
// the defaults.
class LocalInput : public ::testing::Test {
protected:
    void SetUp() override {
        game.world = game::new_world(test::flat_heightfield());
        game.registry = gameplay::new_object_registry(1);
        game.fields = test::store_of({test::record("TankDef", "Tank1", {{"camera", "Cam1"}}),
                                      test::record("TankCameraDef", "Cam1", {})});
        tank_id = add_tank({0.0f, 0.0f, 0.0f}, object);
        host.link.server_end = 2;
        host.link.control_objects[2] = object;
    }

    game::EntityId add_tank(const Vec3& at, gameplay::ObjectId& registered) {
        const game::EntityId id = game::add_tank(game.world, test::tank_params_named("Tank1"), at,
                                                 test::yaw_rotation(0.0f));
        registered =
            gameplay::register_object(game.registry, gameplay::kTankLink, id, "T", "Tank1");
        return id;
    }

    game::Tank& tank() { return *game::find_tank(game.world, tank_id); }
    gameplay::MoveState& move() { return host.client.client_play.move; }
    void set(const char* key, const char* value) {
        shell::set_setting_string(host.user.vars, key, value);
    }

    // A camera at `from` looking at `to`.
    static CameraTransform looking(const Vec3& from, const Vec3& to) {
        CameraTransform pose;
        pose.position = from;
        pose.forward = game::normalised_or(to - from, Vec3{0.0f, 1.0f, 0.0f});
        return pose;
    }

    HostContext host;
    Game game;
    game::EntityId tank_id = 0;
    gameplay::ObjectId object = 0;
};

TEST_F(LocalInput, TheAimCameraStartsAlongTheTurretAndFollowsOnlyALiveLocalTank) {
    tank().turret_yaw = 0.5f;
    update_aim_camera(game, true, tank_id);
    EXPECT_EQ(game.aim_camera.active, 1u);
    EXPECT_EQ(game.aim_camera.tank, tank_id);
    // Half the 30 degree range to the right of the hull's heading 0.
    EXPECT_FLOAT_EQ(game.aim_camera.yaw, 0.5f * kRange);
    EXPECT_EQ(game.aim_camera.pitch, 0.0f);

    // Running for this tank, it is left where the mouse turned it.
    game.aim_camera.yaw = 2.0f;
    game.aim_camera.pitch = 0.4f;
    update_aim_camera(game, true, tank_id);
    EXPECT_EQ(game.aim_camera.yaw, 2.0f);
    EXPECT_EQ(game.aim_camera.pitch, 0.4f);

    // Another local tank: it starts again along that one's turret.
    gameplay::ObjectId other_object = 0;
    const game::EntityId other = add_tank({20.0f, 0.0f, 0.0f}, other_object);
    game::find_tank(game.world, other)->turret_yaw = -1.0f;
    update_aim_camera(game, true, other);
    EXPECT_EQ(game.aim_camera.tank, other);
    EXPECT_FLOAT_EQ(game.aim_camera.yaw, -kRange);
    EXPECT_EQ(game.aim_camera.pitch, 0.0f);

    struct Case {
        const char* what;
        bool aim_mode;
        bool known;
        bool dead;
        bool ai;
    };
    const Case kCases[] = {
        {"aim mode off", false, true, false, false},
        {"no local tank", true, false, false, false},
        {"the tank is dead", true, true, true, false},
        {"its AI drives it", true, true, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        game.aim_camera = AimCamera{};
        tank().destroyed = false;
        tank().brain.reset();
        update_aim_camera(game, true, tank_id);
        ASSERT_EQ(game.aim_camera.active, 1u);
        game.aim_camera.yaw = 1.0f;
        tank().destroyed = c.dead;
        if (c.ai) {
            tank().brain.emplace();
        } else {
            tank().brain.reset();
        }
        update_aim_camera(game, c.aim_mode, c.known ? std::optional(tank_id) : std::nullopt);
        EXPECT_EQ(game.aim_camera.active, 0u);
        EXPECT_EQ(game.aim_camera.yaw, 0.0f);
    }
}

TEST_F(LocalInput, TheLookIsQuantisedToTheWiresAngleWhenTheWorldQuantisesInput) {
    set("input.aim_mode", "0");
    for (const bool quantise : {true, false}) {
        SCOPED_TRACE(quantise);
        game.world.quantize_input = quantise;
        move().yaw_step = shell::SettingValue::Float{3.2f};
        move().pitch_step = shell::SettingValue::Float{-0.5f};
        run_local_input(host, game);
        // 3.2 × 32768/π truncates to 33377, which as a signed 16-bit number
        // is −32159: about −3.0832 rad.
        const float yaw = quantise ? -32159.0f * 9.58738e-5f : 3.2f;
        EXPECT_FLOAT_EQ(game.local_view.look[0] * kPi, yaw);
        EXPECT_NEAR(game.local_view.look[0] * kPi, quantise ? -3.0832f : 3.2f, 1e-4f);
        EXPECT_NEAR(game.local_view.look[1] * kPi, -0.5f, 1e-4f);
        EXPECT_TRUE(game.local_view.active);
        EXPECT_EQ(game.local_view.tank, tank_id);
        EXPECT_EQ(game.local_view.look_input[0], 0.0f);
        // The turn reached the tank unquantised: the world quantises it in
        // its step.
        EXPECT_FLOAT_EQ(tank().input.yaw_turn, 3.2f);
    }
}

TEST_F(LocalInput, TheBearingOfAPointNearTheTankIsTheCamerasHeading) {
    struct Case {
        const char* what;
        Vec3 point;
        Vec3 camera;
        float yaw_command;
        float turn;
    };
    const Case kCases[] = {
        // 2 m ahead, seen from the left: the camera looks right, a quarter
        // turn past the range.
        {"2 m ahead", {0.0f, 2.0f, 0.0f}, {-5.0f, 2.0f, 5.0f}, 1.0f, 1.0f},
        // 4 m ahead seen the same way: the point's own bearing, straight on.
        {"4 m ahead", {0.0f, 4.0f, 0.0f}, {-5.0f, 4.0f, 5.0f}, 0.0f, 0.0f},
        // 15 degrees to the right, 40 m out: half the range.
        {"15 degrees right",
         {40.0f * std::sin(kRange / 2.0f), 40.0f * std::cos(kRange / 2.0f), 0.0f},
         {0.0f, -6.0f, 6.0f},
         0.5f,
         0.0f},
        {"behind on the left", {-10.0f, -10.0f, 0.0f}, {0.0f, -6.0f, 6.0f}, -1.0f, -1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const CameraAim aim = solve_camera_aim(game, tank_id, looking(c.camera, c.point));
        ASSERT_TRUE(aim.valid);
        EXPECT_NEAR(aim.aim_point.x, c.point.x, 1e-3f);
        EXPECT_NEAR(aim.aim_point.y, c.point.y, 1e-3f);
        EXPECT_NEAR(aim.yaw_command, c.yaw_command, 1e-4f);
        EXPECT_EQ(aim.turn, c.turn);
    }
    EXPECT_FALSE(solve_camera_aim(game, tank_id + 100, looking({}, {0, 1, 0})).valid);
}

TEST_F(LocalInput, TheHullsTurnInTheLastStepCountsAgainstTheBearing) {
    // The hull turned 10 degrees right during the last step: a point
    // straight ahead now lies 10 degrees left of where the turret was aimed.
    const float turned = 10.0f * kPi / 180.0f;
    game.step_start_transforms[tank_id] = TankPose{{}, test::yaw_rotation(10.0f)};
    const CameraAim aim =
        solve_camera_aim(game, tank_id, looking({0.0f, -6.0f, 6.0f}, {0.0f, 40.0f, 0.0f}));
    EXPECT_NEAR(aim.yaw_command, -turned / kRange, 1e-4f);
}

TEST_F(LocalInput, ATargetOutOfReachHoldsTheGunAtItsEndWithoutBisecting) {
    auto slow = test::projectile_named("Slow");
    slow->velocity = 5.0f;
    tank().weapon = slow;
    // Nothing in the sky: the point is 500 m up the view.
    const CameraAim up = solve_camera_aim(game, tank_id, looking({0, -6, 6}, {0, 0, 1000}));
    // Out on the ground, far beyond a 5 m/s shell.
    const CameraAim far = solve_camera_aim(game, tank_id, looking({0, -6, 6}, {0, 300, 0}));
    // Without a weapon a straight shot at 100 m/s that never falls: a point
    // in the sky some degrees up is in reach, between the ends.
    tank().weapon.reset();
    const CameraAim level = solve_camera_aim(game, tank_id, looking({0, -6, 6}, {0, 100, 20}));
    // Which end of the gun's travel points higher.
    const float up_end = game::tank_muzzle_matrix_at(tank(), 0, -1)[1][2] >
                                 game::tank_muzzle_matrix_at(tank(), 0, 1)[1][2]
                             ? -1.0f
                             : 1.0f;
    // Exactly the ends: a bisection never ends on them.
    EXPECT_EQ(up.pitch_command, up_end);
    EXPECT_EQ(far.pitch_command, up_end);
    EXPECT_GT(std::fabs(level.pitch_command), 0.0f);
    EXPECT_LT(std::fabs(level.pitch_command), 1.0f);
    // The shot at the bisected pitch passes the point within a few cm.
    const game::Mat4 at =
        game::tank_muzzle_matrix_at(tank(), level.yaw_command, level.pitch_command);
    const float run = std::hypot(level.aim_point.x - at[3][0], level.aim_point.y - at[3][1]);
    const float rise = at[1][2] / std::hypot(at[1][0], at[1][1]) * run;
    EXPECT_NEAR(at[3][2] + rise, level.aim_point.z, 0.05f);
}

TEST_F(LocalInput, TheTurretFollowsTheAimCameraAndTheHullTurnsPastItsRange) {
    run_local_input(host, game);
    ASSERT_EQ(game.aim_camera.active, 1u);
    EXPECT_FALSE(game.local_view.active);
    // The mouse turns the camera a quarter turn right: past the range the
    // turret is sent to its end and the hull turns.
    move().yaw_step = shell::SettingValue::Float{kPi / 2.0f};
    run_local_input(host, game);
    // The step went through its text, six digits.
    EXPECT_NEAR(game.aim_camera.yaw, kPi / 2.0f, 1e-5f);
    const std::optional<CameraTransform> pose = chase_camera_pose(game, tank_id);
    ASSERT_TRUE(pose);
    const CameraAim aim = solve_camera_aim(game, tank_id, *pose);
    EXPECT_EQ(aim.yaw_command, 1.0f);
    EXPECT_EQ(tank().input.yaw_turn, 0.99f * kPi);
    EXPECT_FLOAT_EQ(tank().input.pitch_turn,
                    std::clamp(aim.pitch_command * kPi, -0.99f * kPi, 0.99f * kPi));
    EXPECT_EQ(tank().input.turn, 1.0f);
    // The player's own steering wins over the hull turn.
    gameplay::set_move_action_text(move(), gameplay::BindAction::MoveLeft, "1");
    run_local_input(host, game);
    EXPECT_EQ(tank().input.turn, -1.0f);
}

TEST_F(LocalInput, AutoTurnSteersTheHullOnceTheTurretIsAtItsLimit) {
    set("input.aim_mode", "0");
    struct Case {
        const char* auto_turn;
        float turret;
        const char* left;
        float turn;
    };
    const Case kCases[] = {
        {"1", -1.0f, "0", -1.0f}, {"1", 0.99995f, "0", 1.0f}, {"1", 0.999f, "0", 0.0f},
        {"", -1.0f, "0", 0.0f},   {"1", -1.0f, "1", -1.0f},   {"1", 1.0f, "1", -1.0f},
        {"1", 1.0f, "0.5", 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.auto_turn) + " " + std::to_string(c.turret) + " " + c.left);
        set("input.auto_turn", c.auto_turn);
        tank().turret_yaw = c.turret;
        gameplay::set_move_action_text(move(), gameplay::BindAction::MoveLeft, c.left);
        run_local_input(host, game);
        EXPECT_EQ(tank().input.turn, c.turn);
    }
}

TEST_F(LocalInput, AClientOfAnotherServerPacesTheInputEveryStepAndLeavesTheTankAlone) {
    game.role = GameRole::Remote;
    host.client.client_replication = new_client_replication();
    set("input.aim_mode", "0");
    gameplay::set_move_action_text(move(), gameplay::BindAction::MoveForward, "1");
    // Before the server names the controlled object: a command all the same.
    run_local_input(host, game);
    ClientReplication& replication = *host.client.client_replication;
    ASSERT_EQ(replication.inputs.recent_commands.size(), 1u);
    EXPECT_EQ(replication.inputs.recent_commands.back().command.throttle, 1.0f);
    // Then the tank is known: the same, and the tank's own input untouched.
    replication.control_object = object;
    gameplay::count_fire_trigger(move());
    run_local_input(host, game);
    ASSERT_EQ(replication.inputs.recent_commands.size(), 2u);
    EXPECT_EQ(replication.inputs.recent_commands.back().command.buttons, game::kFireButton);
    EXPECT_EQ(tank().input, game::TankInput{});
    EXPECT_EQ(game.local_view.tank, tank_id);
}

TEST_F(LocalInput, ReverseSteeringFlipsTheTurnWhileDrivingBackward) {
    set("input.aim_mode", "0");
    gameplay::set_move_action_text(move(), gameplay::BindAction::MoveBackward, "1");
    gameplay::set_move_action_text(move(), gameplay::BindAction::MoveRight, "1");
    for (const auto& [setting, turn] :
         {std::pair{"TRUE", -1.0f}, std::pair{"yes", 1.0f}, std::pair{"0.5", -1.0f}}) {
        SCOPED_TRACE(setting);
        set("input.reverse_steering", setting);
        run_local_input(host, game);
        EXPECT_EQ(tank().input.turn, turn);
    }
}

}  // namespace
}  // namespace kr::engine
