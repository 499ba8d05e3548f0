/*
 * Steps a hand-built tank through drive_tank and update_turret and compares the result with values
 * worked out from the tank's rates. A test sets the start state directly on a Tank from
 * grounded_tank, and the same Tank carries its state from one step to the next. The wheel flags
 * are both input and output: drive_tank reads them at entry to choose ground or air behaviour and
 * can set them again from the ground it is given. Literals such as 0.32 and 0.64 are default rates
 * from test::tank_params_named times the step length, so changing a default there breaks them. The
 * turret tests call update_turret alone and pass the hull's earlier rotation as its last argument.
 */
#include "game/tank_drive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/world_fixtures.h"

namespace kr::game {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Step length in seconds. drive_tank takes no time argument, so the expected values hold only
// while this equals the step it uses itself.
constexpr double kDt = 0.032;

// A tank standing upright on the flat ground at z = 0, facing +y, all
// wheels down.
Tank grounded_tank(std::shared_ptr<const TankParams> params) {
    Tank tank;
    tank.params = std::move(params);
    // The flags are set by hand because the first step acts on them before anything has measured
    // the ground; left unset, that step would treat the tank as airborne.
    tank.wheels_down = true;
    tank.all_wheels_down = true;
    return tank;
}

TankInput axes(float turn, float throttle) {
    TankInput frame;
    frame.turn = turn;
    frame.throttle = throttle;
    return frame;
}

// Signed speed along the hull's forward axis, row 1 of the rotation: negative in reverse, and
// blind to sideways slide, which lies along row 0.
float speed_along_hull(const Tank& tank) {
    return dot(tank.velocity, tank.rotation[1]);
}

struct DriveCase {
    const char* name;
    float accel_rate;
    float max_speed;
};

TEST(TankDrive, FullThrottleReachesMaxSpeedInTheImpliedStepsAndStaysThere) {
    const DriveCase cases[] = {{"defaults", 10.0f, 15.0f}, {"slow tank", 7.0f, 9.0f}};
    const Heightfield ground = test::flat_heightfield();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = test::tank_params_named();
        params->accel_rate = c.accel_rate;
        params->max_speed = c.max_speed;
        Tank tank = grounded_tank(params);

        // Each full step adds accel_rate × dt; the first step that would pass
        // the limit is shortened to land on it.
        const double per_step = static_cast<double>(c.accel_rate) * kDt;
        // Rounds up so that the last, shortened step is counted. The defaults give 15 / 0.32 =
        // 46.9, so 47 steps: 46 full ones reach 14.72 and the last adds 0.28. The slow tank gives
        // 9 / 0.224 = 40.2, so 41 steps.
        const int steps_to_limit = static_cast<int>(std::ceil(c.max_speed / per_step));
        for (int step = 1; step < steps_to_limit; ++step) {
            drive_tank(tank, axes(0.0f, 1.0f), &ground, 1.0f);
            // The tolerance is wider here than at the limit because float rounding builds up over
            // dozens of additions, while landing on the limit ends that drift.
            ASSERT_NEAR(speed_along_hull(tank), step * per_step, 1e-3) << "step " << step;
            ASSERT_LT(speed_along_hull(tank), c.max_speed);
        }
        drive_tank(tank, axes(0.0f, 1.0f), &ground, 1.0f);
        EXPECT_NEAR(speed_along_hull(tank), c.max_speed, 1e-4);
        for (int step = 0; step < 40; ++step) {
            drive_tank(tank, axes(0.0f, 1.0f), &ground, 1.0f);
            ASSERT_NEAR(speed_along_hull(tank), c.max_speed, 1e-4) << "held step " << step;
        }
        EXPECT_TRUE(tank.wheels_down);
        EXPECT_NEAR(tank.velocity.x, 0.0f, 1e-5);
        EXPECT_NEAR(tank.velocity.z, 0.0f, 1e-5);
        // On the ground the step records the axes it was given; these are what a tank goes on
        // using once it leaves the ground.
        EXPECT_EQ(tank.drive_axes, (std::array<float, 2>{0.0f, 1.0f}));
    }
}

