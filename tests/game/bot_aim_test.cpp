/*
 * Checks how a computer-driven tank aims: finding a lead direction for a moving target, placing
 * the target in the tank's own frame, turning turret and gun by one step with the decision to
 * fire, and testing the line of sight. The step tests share a rig and mostly hand it a ready-made
 * geometry, so they do not depend on how that geometry is found. State that outlasts a step, such
 * as the wander values and the countdown to the next sight test, lives in the bot's brain and is
 * set and read back there.
 */
#include "game/bot_aim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/aim.h"
#include "game/flags.h"
#include "game/muzzle.h"
#include "game/random.h"
#include "support/bot_world.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using test::add_bot_tank;
using test::add_plain_tank;
using test::bot_params_named;
using test::tank_ref;

constexpr float kPi = 3.14159265358979323846f;

float radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// A bot at the origin facing +y with a direct-fire weapon and exact aim, in a
// world without gravity (so leads are straight lines).
struct AimRig {
    World world = new_world(std::nullopt);
    std::shared_ptr<BotParams> params = bot_params_named();
    EntityId bot = 0;

    explicit AimRig(float aim = 0.0f, float aim_speed = 0.5f) {
        world.gravity = 0.0f;
        params->aim = aim;
        params->aim_speed = aim_speed;
        bot = add_bot_tank(world, {}, params);
        auto shell = test::projectile_named("Shell");
        shell->velocity = 100.0f;
        tank().weapon = shell;
        brain().mode = BotMode::Hunt;
    }
    // Looked up by id on each call, so the rig holds no reference to the tank while a test adds
    // others to the world.
    Tank& tank() { return tank_ref(world, bot); }
    Brain& brain() { return *tank().brain; }
    // The gun level with the hull (30 × 1 − 30 degrees).
    void level_gun() { tank().gun_pitch = 1.0f; }
};

// The offset can double as the target point because the rig's bot stands at the origin with an
// unturned hull, where its own frame and the world's coincide.
BotAimGeometry geometry_towards(const Vec3& offset) {
    BotAimGeometry geometry;
    geometry.offset = offset;
    geometry.target_point = offset;
    geometry.can_fire = true;
    return geometry;
}

// ---- solve_bot_lead

TEST(SolveBotLead, NoSolutionWithoutSpeedOrOffset) {
    // The zero vector means that there is no direction to aim in; it comes back for a shot without
    // speed and for a target only 0.3 m away.
    EXPECT_EQ(solve_bot_lead({0.0f, 30.0f, 0.0f}, {}, 0.0f, 1.0f), (Vec3{}));
    EXPECT_EQ(solve_bot_lead({0.0f, 0.3f, 0.0f}, {}, 30.0f, 1.0f), (Vec3{}));
    // A flight too long to count its steps.
    EXPECT_EQ(solve_bot_lead({0.0f, 30.0f, 0.0f}, {0.0f, 1e37f, 0.0f}, 30.0f, 1.0f), (Vec3{}));
}

TEST(SolveBotLead, RaisesTheAimByTheDropOverTheWholeStepsOfFlight) {
    // 30 m at 30 m/s: 1 s, 31 whole steps, 32 × 33 / 2 steps of drop of
    // 0.01024 m each; the longer path to the raised point still takes 31.
    const Vec3 d = solve_bot_lead({0.0f, 30.0f, 0.0f}, {}, 30.0f, 1.0f);
    // Steps last 0.032 s, so 1 s holds 31.25 of them, and 0.01024 is 10 × 0.032². The rise is
    // about 5.41 m, which stretches the path to 30.48 m or 31.75 steps. That is still 31 whole
    // steps, so another pass leaves the aim point where it is.
    const float rise = 528.0f * 0.01024f;
    const float norm = std::sqrt(30.0f * 30.0f + rise * rise);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 30.0f / norm, 1e-6f);
    EXPECT_NEAR(d.z, rise / norm, 1e-6f);
}

TEST(SolveBotLead, LeadsATargetRunningAwayAtTheShotsSpeed) {
    const Vec3 d = solve_bot_lead({10.0f, 30.0f, 0.0f}, {0.0f, 30.0f, 0.0f}, 30.0f, 0.0f);
    // Each pass pushes the aim point further along y.
    EXPECT_GT(d.y, 0.98f);
    // The unled direction to (10, 30) has y = 0.949, so the bound above can only be met by aiming
    // ahead. The target does not move along x, so x stays positive.
    EXPECT_GT(d.x, 0.0f);
    EXPECT_NEAR(length(d), 1.0f, 1e-6f);
}

