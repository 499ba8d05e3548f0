/*
 * Tests for the per-step tank code: input quantisation, the push between overlapping tanks, the
 * stuck kick, bounds and damage, and what happens to a wreck. Each test builds a small world,
 * writes the state it needs straight into a tank and then compares fields and events. Some tests
 * call one stage directly so that no other stage disturbs the numbers, while others run whole tank
 * steps through step_tanks. Where the code draws random numbers, the test copies the generator
 * state before the step and repeats the draw on the copy, so the copy has to be taken first.
 */
#include "game/tank_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "game/bot.h"
#include "game/flags.h"
#include "game/random.h"
#include "game/shape_layout.h"
#include "support/world_events.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using test::events_of;

constexpr float kPi = 3.14159265358979323846f;
// The golden angle in radians, π × (3 - √5). The separation tests use it as the direction in which
// tanks with no horizontal offset are parted.
constexpr float kGolden = 2.399963f;

World flat_world() {
    return new_world(test::flat_heightfield());
}

// Phase 1 of the world step alone, then the clock: the tank stages without
// projectiles, flags or map objects moving. The events of all steps pile up
// in world.events.
void step_tanks(World& world, int steps = 1) {
    for (int s = 0; s < steps; ++s) {
        // The count is taken before the loop, so a tank appended during a step would first run in
        // the next one.
        const std::size_t n = world.tanks.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A tank marked removed during one step is skipped from then on, so its state stays as
            // that step left it.
            if (!world.tanks[i].removed && !world.tanks[i].replicated) {
                run_tank_step(world, i);
            }
        }
        // The clock moves after the last tank, so the tanks of one step share the same time. A
        // timestamp taken inside the step is therefore kStepMs behind the clock the test reads
        // afterwards.
        world.clock_ms += kStepMs;
    }
}

// The two signs are not treated alike: -0.01 already reads as full reverse, while a positive axis
// reads as 0 until it reaches 1/16. NaN comes out as -1, not as 0.
TEST(TankInputQuantisation, AxesBecomeMinusOneZeroOrOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float axis;
        float quantised;
    };
    // The sum a + 1 is a 32-bit float, so a negative axis as small as -1e-8
    // rounds to 1 and reads as 0.
    const Case cases[] = {
        {-1.5f, -1.0f}, {-1.0f, -1.0f}, {-0.01f, -1.0f}, {-0.0f, 0.0f},
        {0.0f, 0.0f},   {0.05f, 0.0f},  {0.0624f, 0.0f}, {0.0625f, 1.0f},
        {0.5f, 1.0f},   {7.0f, 1.0f},   {nan, -1.0f},    {-1e-8f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        TankInput input;
        input.turn = c.axis;
        input.throttle = c.axis;
        const TankInput q = quantize_tank_input(input);
        // Exact comparison is right here because the results are whole numbers. It also accepts -0
        // for 0, so the sign of a zero is not checked.
        EXPECT_EQ(q.turn, c.quantised);
        EXPECT_EQ(q.throttle, c.quantised);
    }
}

TEST(TankInputQuantisation, TurnsWrapToSixteenBitsAndUnsentFieldsClear) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One 65536th of a full turn, 2π / 65536 rad, which is the resolution of a quantised angle.
    const float step = 9.58738e-5f;
    struct Case {
        float angle;
        float quantised;
    };
    // For 4 rad, 4 / step is about 41721.5, which truncates to 41721. As a signed 16-bit number
    // that is 41721 - 65536 = -23815. In the same way 3.15 rad gives 32855 - 65536 = -32681.
    const Case cases[] = {
        {0.0f, 0.0f},
        {4.0f, -23815.0f * step},  // 4 - 2π
        {-4.0f, 23815.0f * step},
        {3.15f, -32681.0f * step},  // past π wraps to the negative side
        {0.5f * step, 0.0f},
        {-1.5f * step, -step},  // truncated toward zero
        {nan, 0.0f},
        {1e30f, -step},  // saturated to the largest integer, whose low 16 bits are -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TankInput input;
        input.yaw_turn = c.angle;
        input.pitch_turn = c.angle;
        const TankInput q = quantize_tank_input(input);
        EXPECT_EQ(q.yaw_turn, c.quantised);
        EXPECT_EQ(q.pitch_turn, c.quantised);
    }
    // Checks the wrap against plain arithmetic instead of the step constant. Truncation loses less
    // than one step, about 0.96e-4 rad, so a tolerance of 1e-4 is just wide enough.
    EXPECT_NEAR(quantize_tank_input(TankInput{.yaw_turn = 4.0f}).yaw_turn, 4.0f - 2.0f * kPi,
                1e-4f);

    // The cleared fields start with nonzero values, otherwise the test could not tell clearing
    // from leaving alone. The button byte must come through with both its highest and its lowest
    // bit intact.
    TankInput input;
    input.third_axis = 0.7f;
    input.word = 0xABCDu;
    input.buttons = 0x81;
    input.extra = {1, 2, 3, 4, 5, 6, 7};
    const TankInput q = quantize_tank_input(input);
    EXPECT_EQ(q.third_axis, 0.0f);
    EXPECT_EQ(q.word, 0u);
    EXPECT_EQ(q.buttons, 0x81);
    EXPECT_EQ(q.extra, (std::array<std::uint8_t, 7>{}));
}