TEST(TankDrive, ThrottleAgainstMotionBrakesAtDecelRateThenAcceleratesBack) {
    const Heightfield ground = test::flat_heightfield();
    Tank tank = grounded_tank(test::tank_params_named());
    tank.velocity = {0.0f, 1.0f, 0.0f};
    // Braking takes 20 × 0.032 per step while the motion opposes the
    // throttle; once it has turned, the throttle accelerates at 10 × 0.032.
    const double expected[] = {1.0 - 0.64, 1.0 - 2 * 0.64, 1.0 - 2 * 0.64 - 0.32};
    // The speeds run 0.36, -0.28, -0.60. The second step crosses zero at the full braking rate: it
    // neither stops at zero nor switches to the acceleration rate partway through.
    for (double speed : expected) {
        drive_tank(tank, axes(0.0f, -1.0f), &ground, 1.0f);
        EXPECT_NEAR(speed_along_hull(tank), speed, 1e-5);
    }
}

TEST(TankDrive, HullSpeedChangesPerStep) {
    struct Case {
        const char* name;
        float speed;
        float throttle;
        double after;
    };
    // Coasting loses the smaller of 0.32 and 3.2 % of the speed, and the two meet at 10 m/s. The
    // excess over the limit of 15 is treated alike: at 20 the loss is 0.032 × 5 = 0.16, but at 100
    // it would be 2.72 and is capped at 0.32. Opposing throttle takes precedence over both and
    // brakes by 0.64.
    const Case cases[] = {
        {"coasting falls by coast_decel_rate × dt", 10.0f, 0.0f, 10.0 - 0.32},
        {"coasting backwards below 10 m/s loses 3.2 %", -5.0f, 0.0f, -5.0 * 0.968},
        {"slow coasting loses 3.2 % and never passes 0", 0.2f, 0.0f, 0.2 * 0.968},
        {"throttle in the dead zone coasts", 10.0f, 0.001f, 10.0 - 0.32},
        {"over speed slows by dt × excess", 20.0f, 1.0f, 20.0 - 0.032 * 5.0},
        {"over speed slows by at most coast_decel_rate × dt", 100.0f, 1.0f, 100.0 - 0.32},
        {"over speed backwards", -20.0f, -1.0f, -20.0 + 0.032 * 5.0},
        {"over speed against the throttle brakes", 20.0f, -1.0f, 20.0 - 0.64},
        {"half throttle accelerates at half the rate", 2.0f, 0.5f, 2.0 + 0.16},
    };
    const Heightfield ground = test::flat_heightfield();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tank tank = grounded_tank(test::tank_params_named());
        tank.velocity = {0.0f, c.speed, 0.0f};
        drive_tank(tank, axes(0.0f, c.throttle), &ground, 1.0f);
        EXPECT_NEAR(speed_along_hull(tank), c.after, 1e-5);
    }
}

TEST(TankDrive, CoastingApproachesZeroWithoutPassingIt) {
    const Heightfield ground = test::flat_heightfield();
    Tank tank = grounded_tank(test::tank_params_named());
    tank.velocity = {0.0f, 1.0f, 0.0f};
    for (int step = 0; step < 400; ++step) {
        drive_tank(tank, axes(0.0f, 0.0f), &ground, 1.0f);
        // Each step keeps 96.8 % of the speed, so it shrinks without reaching zero or changing
        // sign. From 1 m/s it is below 0.001 after about 213 steps, well inside the 400 run here.
        ASSERT_GT(speed_along_hull(tank), 0.0f) << "step " << step;
    }
    EXPECT_LT(speed_along_hull(tank), 1e-3f);
}