TEST(SolveBotLead, DirectionIsTheAimPointDividedByItsLength) {
    // Still target, no drop: the aim point is the offset itself. Dividing by
    // the length differs in the last bit from scaling by its reciprocal here.
    const Vec3 offset{3.0f, 10.37f, 1.5f};
    const float reach = length(offset);
    // Makes sure that this offset tells the two ways of scaling apart; if they rounded alike, the
    // exact comparison below would prove nothing.
    ASSERT_NE(offset.y / reach, offset.y * (1.0f / reach));
    EXPECT_EQ(solve_bot_lead(offset, {}, 30.0f, 0.0f), offset / reach);
}

// ---- bot_aim_geometry

TEST(BotAimGeometry, AimsAtTheBoxCentreInTheTankFrame) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    const EntityId enemy = add_plain_tank(world, {20.0f, 0.0f, 0.0f});
    tank_ref(world, enemy).velocity = {0.0f, 3.0f, 0.0f};
    Tank& tank = tank_ref(world, bot);
    // Facing +x: right is -y.
    tank.rotation = {Vec3{0.0f, -1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}};
    const BotTargetInfo info = *bot_target_info(world, BotTargetKind::Tank, enemy);

    const BotAimGeometry g = bot_aim_geometry(tank, info, tank.position);
    // The target lies along world +x, straight ahead for this tank, so it lands on the y axis of
    // the tank's frame. World +y is the tank's left, so a speed of 3 becomes -3 on the frame's x
    // axis.
    EXPECT_EQ(g.offset, (Vec3{0.0f, 20.0f, 0.0f}));
    EXPECT_EQ(g.relative_velocity, (Vec3{-3.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(g.can_fire);
}

TEST(BotAimGeometry, BlastWeaponsAimShortOfTheTargetAndUp) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    const EntityId enemy = add_plain_tank(world, {0.0f, 20.0f, 0.0f});
    Tank& tank = tank_ref(world, bot);
    auto mortar = test::projectile_named("Mortar");
    mortar->blast_radius = 5.0f;
    tank.weapon = mortar;
    const BotTargetInfo info = *bot_target_info(world, BotTargetKind::Tank, enemy);

    const BotAimGeometry g = bot_aim_geometry(tank, info, tank.position);
    const Vec3 d{0.0f, 20.0f, -1.3f};
    // A blast weapon starts from the target's foot, 1.3 m below its box centre, then comes back
    // toward the shooter by 1.5 radii and up by 1 m. With a radius of about 2.25 m the pull is
    // about 3.4 m, so y ends near 16.6, below the bound of 17.
    const Vec3 w = d - d / length(d) * 1.5f * info.radius + Vec3{0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(g.offset.y, w.y, 1e-5f);
    EXPECT_NEAR(g.offset.z, w.z, 1e-5f);
    EXPECT_LT(g.offset.y, 20.0f - 3.0f);
}

// An all-zero offset stands for no geometry, a stronger answer than can_fire being false. With the
// volley spent and the trigger held the bot may not fire, yet it still gets an offset to track.
// Firing takes either shots left in the volley or an armed trigger.
TEST(BotAimGeometry, NothingUnlessTheTargetIsAheadAndTheWaypointNear) {
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 waypoint;
        std::int32_t volley_left;
        bool armed;
        bool expect_fire;
        bool expect_geometry;
    };
    const Case kCases[] = {
        {"ahead", {0.0f, 20.0f, 0.0f}, {}, 1, false, true, true},
        {"volley spent, trigger armed", {0.0f, 20.0f, 0.0f}, {}, 0, true, true, true},
        {"volley spent, trigger held", {0.0f, 20.0f, 0.0f}, {}, 0, false, false, true},
        {"56 degrees off", {30.0f, 20.0f, 0.0f}, {}, 1, false, false, false},
        {"waypoint 300 m away", {0.0f, 20.0f, 0.0f}, {0.0f, 300.0f, 0.0f}, 1, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        const EntityId bot = add_bot_tank(world, {});
        const EntityId enemy = add_plain_tank(world, c.target);
        Tank& tank = tank_ref(world, bot);
        tank.volley_left = c.volley_left;
        tank.trigger_armed = c.armed;
        const BotAimGeometry g =
            bot_aim_geometry(tank, *bot_target_info(world, BotTargetKind::Tank, enemy), c.waypoint);
        EXPECT_EQ(g.can_fire, c.expect_fire);
        EXPECT_EQ(length_squared(g.offset) > 0.0f, c.expect_geometry);
    }
}

// ---- bot_aim_step

TEST(BotAimStep, OutsideTheHuntTheTurretDriftsBackToTheFront) {
    AimRig rig(0.0f, 0.5f);
    rig.brain().mode = BotMode::Roam;
    rig.tank().turret_yaw = 0.5f;
    const BotAim aim = bot_aim_step(rig.world, rig.tank(), BotAimGeometry{});
    // The way back is 0.5 × 30 = 15 degrees and an aim speed of 0.5 covers half of it in one step,
    // so the turn is -7.5 degrees, in radians.
    EXPECT_FLOAT_EQ(aim.yaw_turn, -0.5f * radians(30.0f) * 0.5f);
    EXPECT_FALSE(aim.fire);
}

// Positive yaw turns right and positive pitch lowers the gun, which starts 30 degrees up. An aim
// speed of 0.5 therefore gives 22.5 degrees of yaw and 15 of pitch.
TEST(BotAimStep, AimSpeedIsTheShareOfTheWayCoveredPerStep) {
    struct Case {
        float aim_speed;
        float share;
    };
    const Case kCases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.aim_speed);
        AimRig rig(0.0f, c.aim_speed);
        // 45 degrees to the right and level: the gun must come down 30 degrees.
        const BotAim aim =
            bot_aim_step(rig.world, rig.tank(), geometry_towards({10.0f, 10.0f, 0.0f}));
        EXPECT_NEAR(aim.yaw_turn, c.share * kPi / 4.0f, 1e-6f);
        EXPECT_NEAR(aim.pitch_turn, c.share * radians(30.0f), 1e-6f);
    }
}