TEST(TankStep, StoredPlayerInputIsQuantisedWhenTheWorldAsks) {
    for (const bool quantize : {true, false}) {
        SCOPED_TRACE(quantize);
        World world = flat_world();
        // The input is stored raw in both runs, so the difference in the result shows that this
        // switch decides whether it is quantised.
        world.quantize_input = quantize;
        const EntityId id = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
        set_tank_input(world, id, TankInput{.yaw_turn = 4.0f});
        step_tanks(world);
        // The turret takes the turn over π; 4 rad unquantised runs into the
        // stop, quantised it is 4 - 2π the other way.
        const float expected =
            quantize ? quantize_tank_input(TankInput{.yaw_turn = 4.0f}).yaw_turn / kPi : 1.0f;
        // Quantised, the yaw is about -2.2832 / π = -0.727. Unquantised, 4 / π = 1.27 lies beyond
        // the stop and is held at 1.
        EXPECT_FLOAT_EQ(find_tank(world, id)->turret_yaw, expected);
    }
}

TEST(TankStep, FrozenControlsStopPlayersButNotBots) {
    for (const bool frozen : {true, false}) {
        SCOPED_TRACE(frozen);
        World world = flat_world();
        world.controls_frozen = frozen;
        auto params = test::tank_params_named();
        auto cannon = test::projectile_named("Cannon");
        cannon->rounds = 6;
        params->default_projectile = cannon;
        const EntityId player = add_tank(world, params, {}, kIdentityRotation);
        // The bot stands 40 m away so that the separation push cannot move either tank and blur
        // the velocity check.
        const EntityId bot = add_tank(world, params, {40.0f, 0.0f, 0.0f}, kIdentityRotation);
        set_tank_brain(world, bot, std::make_shared<BotParams>());
        // Throttle, turret and fire are all set, so each of the three checks below has an input
        // that would change it if it got through.
        set_tank_input(world, player,
                       TankInput{.throttle = 1.0f, .yaw_turn = 0.5f, .buttons = kFireButton});
        step_tanks(world, 4);

        // The checks compare a condition with the frozen flag, so they work both ways: the value
        // must stay zero or null when frozen and must change when not.
        const Tank& p = *find_tank(world, player);
        // Frozen, the player's tank gets a zero frame: it coasts, its turret
        // and weapons stand still (no fallback to the default weapon either).
        EXPECT_EQ(p.velocity.y == 0.0f, frozen);
        EXPECT_EQ(p.turret_yaw == 0.0f, frozen);
        EXPECT_EQ(p.weapon == nullptr, frozen);
        // The bot's weapons stage runs either way: its default is refilled.
        const Tank& b = *find_tank(world, bot);
        EXPECT_EQ(b.weapon, cannon);
        EXPECT_EQ(b.rounds, 6);
    }
}