TEST(TankDrive, SidewaysSlideIsBrakedByAntiSlideRate) {
    struct Case {
        const char* name;
        float anti_slide_rate;
        float slide;
        double after;
    };
    // Unlike coasting, a slide really stops: 0.5 is less than the 0.96 one step can remove, so the
    // result is exactly 0 and does not overshoot to -0.46. A negative rate counts as no braking,
    // otherwise the slide would grow.
    const Case cases[] = {
        {"a fast slide loses anti_slide_rate × dt", 30.0f, 5.0f, 5.0 - 0.96},
        {"a slow slide stops", 30.0f, 0.5f, 0.0},
        {"leftwards the same", 30.0f, -5.0f, -5.0 + 0.96},
        {"a negative rate brakes nothing", -30.0f, 5.0f, 5.0},
    };
    const Heightfield ground = test::flat_heightfield();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = test::tank_params_named();
        params->anti_slide_rate = c.anti_slide_rate;
        Tank tank = grounded_tank(params);
        // The hull is not turned, so world x is its sideways axis and velocity.x can be read
        // directly as the slide.
        tank.velocity = {c.slide, 0.0f, 0.0f};
        drive_tank(tank, axes(0.0f, 0.0f), &ground, 1.0f);
        EXPECT_NEAR(tank.velocity.x, c.after, 1e-5);
    }
}

TEST(TankDrive, NegativeCoastRateLetsTheTankCoastUnbraked) {
    const Heightfield ground = test::flat_heightfield();
    auto params = test::tank_params_named();
    params->coast_decel_rate = -10.0f;
    Tank tank = grounded_tank(params);
    tank.velocity = {0.0f, 4.0f, 0.0f};
    drive_tank(tank, axes(0.0f, 0.0f), &ground, 1.0f);
    // The speed must stay at 4: braking at the default rate would give 3.872, and applying the
    // negative rate as it stands would speed the tank up.
    EXPECT_FLOAT_EQ(speed_along_hull(tank), 4.0f);
}

TEST(TankDrive, RestingContactRemovesOnlyMotionIntoTheGround) {
    struct Case {
        const char* name;
        bool all_wheels_down;
        float vertical;
        float after;
    };
    // The last case keeps exactly -3, which also shows that gravity adds nothing while wheels_down
    // is set, even with one wheel in the air.
    const Case cases[] = {
        {"into the ground is removed", true, -3.0f, 0.0f},
        {"away from the ground is kept", true, 2.0f, 2.0f},
        {"with a wheel in the air it is kept", false, -3.0f, -3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tank tank = grounded_tank(test::tank_params_named());
        tank.all_wheels_down = c.all_wheels_down;
        tank.velocity = {0.0f, 0.0f, c.vertical};
        // Without a heightfield nothing can settle the tank or measure its wheels, so the result
        // depends on the entry flags alone.
        drive_tank(tank, axes(0.0f, 0.0f), nullptr, 1.0f);
        EXPECT_FLOAT_EQ(tank.velocity.z, c.after);
    }
}

TEST(TankDrive, TurnAxisBelowTheDeadZoneDoesNotTurn) {
    struct Case {
        float turn;
        bool turns;
    };
    // The dead zone for turning ends between 0.3 and 0.32, far above the 0.001 throttle that
    // already counts as zero. Past it the axis is not rescaled: 0.32 turns at 0.32 × 30 = 9.6
    // degrees per second, about 0.31 degrees in a step.
    const Case cases[] = {
        {0.3f, false}, {-0.3f, false}, {0.32f, true}, {-1.0f, true}, {1.0f, true}};
    const Heightfield ground = test::flat_heightfield();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        Tank tank = grounded_tank(test::tank_params_named());
        drive_tank(tank, axes(c.turn, 0.0f), &ground, 1.0f);
        // A positive axis turns the hull toward its right at turn_rate
        // degrees per second for a full axis.
        const double angle = c.turns ? c.turn * 30.0 * kPi / 180.0 * kDt : 0.0;
        EXPECT_NEAR(tank.rotation[1].x, std::sin(angle), 1e-6);
        EXPECT_NEAR(tank.rotation[1].y, std::cos(angle), 1e-6);
        // Checking the right axis as well as the forward one shows that the whole frame turned; a
        // change to row 1 alone would leave the axes no longer at right angles.
        EXPECT_NEAR(tank.rotation[0].x, std::cos(angle), 1e-6);
        EXPECT_NEAR(tank.rotation[0].y, -std::sin(angle), 1e-6);
    }
}