// Almost overhead the yaw is exactly 0, not the 90 degrees that x = 0.5 and y = 0 would give. The
// pitch still follows the target: it is about 87.1 degrees up and the gun already points 30 up, so
// the turn is about -57.1.
TEST(BotAimStep, TargetStraightAboveGivesYawZero) {
    AimRig rig(0.0f, 1.0f);
    const BotAim aim = bot_aim_step(rig.world, rig.tank(), geometry_towards({0.5f, 0.0f, 10.0f}));
    EXPECT_EQ(aim.yaw_turn, 0.0f);
    const float up = 10.0f / std::sqrt(100.25f);
    EXPECT_NEAR(aim.pitch_turn, -std::asin(up) + radians(30.0f), 1e-5f);
}

// Two factors multiply during a hunt: sniping halves the error over 30 style ticks, and a still
// target halves it over 60 still ticks. Both stop at half, so 90 and 60 ticks give 0.5 × 0.5 =
// 0.25, while 15 style ticks alone give 1 - 0.5 × 15 / 30 = 0.75.
TEST(BotAimStep, ErrorShrinksWhileSnipingAndWhileTheTargetStandsStill) {
    struct Case {
        BotMode mode;
        BotStyle style;
        std::uint32_t style_ticks;
        std::uint32_t still_ticks;
        float scale;
    };
    const Case kCases[] = {
        {BotMode::Roam, BotStyle::Snipe, 30, 60, 1.0f},
        {BotMode::Hunt, BotStyle::Snipe, 0, 0, 1.0f},
        {BotMode::Hunt, BotStyle::Snipe, 15, 0, 0.75f},
        {BotMode::Hunt, BotStyle::Snipe, 30, 0, 0.5f},
        {BotMode::Hunt, BotStyle::Snipe, 90, 60, 0.25f},
        {BotMode::Hunt, BotStyle::Ram, 30, 60, 0.5f},
        {BotMode::Hunt, BotStyle::Ram, 30, 30, 0.75f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.style) << " " << c.style_ticks << " " << c.still_ticks);
        AimRig rig(2.0f, 1.0f);
        rig.brain().mode = c.mode;
        rig.brain().style = c.style;
        rig.brain().style_ticks = c.style_ticks;
        rig.brain().still_ticks = c.still_ticks;
        rig.brain().wander_yaw = 0.6f;
        const BotAim aim = bot_aim_step(rig.world, rig.tank(), BotAimGeometry{});
        // wander_yaw is read after the step because the step moves it first and aims with the new
        // value. From 0.6 it moves by 0.15 at most, so it stays well away from 0 and can be
        // divided by.
        EXPECT_NEAR(aim.yaw_turn / (radians(2.0f) * rig.brain().wander_yaw), c.scale, 1e-5f);
    }
}