TEST(TankSeparation, PushesOutOfOverlapsByHalfAndAtMostAQuarterMetre) {
    // The default box is 2.6 m square: each tank's horizontal half size is
    // 0.5 × √(2 × 2.6²).
    const float h = 0.5f * std::sqrt(2.6f * 2.6f + 2.6f * 2.6f);
    // The expected direction for tanks without a horizontal offset, roughly (-0.74, 0.68). Both
    // tanks use the same line, and the order of their ids gives the sign, so they part instead of
    // moving together.
    const Vec3 golden1{std::cos(1.0f * kGolden), std::sin(1.0f * kGolden), 0.0f};
    struct Case {
        const char* what;
        Vec3 other;
        bool other_first;  // the other tank has the smaller id
        Vec3 push;
    };
    // Two half sizes add up to about 3.677 m. At a distance of 3.5 m the overlap is 0.177 m and
    // the push is half of it, 0.088 m. At 1 m half the overlap would be 1.338 m, so the 0.25 m
    // limit applies. An overlap of 0.009 m gives no push.
    const Case cases[] = {
        {"coincident, own id smaller", {}, false, golden1 * 0.25f},
        {"coincident, own id larger", {}, true, golden1 * -0.25f},
        {"stacked on one vertical line", {0.0f, 0.0f, 1.0f}, false, golden1 * 0.25f},
        {"deep overlap", {1.0f, 0.0f, 0.0f}, false, {-0.25f, 0.0f, 0.0f}},
        {"shallow overlap", {0.0f, -3.5f, 0.0f}, false, {0.0f, 0.5f * (2.0f * h - 3.5f), 0.0f}},
        {"overlap of 0.01 or less", {2.0f * h - 0.009f, 0.0f, 0.0f}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world = new_world(std::nullopt);
        auto params = test::tank_params_named();
        // Ids follow the order of adding, so adding the other tank first gives it the smaller id.
        // It also puts the tested tank at index 1, which the lookup below allows for.
        if (c.other_first) {
            add_tank(world, params, c.other, kIdentityRotation);
        }
        add_tank(world, params, {}, kIdentityRotation);
        if (!c.other_first) {
            add_tank(world, params, c.other, kIdentityRotation);
        }
        const Tank& own = world.tanks[c.other_first ? 1 : 0];
        const Vec3 push = tank_separation_push(world, own);
        EXPECT_NEAR(push.x, c.push.x, 1e-6f);
        EXPECT_NEAR(push.y, c.push.y, 1e-6f);
        // Exact, because the push is horizontal even when the tanks overlap vertically.
        EXPECT_EQ(push.z, 0.0f);
    }
}

TEST(TankSeparation, IgnoresRemovedTanksAndFadedWrecks) {
    World world = new_world(std::nullopt);
    auto params = test::tank_params_named();
    add_tank(world, params, {}, kIdentityRotation);
    add_tank(world, params, {1.0f, 0.0f, 0.0f}, kIdentityRotation);
    world.tanks[1].removed = true;
    EXPECT_EQ(tank_separation_push(world, world.tanks[0]), Vec3{});

    world.tanks[1].removed = false;
    world.tanks[1].destroyed = true;
    // The fade time itself still counts as solid. The wreck stops pushing once time_dead is
    // strictly greater, as the 0.01 s added below shows.
    world.tanks[1].time_dead = params->fx.corpse_fade_time;
    EXPECT_EQ(tank_separation_push(world, world.tanks[0]).x, -0.25f);
    world.tanks[1].time_dead = params->fx.corpse_fade_time + 0.01f;
    EXPECT_EQ(tank_separation_push(world, world.tanks[0]), Vec3{});
}

TEST(TankStep, CoincidentTanksMoveApartInOppositeDirections) {
    World world = flat_world();
    auto params = test::tank_params_named();
    add_tank(world, params, {}, kIdentityRotation);
    add_tank(world, params, {}, kIdentityRotation);
    const Vec3 u{std::cos(kGolden), std::sin(kGolden), 0.0f};
    step_tanks(world);
    const Vec3 a = world.tanks[0].position;
    const Vec3 b = world.tanks[1].position;
    // Projecting onto the push direction turns "apart" into a sign check: the first tank must end
    // on the positive side and the second on the negative side.
    const float along_a = a.x * u.x + a.y * u.y;
    const float along_b = b.x * u.x + b.y * u.y;
    EXPECT_GT(along_a, 0.0f);
    EXPECT_LT(along_b, 0.0f);
    // Height is left out of the distance because the limit of a quarter metre applies to the
    // horizontal push.
    EXPECT_LE(std::hypot(a.x, a.y), 0.25f + 1e-6f);
    EXPECT_LE(std::hypot(b.x, b.y), 0.25f + 1e-6f);
}

TEST(TankStep, PadBoostIsAddedInTheLastStepsOfItsCountdown) {
    // High above the ground, nothing but the boost changes the tank's
    // horizontal velocity.
    World world = flat_world();
    auto params = test::tank_params_named();
    // The params hold the length of the boost, while the field of the same name on the tank is the
    // running countdown. Starting that at 10 gives five idle steps before the boost.
    params->boost_ticks = 5;
    add_tank(world, params, {0.0f, 0.0f, 50.0f}, kIdentityRotation);
    world.tanks[0].boost_velocity = {1.0f, 0.0f, 0.0f};
    world.tanks[0].boost_ticks = 10;
    std::vector<float> speeds;
    for (int i = 0; i < 12; ++i) {
        step_tanks(world);
        speeds.push_back(world.tanks[0].velocity.x);
    }
    // The boost velocity is added once per step, so the total gain is 1 × 5 = 5. After the
    // countdown reaches 0 the speed stays as it is. Small whole numbers are exact in a float, so
    // the vectors can be compared directly.
    EXPECT_EQ(speeds, (std::vector<float>{0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(world.tanks[0].boost_ticks, 0);
}

TEST(TankStep, TankThatCannotMoveAtAllIsStopped) {
    World world = new_world(std::nullopt);
    // A wall reaching into the tank's front: every part of a move toward it
    // touches it.
    add_static_collider(world, test::box_mesh({-5.0f, 1.2f, 0.5f}, {5.0f, 2.2f, 1.5f}),
                        test::translation({}));
    // The box is 2.6 m square, so the tank's front is at y = 1.3 and already reaches 0.1 m into
    // the wall, which begins at 1.2.
    add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    world.tanks[0].velocity = {0.0f, 3.0f, 0.0f};
    // Nonzero on purpose: a tank that is stopped must lose its suspension motion along with its
    // velocity.
    world.tanks[0].suspension_speed = {1.0f, 1.0f, 1.0f, 1.0f};
    step_tanks(world);
    EXPECT_EQ(world.tanks[0].position, Vec3{});
    EXPECT_EQ(world.tanks[0].velocity, Vec3{});
    EXPECT_EQ(world.tanks[0].suspension_speed, (std::array<float, 4>{}));
}

TEST(TankStuck, AirborneStillTankIsKickedUpwardEachStepPastUnstuckTime) {
    World world = new_world(std::nullopt);
    auto params = test::tank_params_named();
    // In milliseconds, while the tank counts steps. Three steps are 96 ms and four are 128 ms, so
    // the fourth is the first one past the limit.
    params->unstuck_time = 100;
    params->unstuck_boost = 5.0f;
    add_tank(world, params, {}, kIdentityRotation);
    Tank& tank = world.tanks[0];
    tank.suspension_speed = {1.0f, 2.0f, 3.0f, 4.0f};

    // 3 × 32 ms is not yet more than 100 ms.
    for (int i = 0; i < 3; ++i) {
        tank_stuck_stage(world, tank);
    }
    EXPECT_EQ(tank.stuck_ticks, 3);
    EXPECT_EQ(tank.velocity, Vec3{});
    EXPECT_EQ(tank.suspension_speed[0], 1.0f);

    // A copy, taken before the stage runs. The draw below advances it just as the stage advances
    // the world's own generator, so the two must match afterwards.
    std::uint32_t kick_rng = world.kick_rng;
    // The cone spans 0 to 90 degrees from straight up and the full circle around it. A kick can
    // therefore go sideways but not downward.
    const Vec3 first =
        random_cone_direction(kick_rng, {0.0f, 0.0f, 1.0f}, 0.0f, 90.0f, 0.0f, 360.0f);
    tank_stuck_stage(world, tank);
    EXPECT_EQ(tank.stuck_ticks, 4);
    EXPECT_EQ(tank.velocity, first * 5.0f);
    EXPECT_GE(tank.velocity.z, 0.0f);
    EXPECT_NEAR(length(tank.velocity), 5.0f, 1e-4f);
    EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{}));
    EXPECT_EQ(world.kick_rng, kick_rng);

    // Still not moving (the kick was absorbed): kicked again, the count runs on.
    tank.velocity = {0.1f, 0.0f, 0.0f};
    // A speed of 0.1 still counts as standing still, whereas 0.32 in the table below counts as
    // moving.
    tank_stuck_stage(world, tank);
    EXPECT_EQ(tank.stuck_ticks, 5);
    // The local copy holds the state after the first kick, so a different state now proves that a
    // second direction was drawn.
    EXPECT_NE(world.kick_rng, kick_rng);

    // Moving, on the ground or destroyed, the count starts over.
    struct Case {
        const char* what;
        Vec3 velocity;
        bool wheels_down;
        bool destroyed;
    };
    const Case resets[] = {
        {"moving", {0.0f, 0.0f, -0.32f}, false, false},
        {"on the ground", {}, true, false},
        {"destroyed", {}, false, true},
    };
    for (const Case& c : resets) {
        SCOPED_TRACE(c.what);
        // 50 steps are 1600 ms, far past the limit, so a stage that failed to reset the count
        // would kick and change the velocity checked below.
        tank.stuck_ticks = 50;
        tank.velocity = c.velocity;
        tank.wheels_down = c.wheels_down;
        tank.destroyed = c.destroyed;
        tank_stuck_stage(world, tank);
        EXPECT_EQ(tank.stuck_ticks, 0);
        EXPECT_EQ(tank.velocity, c.velocity);
    }
}

TEST(TankStuck, ClientClearsTheSuspensionButDoesNotKick) {
    World world = new_world(std::nullopt);
    world.authority = false;
    add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    Tank& tank = world.tanks[0];
    tank.stuck_ticks = 40;
    tank.suspension_speed = {1.0f, 1.0f, 1.0f, 1.0f};
    tank_stuck_stage(world, tank);
    // The count runs on without authority, so a client reaches the limit too. It then skips the
    // kick and the random draw, which leaves the kick generator at its seed.
    EXPECT_EQ(tank.stuck_ticks, 41);
    EXPECT_EQ(tank.velocity, Vec3{});
    EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{}));
    EXPECT_EQ(world.kick_rng, kKickRngSeed);
}