TEST(TankDrive, AirborneTankFallsAndKeepsItsLastGroundTurn) {
    const Heightfield ground = test::flat_heightfield();
    auto params = test::tank_params_named();
    params->max_speed = 1000.0f;
    Tank tank = grounded_tank(params);
    // High enough that five steps of falling cannot bring a wheel to the ground, which would
    // switch the tank back to ground driving.
    tank.position = {0.0f, 0.0f, 50.0f};
    tank.wheels_down = false;
    tank.all_wheels_down = false;
    // Stands in for the axes of the last step on the ground. They differ from the frame's in both
    // turn and throttle, so using the wrong pair would show.
    tank.drive_axes = {1.0f, 1.0f};
    tank.velocity = {0.0f, 3.0f, 0.0f};
    const float gravity = 2.0f;
    const int steps = 5;
    for (int step = 0; step < steps; ++step) {
        // The frame's own axes count for nothing in the air.
        drive_tank(tank, axes(0.0f, -1.0f), &ground, gravity);
    }
    EXPECT_FALSE(tank.wheels_down);
    // One unit of gravity adds 0.32 m/s of fall per step, so five steps at gravity 2 give -3.2.
    EXPECT_NEAR(tank.velocity.z, -steps * 0.32 * gravity, 1e-5);
    // Only the length is compared, which leaves the direction open while the hull turns. It stays
    // 3, so neither throttle nor coasting changes the horizontal speed in the air.
    EXPECT_NEAR(length(Vec3{tank.velocity.x, tank.velocity.y, 0.0f}), 3.0f, 1e-5);
    EXPECT_EQ(tank.drive_axes, (std::array<float, 2>{1.0f, 1.0f}));
    const double turned = steps * 30.0 * kPi / 180.0 * kDt;
    EXPECT_NEAR(tank.rotation[1].x, std::sin(turned), 1e-5);
}

TEST(TankDrive, MovesFromItsEntryPositionByTheNewVelocity) {
    const Heightfield ground = test::flat_heightfield();
    Tank tank = grounded_tank(test::tank_params_named());
    tank.position = {10.0f, -4.0f, 0.0f};
    drive_tank(tank, axes(0.0f, 1.0f), &ground, 1.0f);
    EXPECT_FLOAT_EQ(tank.velocity.y, 0.32f);
    EXPECT_FLOAT_EQ(tank.position.x, 10.0f);
    // Velocity is updated before position: the tank starts at rest, so moving by the old velocity
    // would leave y at -4 instead of about -3.98976.
    EXPECT_FLOAT_EQ(tank.position.y, -4.0f + 0.32f * 0.032f);
}

TEST(TankDrive, SettlesAgainstTheGroundAtItsEntryPosition) {
    // Sinking at 3 m/s with a wheel up: the step moves the tank 0.096 m into
    // the ground, but the settling measures from where it stood at entry,
    // where nothing sinks, so nothing lifts it this step.
    const Heightfield ground = test::flat_heightfield();
    Tank tank = grounded_tank(test::tank_params_named());
    tank.all_wheels_down = false;
    tank.velocity = {0.0f, 0.0f, -3.0f};
    drive_tank(tank, axes(0.0f, 0.0f), &ground, 1.0f);
    EXPECT_FLOAT_EQ(tank.position.z, -3.0f * 0.032f);
    EXPECT_FLOAT_EQ(tank.velocity.z, -3.0f);
    // The flag is measured again during the step, too late to affect this step's velocity. The
    // next step would enter with it set and remove the remaining sinking speed.
    EXPECT_TRUE(tank.all_wheels_down);
}