TEST(BotAimStep, WanderStaysWithinItsRangeAndDrawsYawThenPitch) {
    AimRig rig(1.0f, 0.5f);
    rig.brain().wander_yaw = 0.95f;
    rig.brain().wander_pitch = -0.95f;
    // A copy of the generator state predicts the two draws; the world ending in the same state
    // shows that the step made these and no others.
    std::uint32_t rng = rig.world.rng;
    const float q_yaw = random_unit(rng);
    const float q_pitch = random_unit(rng);
    bot_aim_step(rig.world, rig.tank(), BotAimGeometry{});
    EXPECT_EQ(rig.world.rng, rng);

    // Reflected at ±1, then pulled 0.05 back toward the middle.
    float yaw = 0.95f + (0.2f * q_yaw - 0.1f);
    // With a draw of 0.9 the sum is 0.95 + 0.08 = 1.03, which folds back to 0.97, and the pull
    // leaves 0.92.
    yaw = yaw > 1.0f ? 2.0f - yaw : yaw;
    float pitch = -0.95f + (0.2f * q_pitch - 0.1f);
    pitch = pitch < -1.0f ? -2.0f - pitch : pitch;
    EXPECT_FLOAT_EQ(rig.brain().wander_yaw, yaw - 0.05f);
    EXPECT_FLOAT_EQ(rig.brain().wander_pitch, pitch + 0.05f);

    for (int step = 0; step < 2000; ++step) {
        bot_aim_step(rig.world, rig.tank(), BotAimGeometry{});
        ASSERT_LE(std::fabs(rig.brain().wander_yaw), 1.0f);
        ASSERT_LE(std::fabs(rig.brain().wander_pitch), 1.0f);
    }
}