TEST(TankOutOfBounds, AreaMarginAndFloor) {
    struct Case {
        const char* what;
        bool area;
        const char* name;
        Vec3 position;
        bool out;
    };
    // The edges themselves are in bounds but the floor is not: x = -5 is inside, while z = -100 is
    // outside. The boss tank is exempt from both limits, and its name must match in full, though
    // not in case.
    const Case cases[] = {
        {"inside", true, "TestTank", {50.0f, 50.0f, 0.0f}, false},
        {"exactly 5 m left of the area", true, "TestTank", {-5.0f, 50.0f, 0.0f}, false},
        {"beyond 5 m left", true, "TestTank", {-5.001f, 50.0f, 0.0f}, true},
        {"exactly 5 m right", true, "TestTank", {115.0f, 50.0f, 0.0f}, false},
        {"beyond 5 m right", true, "TestTank", {115.01f, 50.0f, 0.0f}, true},
        {"beyond 5 m below in y", true, "TestTank", {50.0f, 14.99f, 0.0f}, true},
        {"exactly 5 m above in y", true, "TestTank", {50.0f, 225.0f, 0.0f}, false},
        {"beyond 5 m above in y", true, "TestTank", {50.0f, 225.01f, 0.0f}, true},
        {"at the floor", true, "TestTank", {50.0f, 50.0f, -100.0f}, true},
        {"just above the floor", true, "TestTank", {50.0f, 50.0f, -99.99f}, false},
        {"no area, far away", false, "TestTank", {-9000.0f, 9000.0f, 0.0f}, false},
        {"no area, under the floor", false, "TestTank", {0.0f, 0.0f, -150.0f}, true},
        {"boss tank far out", true, "BossTank", {-900.0f, 50.0f, -150.0f}, false},
        {"boss tank in any letter case", true, "bOSStANK", {-900.0f, 50.0f, 0.0f}, false},
        {"a longer name is no boss", true, "BossTank2", {-900.0f, 50.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world = new_world(std::nullopt);
        if (c.area) {
            // The values are the minimum x and y, then the width and height. The area spans 0 to
            // 110 in x and 20 to 220 in y, so with the 5 m margin the limits are -5 to 115 and 15
            // to 225.
            world.mission_area = AreaRect{0.0f, 20.0f, 110.0f, 200.0f};
        }
        add_tank(world, test::tank_params_named(c.name), c.position, kIdentityRotation);
        EXPECT_EQ(tank_out_of_bounds(world, world.tanks[0]), c.out);
    }
}

TEST(TankDamage, OutOfBoundsDamageRepairAndTheKillingThreshold) {
    // The next float above the killing threshold of 9.99, which makes this the smallest damage
    // that must kill.
    const float above = std::nextafter(10.0f - 0.01f, 20.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        const char* name;
        float damage_amount;
        float damage;
        bool out;
        float after;
        bool destroyed;
    };
    // One step outside adds 0.1, capped at damage_amount, and then 0.5 × 0.032 = 0.016 is
    // repaired. The kill is decided on the damage at the start of the stage: 9.95 is raised to 10
    // and ends at 9.984 without dying, while a tank just above 9.99 dies although repair brings it
    // down to about 9.974.
    const Case cases[] = {
        {"repaired in bounds", "TestTank", 10.0f, 2.0f, false, 2.0f - 0.5f * 0.032f, false},
        {"repair stops at 0", "TestTank", 10.0f, 0.01f, false, 0.0f, false},
        {"no damage, nothing to repair", "TestTank", 10.0f, 0.0f, false, 0.0f, false},
        {"out of bounds", "TestTank", 10.0f, 2.0f, true, 2.0f + 0.1f - 0.5f * 0.032f, false},
        {"out of bounds from 0", "TestTank", 10.0f, 0.0f, true, 0.1f - 0.5f * 0.032f, false},
        {"boss tank only repaired", "BossTank", 10.0f, 2.0f, true, 2.0f - 0.5f * 0.032f, false},
        {"out of bounds up to the cap", "TestTank", 10.0f, 9.95f, true, 10.0f - 0.5f * 0.032f,
         false},
        {"no cap when it is not a number", "TestTank", nan, 9.95f, true,
         9.95f + 0.1f - 0.5f * 0.032f, false},
        {"exactly damage_amount - 0.01 lives", "TestTank", 10.0f, 10.0f - 0.01f, false,
         10.0f - 0.01f - 0.5f * 0.032f, false},
        {"just above it dies", "TestTank", 10.0f, above, false, above - 0.5f * 0.032f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world = new_world(std::nullopt);
        auto params = test::tank_params_named(c.name);
        params->damage_amount = c.damage_amount;
        // These worlds have no mission area, so a position below the floor of -100 is what puts
        // the tank out of bounds.
        const Vec3 at = c.out ? Vec3{0.0f, 0.0f, -200.0f} : Vec3{};
        add_tank(world, params, at, kIdentityRotation);
        Tank& tank = world.tanks[0];
        tank.damage = c.damage;
        // No tank has this id. The kill event must pass it on as it stands, without looking it up.
        tank.last_attacker = 77;
        tank_damage_stage(world, tank);
        EXPECT_FLOAT_EQ(tank.damage, c.after);
        EXPECT_EQ(tank.destroyed, c.destroyed);
        const auto killed = events_of<KilledTank>(world.events);
        if (c.destroyed) {
            ASSERT_EQ(killed.size(), 1u);
            EXPECT_EQ(killed[0], (KilledTank{77, tank.id}));
        } else {
            EXPECT_TRUE(killed.empty());
        }
    }
}

TEST(TankDamage, DestroyedCarrierReleasesItsFlagWhereItIs) {
    World world = new_world(std::nullopt);
    const EntityId id = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    const EntityId flag = add_flag(world, std::make_shared<FlagParams>(), {1.0f, 2.0f, 3.0f});
    world.flags[0].carried = true;
    world.flags[0].carrier = id;
    // Set to true so that the release can be seen to clear it.
    world.flags[0].at_rest = true;
    Tank& tank = world.tanks[0];
    tank.carried_flag = flag;
    tank.damage = 10.0f;
    tank_damage_stage(world, tank);

    EXPECT_TRUE(tank.destroyed);
    EXPECT_EQ(tank.carried_flag, std::nullopt);
    const FlagState& f = world.flags[0];
    EXPECT_FALSE(f.carried);
    EXPECT_FALSE(f.at_rest);
    EXPECT_EQ(f.last_carrier, std::optional<EntityId>(id));
    EXPECT_EQ(f.pickup_block, 30u);
    // The order matters as well as the count: the kill is reported before the dropped flag. No
    // attacker was set, so the kill names none.
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(std::get<KilledTank>(world.events[0]), (KilledTank{std::nullopt, id}));
    EXPECT_EQ(std::get<FlagDropped>(world.events[1]), (FlagDropped{id, flag}));

    // A flag id that names no flag is still reported dropped.
    World other = new_world(std::nullopt);
    add_tank(other, test::tank_params_named(), {}, kIdentityRotation);
    // The world has no flags at all, so the stage must cope with a failed lookup and still send
    // the event.
    other.tanks[0].carried_flag = 42;
    other.tanks[0].damage = 10.0f;
    tank_damage_stage(other, other.tanks[0]);
    EXPECT_EQ(events_of<FlagDropped>(other.events),
              (std::vector<FlagDropped>{{other.tanks[0].id, 42}}));
}

TEST(TankStep, FullDamageDestroysOnTheServerInTheSameStep) {
    for (const bool authority : {true, false}) {
        SCOPED_TRACE(authority);
        World world = flat_world();
        world.authority = authority;
        const EntityId id = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
        world.tanks[0].damage = 10.0f;
        world.tanks[0].last_attacker = 9;
        step_tanks(world);
        const Tank& tank = world.tanks[0];
        EXPECT_EQ(tank.destroyed, authority);
        // Damage is handled before the time of death is counted, so the step that kills the tank
        // already adds its own 0.032 s. A client leaves the tank alive even at full damage.
        EXPECT_EQ(tank.time_dead, authority ? 0.032f : 0.0f);
        const std::vector<KilledTank> killed =
            authority ? std::vector<KilledTank>{{9, id}} : std::vector<KilledTank>{};
        EXPECT_EQ(events_of<KilledTank>(world.events), killed);
        // A wreck is never killed again.
        world.events.clear();
        // The damage is still high enough to kill, so this step would report a second kill if the
        // destroyed flag did not prevent it.
        step_tanks(world);
        EXPECT_TRUE(events_of<KilledTank>(world.events).empty());
    }
}

TEST(TankStep, OnlyWrecksNobodyControlsAreRemovedAndOnlyOnce) {
    World world = flat_world();
    auto params = test::tank_params_named();
    const EntityId player = add_tank(world, params, {}, kIdentityRotation);
    const EntityId wreck = add_tank(world, params, {20.0f, 0.0f, 0.0f}, kIdentityRotation);
    for (Tank& tank : world.tanks) {
        tank.destroyed = true;
        // Fade 30 s plus fade speed 1: removed once past 31 s.
        tank.time_dead = 30.9f;
    }
    world.tanks[0].player_controlled = true;
    // Three steps bring the time to 30.9 + 0.096 = 30.996 s, just short of 31. The next step
    // reaches 31.028 s and removes the wreck.
    step_tanks(world, 3);
    EXPECT_TRUE(events_of<Removed>(world.events).empty());
    step_tanks(world, 100);
    // Both tanks have been dead equally long, so the player's control is what keeps the first one.
    // Its id must still be found afterwards.
    EXPECT_EQ(events_of<Removed>(world.events), (std::vector<Removed>{{wreck}}));
    EXPECT_FALSE(world.tanks[0].removed);
    EXPECT_TRUE(world.tanks[1].removed);
    EXPECT_NE(find_tank(world, player), nullptr);

    // A client decides no removal.
    World client = flat_world();
    client.authority = false;
    add_tank(client, params, {}, kIdentityRotation);
    client.tanks[0].destroyed = true;
    // Well past the 31 s limit, so the missing authority is the reason the wreck stays.
    client.tanks[0].time_dead = 40.0f;
    step_tanks(client);
    EXPECT_FALSE(client.tanks[0].removed);
}

// A world with a single wreck placed two steps before its brain leaves: 2.95 + 0.032 = 2.982 s is
// too early, and the second step reaches 3.014 s. The params stay reachable through the shared
// pointer, so a test can work out the expected result from them.
struct Ejection {
    World world = flat_world();
    std::shared_ptr<TankParams> params = test::tank_params_named();
    EntityId id = 0;

    explicit Ejection(std::vector<float> death_times, bool brain_projectile) {
        world.brain_eject = true;
        params->death_times = std::move(death_times);
        params->brain_shape = "brain.dts";
        if (brain_projectile) {
            auto brain = test::projectile_named("Brain");
            brain->velocity = 8.0f;
            brain->inherit_velocity = 0.5f;
            params->fx.brain_projectile = brain;
        }
        id = add_tank(world, params, {}, kIdentityRotation);
        Tank& tank = world.tanks[0];
        tank.destroyed = true;
        // The brain leaves once time_dead reaches corpse_shake_time (3 s).
        tank.time_dead = 2.95f;
        // Turret and gun are turned away from zero so that a seat transform that ignored either
        // angle could give a different result.
        tank.turret_yaw = 0.5f;
        tank.gun_pitch = 0.25f;
    }
};

TEST(TankStep, BrainLeavesOnceAtTheShakeTime) {
    Ejection e({1.5f, 2.5f, 4.0f}, true);
    step_tanks(e.world);
    EXPECT_TRUE(events_of<BrainEjected>(e.world.events).empty());
    // Copied between the two steps, because the death sequence is drawn in the step that ejects
    // the brain. The range 0 to 2 covers the three death times.
    std::uint32_t rng = e.world.rng;
    const auto index = static_cast<std::uint64_t>(random_int(rng, 0, 2));
    step_tanks(e.world);

    const Tank& tank = e.world.tanks[0];
    EXPECT_TRUE(tank.brain_ejected);
    ASSERT_TRUE(tank.death.has_value());
    EXPECT_EQ(*tank.death, (TankDeath{index, e.params->death_times[index]}));
    // Equal states mean the step drew exactly this one number from the world's generator. A
    // further draw added to the step would break this check.
    EXPECT_EQ(e.world.rng, rng);

    ASSERT_EQ(e.world.projectiles.size(), 1u);
    const Projectile& brain = e.world.projectiles[0];
    // The seat is evaluated in the tank's own space with the turret and gun angles applied. Its
    // fourth column is the seat's position and its third the axis along which the brain is
    // launched.
    const Mat4 seat = node_world_transform(e.params->layout, *e.params->layout.seat_node,
                                           tank.turret_yaw, tank.gun_pitch, *e.params);
    // Turns a vector from tank space into world space. The tank's position is added separately,
    // since a direction must not be shifted.
    const auto rotate = [&](float x, float y, float z) {
        return tank.rotation[0] * x + tank.rotation[1] * y + tank.rotation[2] * z;
    };
    EXPECT_EQ(brain.position, rotate(seat[3][0], seat[3][1], seat[3][2]) + tank.position);
    // Launch speed 8 along the seat axis plus half of the tank's velocity. The comparison is
    // exact, so the expression has to round in the same way as the code under test.
    EXPECT_EQ(brain.velocity,
              rotate(seat[2][0], seat[2][1], seat[2][2]) * 8.0f + tank.velocity * 0.5f);
    EXPECT_EQ(brain.damage_scale, 0.0f);
    EXPECT_EQ(brain.shooter, std::optional<EntityId>(e.id));
    // The ejection was stamped before step_tanks advanced the clock, hence one step less than the
    // current time.
    EXPECT_EQ(brain.brain_since, std::optional<std::int64_t>(e.world.clock_ms - kStepMs));
    EXPECT_EQ(events_of<BrainEjected>(e.world.events),
              (std::vector<BrainEjected>{{"brain.dts", brain.id, e.id}}));

    // The time of death stays past 3 s in these steps, so the brain_ejected flag is what prevents
    // a second brain.
    step_tanks(e.world, 20);
    EXPECT_EQ(events_of<BrainEjected>(e.world.events).size(), 1u);
}

TEST(TankStep, BrainEjectionNeedsDeathSequencesAndTheWorldSwitch) {
    {
        SCOPED_TRACE("no brain projectile");
        Ejection e({2.0f}, false);
        step_tanks(e.world, 3);
        // The event is still sent, with no projectile id in it, and nothing is launched.
        EXPECT_EQ(events_of<BrainEjected>(e.world.events),
                  (std::vector<BrainEjected>{{"brain.dts", std::nullopt, e.id}}));
        EXPECT_TRUE(e.world.projectiles.empty());
    }
    {
        SCOPED_TRACE("no death sequences");
        Ejection e({}, true);
        // Sixty steps take the time to about 4.87 s, well past the 3 s mark, so the ejection is
        // refused and not merely late.
        step_tanks(e.world, 60);
        EXPECT_TRUE(events_of<BrainEjected>(e.world.events).empty());
        EXPECT_FALSE(e.world.tanks[0].brain_ejected);
        EXPECT_TRUE(e.world.projectiles.empty());
    }
    {
        SCOPED_TRACE("death already chosen, no sequences now");
        Ejection e({}, true);
        // An already chosen death stands in for the list: with nothing to draw from, the brain
        // still leaves.
        e.world.tanks[0].death = TankDeath{0, 1.0f};
        step_tanks(e.world, 3);
        EXPECT_EQ(events_of<BrainEjected>(e.world.events).size(), 1u);
    }
    {
        SCOPED_TRACE("switch off");
        Ejection e({2.0f}, true);
        // Turned off after the fixture set it, with everything else ready for an ejection, so the
        // switch alone decides the outcome.
        e.world.brain_eject = false;
        step_tanks(e.world, 60);
        EXPECT_TRUE(events_of<BrainEjected>(e.world.events).empty());
    }
}

}  // namespace
}  // namespace kr::game