TEST(Turret, TurnsAddTurnOverPiAndStayWithinTheSpan) {
    struct Case {
        const char* name;
        float start;
        float turn;
        float after;
    };
    const float pi = static_cast<float>(kPi);
    const Case cases[] = {
        {"a turn of pi moves half the span", -0.5f, pi, 0.5f},
        {"a quarter turn", 0.0f, pi / 4.0f, 0.25f},
        {"at 1 a positive turn keeps 1", 1.0f, 0.3f, 1.0f},
        {"clamped at -1", -0.5f, -pi, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tank tank = grounded_tank(test::tank_params_named());
        tank.turret_yaw = c.start;
        tank.gun_pitch = c.start;
        TankInput frame;
        frame.yaw_turn = c.turn;
        frame.pitch_turn = c.turn;
        // Passing the current rotation as the earlier one means the hull has not moved, so
        // levelling cannot add to the pitch under test.
        update_turret(tank, frame, tank.rotation);
        EXPECT_FLOAT_EQ(tank.turret_yaw, c.after);
        EXPECT_FLOAT_EQ(tank.gun_pitch, c.after);
    }
}

// The hull's rotation after pitching its nose up by `degrees` about its
// right axis.
RotationMatrix pitched_up(double degrees) {
    const float a = static_cast<float>(degrees * kPi / 180.0);
    // The rows are the right, forward and up axes. Pitching up by 5 degrees gives forward a z of
    // about 0.087 and tips up backwards, while right stays fixed.
    return {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, std::cos(a), std::sin(a)},
            Vec3{0.0f, -std::sin(a), std::cos(a)}};
}

TEST(Turret, AutoLevelKeepsAPlayersGunSteadyWhileTheHullPitches) {
    struct Case {
        const char* name;
        float auto_level;
        bool bot;
        double hull_pitch;
        double gun_after;
    };
    // Nose up by 5° with a 30° pitch range: the gun lowers by 5 / 30 of
    // its value (positive gun_pitch points down), scaled by the level.
    const Case cases[] = {
        {"full level", 1.0f, false, 5.0, 5.0 / 30.0},
        {"half level", 0.5f, false, 5.0, 0.5 * 5.0 / 30.0},
        {"nose down raises the gun", 1.0f, false, -5.0, -5.0 / 30.0},
        {"a level of 0.01 does nothing", 0.01f, false, 5.0, 0.0},
        {"a bot's gun is never levelled", 1.0f, true, 5.0, 0.0},
        {"an unmoved hull changes nothing", 1.0f, false, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = test::tank_params_named();
        params->turret_auto_level = c.auto_level;
        Tank tank = grounded_tank(params);
        // Having a brain is what marks a tank as a bot, so an empty one is enough to turn
        // levelling off.
        if (c.bot) {
            tank.brain = Brain{};
        }
        tank.rotation = pitched_up(c.hull_pitch);
        // Levelling works from the change between the earlier rotation, here the identity, and
        // tank.rotation, so the new pitch must be set before this call.
        update_turret(tank, TankInput{}, kIdentityRotation);
        EXPECT_NEAR(tank.gun_pitch, c.gun_after, 2e-3);
        EXPECT_FLOAT_EQ(tank.turret_yaw, 0.0f);
    }
}

TEST(Turret, AutoLevelWithoutPitchRangeLeavesTheGunAValue) {
    auto params = test::tank_params_named();
    params->turret_auto_level = 1.0f;
    // A range of zero would make the division by the range 0 / 0 for the unmoved hull and 5 / 0
    // for the pitched one. Both calls are needed to cover the two, and the exact comparison also
    // fails on NaN.
    params->turret_pitch_range = 0.0f;
    Tank tank = grounded_tank(params);
    update_turret(tank, TankInput{}, kIdentityRotation);
    EXPECT_EQ(tank.gun_pitch, 0.0f);
    tank.rotation = pitched_up(5.0);
    update_turret(tank, TankInput{}, kIdentityRotation);
    EXPECT_EQ(tank.gun_pitch, 0.0f);
}

}  // namespace
}  // namespace kr::game