// A target 45 degrees down is beyond the gun's travel, so clear_shot goes false. One 26 degrees up
// is within it and clear_shot stays true, but the gun still points 30 degrees up and is not lined
// up, so neither case fires.
TEST(BotAimStep, AGunThatCannotReachThePitchClearsClearShot) {
    struct Case {
        const char* name;
        Vec3 offset;
        bool clear;
    };
    const Case kCases[] = {
        {"45 degrees down", {0.0f, 10.0f, -10.0f}, false},
        {"26 degrees up", {0.0f, 9.0f, 4.4f}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AimRig rig;
        const BotAim aim = bot_aim_step(rig.world, rig.tank(), geometry_towards(c.offset));
        EXPECT_FALSE(aim.fire);
        EXPECT_EQ(rig.brain().clear_shot, c.clear);
    }
}

TEST(BotAimStep, LinedUpBotFiresAndTestsItsLineOfSightEvery16thStep) {
    AimRig rig;
    rig.level_gun();
    const EntityId enemy = add_plain_tank(rig.world, {0.0f, 20.0f, 0.0f});
    rig.brain().target = BotTarget{BotTargetKind::Tank, enemy};
    // A countdown of 0 makes the first step run the test and reload 15. It then drops by one per
    // step, reaches 0 after the 16th and is reloaded by the 17th.
    rig.brain().los_countdown = 0;
    const BotAimGeometry geometry = geometry_towards({0.0f, 20.0f, 0.0f});

    std::vector<std::uint32_t> countdowns;
    for (int step = 0; step < 17; ++step) {
        const BotAim aim = bot_aim_step(rig.world, rig.tank(), geometry);
        EXPECT_TRUE(aim.fire);
        EXPECT_TRUE(rig.brain().clear_shot);
        countdowns.push_back(rig.brain().los_countdown);
    }
    EXPECT_EQ(countdowns.front(), 15u);
    EXPECT_EQ(countdowns[15], 0u);
    EXPECT_EQ(countdowns[16], 15u);
}

TEST(BotAimStep, TeammateInThePathClearsClearShotOnTheTestStepOnly) {
    struct Case {
        std::int32_t blocker_team;
        bool clear;
    };
    const Case kCases[] = {{1, false}, {2, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.blocker_team);
        AimRig rig;
        rig.level_gun();
        set_tank_team(rig.world, rig.bot, 1);
        const EntityId enemy = add_plain_tank(rig.world, {0.0f, 30.0f, 0.0f}, 2);
        add_plain_tank(rig.world, {0.0f, 15.0f, 0.0f}, c.blocker_team);
        rig.brain().target = BotTarget{BotTargetKind::Tank, enemy};
        rig.brain().los_countdown = 0;
        const BotAimGeometry geometry = geometry_towards({0.0f, 30.0f, 0.0f});

        // This step finds the countdown at 0 and runs the sight test. The next one runs none and
        // sets clear_shot back to true, so a blocked result lasts for a single step.
        bot_aim_step(rig.world, rig.tank(), geometry);
        EXPECT_EQ(rig.brain().clear_shot, c.clear);
        bot_aim_step(rig.world, rig.tank(), geometry);
        EXPECT_TRUE(rig.brain().clear_shot);
    }
}

TEST(BotAimStep, LobbingWeaponSolvesThePitchAndSkipsTheSightTest) {
    AimRig rig(0.0f, 1.0f);
    rig.world.gravity = 1.0f;
    auto mortar = test::projectile_named("Mortar");
    mortar->launch_pitch_min = 10.0f;
    mortar->launch_pitch_max = 60.0f;
    mortar->launch_range_min = 10.0f;
    mortar->launch_range_max = 120.0f;
    rig.tank().weapon = mortar;
    const EntityId enemy = add_plain_tank(rig.world, {0.0f, 60.0f, 0.0f});
    rig.brain().target = BotTarget{BotTargetKind::Tank, enemy};
    rig.brain().los_countdown = 0;
    const Vec3 point{0.0f, 60.0f, 1.3f};
    BotAimGeometry geometry = geometry_towards({0.0f, 60.0f, 0.0f});
    geometry.target_point = point;

    // The muzzle moves as the gun tilts, so distance and height to the target depend on the very
    // pitch being solved for. Solving once from pitch value 0 and again from that result matches
    // what the step does. Row 3 of the matrix holds the muzzle's position.
    const auto solve_from = [&](float pitch_value) {
        const Mat4 m = tank_muzzle_matrix_at(rig.tank(), 0.0f, pitch_value);
        const float dx = point.x - m[3][0];
        const float dy = point.y - m[3][1];
        return solve_launch_aim(*mortar, std::sqrt(dx * dx + dy * dy), point.z - m[3][2], 1.0f);
    };
    const float second = solve_from(solve_from(0.0f));
    // A pitch value v means 30 × v - 30 degrees. The gun starts at -30, so the turn checked below
    // comes to 30 × second degrees.
    const float expected = second * 30.0f * kPi / 180.0f - 30.0f * kPi / 180.0f;

    const BotAim aim = bot_aim_step(rig.world, rig.tank(), geometry);
    EXPECT_FLOAT_EQ(aim.pitch_turn, expected + radians(30.0f));
    // A sight test would have reloaded the countdown to 15, so the 0 shows that none was made.
    EXPECT_EQ(rig.brain().los_countdown, 0u);
}

// ---- bot_line_of_sight

TEST(BotLineOfSight, TerrainPropsAndTeammatesBlockEnemiesDoNot) {
    struct Case {
        const char* name;
        bool ball_target;
        std::int32_t own_team;
        const char* blocker;  // "none", "tank", "prop"
        std::int32_t blocker_team;
        bool team_play;
        bool clear;
    };
    // For a ball the answer is turned round: the line counts as clear when an enemy stands in it
    // and not when it is open. Tanks of team 0 block one another as teammates only under team
    // play.
    const Case kCases[] = {
        {"open", false, 1, "none", 0, false, true},
        {"teammate", false, 1, "tank", 1, false, false},
        {"enemy", false, 1, "tank", 3, false, true},
        {"team 0 without team play", false, 0, "tank", 0, false, true},
        {"team 0 with team play", false, 0, "tank", 0, true, false},
        {"prop", false, 1, "prop", 0, false, false},
        {"ball with nothing on the way", true, 1, "none", 0, false, false},
        {"ball behind an enemy", true, 1, "tank", 3, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        world.team_play = c.team_play;
        const EntityId bot = add_bot_tank(world, {}, nullptr, c.own_team);
        const std::string blocker = c.blocker;
        if (blocker == "tank") {
            add_plain_tank(world, {0.0f, 15.0f, 0.0f}, c.blocker_team);
        } else if (blocker == "prop") {
            // The box spans y from 19.5 to 20.5 and is 6 m wide and 4 m high, so it stands across
            // the line from the bot at 0 to the target at 30.
            add_static_collider(world, test::box_mesh({-3.0f, -0.5f, 0.0f}, {3.0f, 0.5f, 4.0f}),
                                test::translation({0.0f, 20.0f, 0.0f}));
        }
        std::optional<BotTargetInfo> info;
        if (c.ball_target) {
            const EntityId ball =
                add_flag(world, std::make_shared<FlagParams>(), {0.0f, 30.0f, 1.3f});
            info = bot_target_info(world, BotTargetKind::Flag, ball);
        } else {
            const EntityId enemy = add_plain_tank(world, {0.0f, 30.0f, 0.0f}, 2);
            info = bot_target_info(world, BotTargetKind::Tank, enemy);
        }
        EXPECT_EQ(bot_line_of_sight(world, tank_ref(world, bot), {0.0f, 1.0f, 0.0f},
                                    {0.0f, 30.0f, 0.0f}, {}, 100.0f, *info),
                  c.clear);
    }
}

}  // namespace
}  // namespace kr::game
