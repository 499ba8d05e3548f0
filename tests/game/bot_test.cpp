/*
 * Checks the decisions of a computer-driven tank: receiving a brain, choosing and describing a
 * target, picking places to drive to, and the control step that combines these into driving, modes
 * and approach styles. Up to the duels at the end, the tests use a small world without terrain,
 * often set brain fields by hand, and call the functions directly; bot_control returns the tank's
 * input without moving the tank. The duels run through step_world, where that input takes effect.
 * Chance comes from the generator state in the world, so a test can copy it and predict the draws.
 */
#include "game/bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/flags.h"
#include "game/map_objects.h"
#include "game/random.h"
#include "game/world_step.h"
#include "support/bot_world.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using test::add_bot_tank;
using test::add_plain_tank;
using test::bot_params_named;
using test::tank_ref;

// A roaming bot whose waypoint and home are `offset` from it, so that
// reaching the waypoint picks the same point again.
Tank& roam_towards(World& world, EntityId bot, const Vec3& offset) {
    // With no spawn points in the world the waypoint pick falls back to home, which is why home
    // has to move along with the waypoint.
    Tank& tank = tank_ref(world, bot);
    Brain& brain = *tank.brain;
    brain.mode = BotMode::Roam;
    brain.home = tank.position + offset;
    brain.waypoint = brain.home;
    return tank;
}

// A bot hunting `target` with no rescan or style change due.
Tank& hunt(World& world, EntityId bot, EntityId target) {
    // The times lie a billion milliseconds ahead, so a new target or mode comes from what the test
    // sets up. The time of the next style pick is left alone, so the first control step still
    // picks a style. The target id is not checked and may belong to no tank.
    Tank& tank = tank_ref(world, bot);
    Brain& brain = *tank.brain;
    brain.mode = BotMode::Hunt;
    brain.target = BotTarget{BotTargetKind::Tank, target};
    brain.rescan_at_ms = 1'000'000'000;
    brain.mode_until_ms = 1'000'000'000;
    return tank;
}

// A ball that is not for practice switches on the ball game, in which choose_bot_target goes by
// the ball before it looks at other tanks.
std::shared_ptr<FlagParams> ball_params(bool practice) {
    auto params = std::make_shared<FlagParams>();
    params->practice = practice;
    return params;
}

// ---- set_tank_brain

TEST(SetTankBrain, NewBrainRepathsFromItsPositionWithTwoWanderDraws) {
    World world = new_world(std::nullopt);
    const EntityId id = add_plain_tank(world, {3.0f, 4.0f, 5.0f});
    // The copy takes the same two draws in the same order, yaw first, so an extra or missing draw
    // inside set_tank_brain would show in the world's state afterwards.
    std::uint32_t rng = world.rng;
    const float yaw = random_unit(rng);
    const float pitch = random_unit(rng);
    const auto params = bot_params_named();

    set_tank_brain(world, id, params);

    const Brain& brain = *tank_ref(world, id).brain;
    EXPECT_EQ(world.rng, rng);
    EXPECT_EQ(brain.wander_yaw, yaw);
    EXPECT_EQ(brain.wander_pitch, pitch);
    EXPECT_EQ(brain.params, params);
    EXPECT_FALSE(brain.target);
    // Home is fixed where the tank stands when it gets its brain, and moving the tank later does
    // not shift it. The first waypoint is that same place.
    EXPECT_EQ(brain.home, (Vec3{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(brain.waypoint, brain.home);
    EXPECT_EQ(brain.los_countdown, 15u);
    EXPECT_TRUE(brain.clear_shot);
    EXPECT_EQ(brain.mode, BotMode::Repath);
    EXPECT_EQ(brain.style, BotStyle::Unset);
}

TEST(SetTankBrain, EqualRecordKeepsTheBrainAndADifferentOneReplacesIt) {
    World world = new_world(std::nullopt);
    const EntityId id = add_plain_tank(world, {});
    const auto first = bot_params_named("Ace");
    set_tank_brain(world, id, first);
    // The tick count serves as a marker: 7 survives as long as the brain is kept, and a fresh
    // brain reads 0.
    tank_ref(world, id).brain->style_ticks = 7;
    const std::uint32_t rng = world.rng;

    set_tank_brain(world, id, first);
    // Records are compared by content, so a copy counts as equal. The brain goes on pointing at
    // the first record and nothing is drawn from the generator.
    set_tank_brain(world, id, std::make_shared<BotParams>(*first));
    EXPECT_EQ(tank_ref(world, id).brain->style_ticks, 7u);
    EXPECT_EQ(tank_ref(world, id).brain->params, first);
    EXPECT_EQ(world.rng, rng);

    // A difference in a single field is enough to replace the brain, here first the name and
    // further down the aim. The marker has to be set again before the second change, as the first
    // one cleared it.
    auto renamed = std::make_shared<BotParams>(*first);
    renamed->name = "Rookie";
    set_tank_brain(world, id, renamed);
    EXPECT_EQ(tank_ref(world, id).brain->style_ticks, 0u);
    EXPECT_EQ(tank_ref(world, id).brain->params, renamed);

    auto tuned = std::make_shared<BotParams>(*renamed);
    tuned->aim = 2.0f;
    tank_ref(world, id).brain->style_ticks = 7;
    set_tank_brain(world, id, tuned);
    EXPECT_EQ(tank_ref(world, id).brain->style_ticks, 0u);

    set_tank_brain(world, id, nullptr);
    EXPECT_FALSE(tank_ref(world, id).brain);

    set_tank_brain(world, 999, first);  // no such tank: nothing happens
    EXPECT_EQ(world.tanks.size(), 1u);
}

// ---- choose_bot_target

TEST(ChooseBotTarget, WithoutFollowNothingFromHomeRangeOutward) {
    struct Case {
        bool follow;
        float from_home;
        bool expect_target;
    };
    const Case kCases[] = {
        {false, 50.0f, false},
        {false, 49.9f, true},
        {true, 500.0f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "follow " << c.follow << " at " << c.from_home);
        World world = new_world(std::nullopt);
        auto params = bot_params_named();
        params->follow = c.follow;
        params->home_range = 50.0f;
        const EntityId bot = add_bot_tank(world, {}, params);
        // Moving the tank after its brain was made leaves home at the origin, so the x coordinate
        // is the distance from home. The limit itself is shut out: at 50.0 m nothing is chosen, at
        // 49.9 m a target is.
        tank_ref(world, bot).position = {c.from_home, 0.0f, 0.0f};
        const EntityId enemy = add_plain_tank(world, {c.from_home + 10.0f, 0.0f, 0.0f});

        const auto target = choose_bot_target(world, tank_ref(world, bot));
        if (c.expect_target) {
            EXPECT_EQ(target, (BotTarget{BotTargetKind::Tank, enemy}));
        } else {
            EXPECT_FALSE(target);
        }
    }
}

// The first two tanks are both 10 m away and score alike, and a later tank needs a strictly higher
// score to win. The result thus follows the order in which tanks were added. The third, at 9 m,
// does score higher.
TEST(ChooseBotTarget, EqualScoresKeepTheEarlierTankAndAHigherScoreReplacesIt) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    const EntityId first = add_plain_tank(world, {10.0f, 0.0f, 0.0f});
    add_plain_tank(world, {-10.0f, 0.0f, 0.0f});
    EXPECT_EQ(choose_bot_target(world, tank_ref(world, bot)),
              (BotTarget{BotTargetKind::Tank, first}));

    const EntityId nearer = add_plain_tank(world, {0.0f, 9.0f, 0.0f});
    EXPECT_EQ(choose_bot_target(world, tank_ref(world, bot)),
              (BotTarget{BotTargetKind::Tank, nearer}));
}

TEST(ChooseBotTarget, OnlyTheCurrentTargetHoldsBeyondTargetRange) {
    World world = new_world(std::nullopt);
    auto params = bot_params_named();
    // Between 20 and 100 m a target can be kept but not newly taken. At 50 m the tank is ignored
    // until the brain already holds it as its target; at 101 m even that no longer helps.
    params->target_range = 20.0f;
    params->disengage_range = 100.0f;
    const EntityId bot = add_bot_tank(world, {}, params);
    const EntityId far = add_plain_tank(world, {50.0f, 0.0f, 0.0f});
    Tank& tank = tank_ref(world, bot);

    EXPECT_FALSE(choose_bot_target(world, tank));
    tank.brain->target = BotTarget{BotTargetKind::Tank, far};
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, far}));
    tank_ref(world, far).position = {101.0f, 0.0f, 0.0f};
    EXPECT_FALSE(choose_bot_target(world, tank));
}

TEST(ChooseBotTarget, CurrentTargetAndLastAttackerWeighMore) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    const EntityId near = add_plain_tank(world, {0.0f, 10.0f, 0.0f});
    const EntityId other = add_plain_tank(world, {0.0f, -300.0f, 0.0f});
    Tank& tank = tank_ref(world, bot);
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, near}));

    // Scores sqrt(400² − d²): 399.9 for the near tank, 264.6 at 300 m, which
    // oc_weight doubles.
    tank.brain->target = BotTarget{BotTargetKind::Tank, other};
    // Doubled, 264.6 becomes 529.2 and beats 399.9, so the bot holds on to the farther tank.
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, other}));

    // 124.9 at 380 m, doubled, is not enough; the revenge factor 2 is.
    tank_ref(world, other).position = {0.0f, -380.0f, 0.0f};
    tank.last_attacker = other;
    // Being the last attacker adds nothing while revenge_count is 0, so the score stays at 249.8,
    // below 399.9. A count of 1 brings in the factor 2 and lifts it to 499.6.
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, near}));
    tank.brain->revenge_count = 1.0f;
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, other}));
}

// Outside team play team 0 means no team, so its tanks hunt one another; under team play it is a
// team like the others. Wrecks and removed tanks are passed over although they can still be found
// in the world by their id.
TEST(ChooseBotTarget, SkipsTeammatesWrecksAndRemovedTanks) {
    struct Case {
        const char* name;
        std::int32_t own_team;
        std::int32_t other_team;
        bool team_play;
        bool destroyed;
        bool removed;
        bool expect_target;
    };
    const Case kCases[] = {
        {"free for all", 0, 0, false, false, false, true},
        {"team play among team 0", 0, 0, true, false, false, false},
        {"same team", 2, 2, false, false, false, false},
        {"other team", 2, 1, false, false, false, true},
        {"wreck", 0, 0, false, true, false, false},
        {"removed", 0, 0, false, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        world.team_play = c.team_play;
        const EntityId bot = add_bot_tank(world, {}, nullptr, c.own_team);
        const EntityId other = add_plain_tank(world, {0.0f, 20.0f, 0.0f}, c.other_team);
        tank_ref(world, other).destroyed = c.destroyed;
        tank_ref(world, other).removed = c.removed;
        EXPECT_EQ(choose_bot_target(world, tank_ref(world, bot)).has_value(), c.expect_target);
    }
}

TEST(ChooseBotTarget, BallGameTargetsTheBallItsGoalOrTheCarriersEnemies) {
    World world = new_world(std::nullopt);
    world.team_play = true;
    const EntityId bot = add_bot_tank(world, {}, nullptr, 1);
    const EntityId mate = add_plain_tank(world, {100.0f, 0.0f, 0.0f}, 1);
    // Near the bot, and near the carrier: the escort goes for the carrier's
    // threat although the other one comes first.
    const EntityId near_bot = add_plain_tank(world, {10.0f, 0.0f, 0.0f}, 2);
    const EntityId near_mate = add_plain_tank(world, {90.0f, 0.0f, 0.0f}, 2);
    const EntityId ball = add_flag(world, ball_params(false), {0.0f, 50.0f, 0.0f});
    const Tank& tank = tank_ref(world, bot);
    FlagState& flag = *find_flag(world, ball);

    // A loose ball comes before the enemy tank, although that one is only 10 m away and the ball
    // 50.
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Flag, ball}));

    flag.carried = true;
    flag.carrier = bot;
    // A carrier with no goal to take the ball to has no target. Once the flag names an owner, that
    // id is passed on as it is: no map object 77 exists in this world, so the choice cannot have
    // looked it up.
    EXPECT_FALSE(choose_bot_target(world, tank));
    flag.owner = 77;
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::MapObject, 77}));

    flag.carrier = near_bot;
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, near_bot}));

    flag.carrier = mate;
    // Measured from the carrier, near_mate is 10 m away and near_bot 90, so the escort leaves the
    // tank next to itself alone.
    EXPECT_EQ(choose_bot_target(world, tank), (BotTarget{BotTargetKind::Tank, near_mate}));

    flag.carrier = 999;  // a carrier that is gone
    EXPECT_FALSE(choose_bot_target(world, tank));
}

TEST(ChooseBotTarget, PracticeBallLeavesOrdinaryHunting) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    const EntityId enemy = add_plain_tank(world, {0.0f, 20.0f, 0.0f});
    // The practice ball is nearer than the enemy, 5 m against 20, and is passed over all the same.
    add_flag(world, ball_params(true), {0.0f, 5.0f, 0.0f});
    EXPECT_EQ(choose_bot_target(world, tank_ref(world, bot)),
              (BotTarget{BotTargetKind::Tank, enemy}));
}

// ---- bot_target_info and pick_bot_waypoint

TEST(BotTargetInfo, DescribesTanksMapObjectsAndFlags) {
    World world = new_world(std::nullopt);
    const EntityId tank = add_plain_tank(world, {1.0f, 2.0f, 3.0f}, 4);
    tank_ref(world, tank).velocity = {0.0f, 5.0f, 0.0f};
    const EntityId object =
        add_power_up(world, "Health", std::make_shared<PowerUpParams>(),
                     test::translation({5.0f, 6.0f, 7.0f}), default_map_object_shape());
    const EntityId flag = add_flag(world, ball_params(false), {8.0f, 9.0f, 10.0f});

    const auto t = bot_target_info(world, BotTargetKind::Tank, tank);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->position, (Vec3{1.0f, 2.0f, 3.0f}));
    // The box centre sits 1.3 m above the tank's position, half the height of a 2.6 m cube, and
    // the radius is half that cube's diagonal: 0.5 × 1.732 × 2.6, about 2.25 m.
    EXPECT_EQ(t->box_centre, (Vec3{1.0f, 2.0f, 4.3f}));
    EXPECT_EQ(t->velocity, (Vec3{0.0f, 5.0f, 0.0f}));
    EXPECT_NEAR(t->radius, 0.5f * std::sqrt(3.0f) * 2.6f, 1e-5f);
    EXPECT_EQ(t->team, 4);
    // State is 0 for a live tank and 1 for a wreck, while the map object and the flag below report
    // 2. A wreck is still described; a removed tank, at the end of the test, is not.
    EXPECT_EQ(t->state, 0);
    tank_ref(world, tank).destroyed = true;
    EXPECT_EQ(bot_target_info(world, BotTargetKind::Tank, tank)->state, 1);

    const auto o = bot_target_info(world, BotTargetKind::MapObject, object);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->position, (Vec3{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(o->box_centre, (Vec3{5.0f, 6.0f, 8.0f}));
    EXPECT_EQ(o->state, 2);

    const auto f = bot_target_info(world, BotTargetKind::Flag, flag);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->box_centre, (Vec3{8.0f, 9.0f, 10.0f}));
    EXPECT_EQ(f->rotation, kIdentityRotation);
    EXPECT_EQ(f->state, 2);

    // The id is looked up among things of the kind asked for, so a tank's id finds no map object.
    // A kind value that names none of the kinds gives an empty result as well.
    EXPECT_FALSE(bot_target_info(world, BotTargetKind::MapObject, tank));
    EXPECT_FALSE(bot_target_info(world, static_cast<BotTargetKind>(3), tank));
    tank_ref(world, tank).removed = true;
    EXPECT_FALSE(bot_target_info(world, BotTargetKind::Tank, tank));
}

TEST(PickBotWaypoint, DrawsAmongSpawnPointsWithinHomeRangeElseHome) {
    World world = new_world(std::nullopt);
    auto params = bot_params_named();
    params->home_range = 100.0f;
    const EntityId bot = add_bot_tank(world, {1.0f, 1.0f, 0.0f}, params);
    const Tank& tank = tank_ref(world, bot);
    // With no spawn points there is nothing to choose from, and home is returned.
    EXPECT_EQ(pick_bot_waypoint(world, tank), tank.brain->home);

    // Home is at (1, 1) and the range 100 m, so the points at 150 and 200 m drop out and entries
    // 1, 3 and 4 remain. One draw from 0 to 2 picks among those three, not among all five, and the
    // generator must advance by just that draw.
    world.spawn_points = {{0.0f, 150.0f, 0.0f},
                          {0.0f, 50.0f, 0.0f},
                          {0.0f, 200.0f, 0.0f},
                          {60.0f, 0.0f, 0.0f},
                          {-20.0f, 0.0f, 0.0f}};
    for (int round = 0; round < 20; ++round) {
        std::uint32_t rng = world.rng;
        const std::int32_t i = random_int(rng, 0, 2);
        const Vec3 expected = std::vector<Vec3>{world.spawn_points[1], world.spawn_points[3],
                                                world.spawn_points[4]}[static_cast<std::size_t>(i)];
        EXPECT_EQ(pick_bot_waypoint(world, tank), expected);
        EXPECT_EQ(world.rng, rng);
    }
}

// ---- bot_control: driving

TEST(BotControl, TurnAndThrottleFollowTheWaypoint) {
    // The bot faces +y and a positive turn is to the right. A point straight behind is reached by
    // turning right, one slightly to the left at x = -0.1 by turning left. The throttle depends on
    // distance: none at 3 m ahead, full at 6 m. With the point 2 m behind the bot drives while it
    // turns, and at 0.5 m it just turns.
    struct Case {
        Vec3 offset;
        float turn;
        float throttle;
    };
    const Case kCases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},     {{0.0f, 0.2f, 0.0f}, 0.0f, 0.0f},
        {{0.0f, 3.0f, 0.0f}, 0.0f, 0.0f},     {{0.0f, 6.0f, 0.0f}, 0.0f, 1.0f},
        {{0.0f, -2.0f, 0.0f}, 1.0f, 1.0f},    {{-0.1f, -2.0f, 0.0f}, -1.0f, 1.0f},
        {{0.0f, -0.5f, 0.0f}, 1.0f, 0.0f},    {{10.0f, 10.0f, 0.0f}, 1.0f, 1.0f},
        {{-10.0f, 10.0f, 0.0f}, -1.0f, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
        World world = new_world(std::nullopt);
        const EntityId bot = add_bot_tank(world, {});
        Tank& tank = roam_towards(world, bot, c.offset);
        const TankInput frame = bot_control(world, tank);
        EXPECT_EQ(frame.turn, c.turn);
        EXPECT_EQ(frame.throttle, c.throttle);
        EXPECT_EQ(frame.buttons, 0);
    }
}

TEST(BotControl, BumpBacksUpFor29StepsTowardAPointBehind) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    Tank& tank = roam_towards(world, bot, {0.0f, 40.0f, 0.0f});
    tank.brain->bumped = true;

    int reversing = 0;
    // The loop runs well past the 29 steps, so backing up for too long would be counted too.
    for (int step = 0; step < 40; ++step) {
        if (bot_control(world, tank).throttle == -1.0f) {
            ++reversing;
        }
        if (step == 0) {
            EXPECT_EQ(tank.brain->reverse_ticks, 29u);
            // The waypoint 40 m ahead gives way to one 50 m straight behind. The step that handles
            // the bump also clears the flag, so one bump starts one stretch of reversing.
            EXPECT_EQ(tank.brain->waypoint, (Vec3{0.0f, -50.0f, 0.0f}));
            EXPECT_FALSE(tank.brain->bumped);
            EXPECT_FLOAT_EQ(tank.brain->bump_count, 0.9885f);
        }
    }
    EXPECT_EQ(reversing, 29);
}

// A bot in the Back style is not sent into a second kind of reversing. The bump is still added to
// bump_count, so it is not lost for whatever reads that count.
TEST(BotControl, BumpWhileBackingAwayStartsNoReversing) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    Tank& tank = tank_ref(world, bot);
    tank.brain->mode = BotMode::Hunt;
    tank.brain->style = BotStyle::Back;
    tank.brain->bumped = true;
    bot_control(world, tank);
    EXPECT_EQ(tank.brain->reverse_ticks, 0u);
    EXPECT_GT(tank.brain->bump_count, 0.9f);
}

TEST(BotControl, SteersAroundTanksAndPropsAndTowardPowerUps) {
    struct Case {
        const char* name;
        float turn;
    };
    const Case kCases[] = {
        {"open ground", 0.0f},
        {"tank ahead on the left", 1.0f},
        {"tank ahead on the right", -1.0f},
        {"prop ahead on the left", 1.0f},
        {"power-up on the right", 1.0f},
        {"power-up bots ignore", 0.0f},
        {"power-up switched off", 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        World world = new_world(std::nullopt);
        const EntityId bot = add_bot_tank(world, {});
        if (name == "tank ahead on the left") {
            add_plain_tank(world, {-2.0f, 6.0f, 0.0f});
        } else if (name == "tank ahead on the right") {
            add_plain_tank(world, {2.0f, 6.0f, 0.0f});
        } else if (name == "prop ahead on the left") {
            add_static_collider(world, test::box_mesh({-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 3.0f}),
                                test::translation({-2.0f, 5.0f, 0.0f}));
        } else if (name.rfind("power-up", 0) == 0) {
            // Searching backward from position 0 matches at the start of the name alone, so this
            // branch serves the three power-up cases. The full name then decides whether bots may
            // pick it up and whether it is switched on.
            auto params = std::make_shared<PowerUpParams>();
            params->ai_pickup = name != "power-up bots ignore";
            const EntityId id =
                add_power_up(world, "Ammo", params, test::translation({5.0f, 3.0f, 0.0f}),
                             default_map_object_shape());
            find_map_object(world, id)->on = name != "power-up switched off";
        }
        // The waypoint lies straight ahead, so the bot has no turn of its own to make. A turn can
        // only come from what stands beside the path: away from tanks and props, toward a power-up
        // that is on and open to bots.
        Tank& tank = roam_towards(world, bot, {0.0f, 20.0f, 0.0f});
        EXPECT_EQ(bot_control(world, tank).turn, c.turn);
    }
}

// ---- bot_control: modes and targets

TEST(BotControl, RescanStartsAHuntWithAStylePickedAtOnce) {
    World world = new_world(std::nullopt);
    world.clock_ms = 32;
    const EntityId bot = add_bot_tank(world, {});
    const EntityId enemy = add_plain_tank(world, {0.0f, 50.0f, 0.0f});
    Tank& tank = tank_ref(world, bot);

    // Nothing in a fresh brain holds the first rescan back, so a single call finds the enemy,
    // enters the hunt and picks a style. Which style it is depends on a draw, so the test just
    // asks for one to be set.
    bot_control(world, tank);

    const Brain& brain = *tank.brain;
    EXPECT_EQ(brain.mode, BotMode::Hunt);
    EXPECT_EQ(brain.target, (BotTarget{BotTargetKind::Tank, enemy}));
    EXPECT_NE(brain.style, BotStyle::Unset);
    // The step that picks a style already counts as its first. The times below are counted from
    // the clock, so the next rescan is due at 32 + 1500 = 1532 ms.
    EXPECT_EQ(brain.style_ticks, 1u);
    EXPECT_EQ(brain.style_pick_at_ms, 32 + 1000);
    EXPECT_EQ(brain.rescan_at_ms, 32 + 1500);
    EXPECT_EQ(brain.mode_until_ms, 32 + 10000);
    // Not lined up (the gun starts 30° up), so no sight test used the reset.
    EXPECT_EQ(brain.los_countdown, 0u);
}

TEST(BotControl, LostTargetIsReplacedAtOnce) {
    struct Case {
        const char* name;
        Vec3 at;
        bool destroyed;
        bool lost;
    };
    const Case kCases[] = {
        {"live", {0.0f, 20.0f, 0.0f}, false, false},
        {"destroyed", {0.0f, 20.0f, 0.0f}, true, true},
        {"at the floor", {0.0f, 20.0f, -100.0f}, false, true},
        {"on the widened area's edge", {105.0f, 20.0f, 0.0f}, false, true},
        {"just inside it", {104.9f, 20.0f, 0.0f}, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        // The area runs from -100 to 100 on both axes and is widened by 5 m for this check. The
        // edge counts as outside: x = 105 is lost and 104.9 is not.
        world.mission_area = AreaRect{-100.0f, -100.0f, 200.0f, 200.0f};
        // The choice that replaces a lost target still favours the lost one
        // as the current target; without that bonus the nearer tank wins.
        auto params = bot_params_named();
        params->oc_weight = 1.0f;
        const EntityId bot = add_bot_tank(world, {}, params);
        const EntityId first = add_plain_tank(world, c.at);
        const EntityId second = add_plain_tank(world, {0.0f, 30.0f, 0.0f});
        tank_ref(world, first).destroyed = c.destroyed;
        // hunt() puts the rescan far off, so a change of target here can only come from the old
        // one being lost.
        Tank& tank = hunt(world, bot, first);
        tank.brain->still_ticks = 5;

        bot_control(world, tank);

        EXPECT_EQ(tank.brain->target, (BotTarget{BotTargetKind::Tank, c.lost ? second : first}));
        // A still target counts on from 0 after a change.
        EXPECT_EQ(tank.brain->still_ticks, c.lost ? 1u : 6u);
    }
}

TEST(BotControl, HuntWithoutTargetRoams) {
    World world = new_world(std::nullopt);
    const EntityId bot = add_bot_tank(world, {});
    Tank& tank = hunt(world, bot, 999);
    // The id 999 was a filler and is dropped here. With no target and no enemy in the world to
    // replace it, the hunt has to end.
    tank.brain->target.reset();
    bot_control(world, tank);
    EXPECT_EQ(tank.brain->mode, BotMode::Roam);
}

TEST(BotControl, BadlyDamagedHunterWithItsDefaultWeaponFlees) {
    struct Case {
        const char* name;
        const char* weapon;
        float damage;
        std::int64_t hunt_until;
        bool ball;
        bool flees;
    };
    // Fleeing takes several conditions at once: damage above 5, where 5.0 itself is not enough; a
    // hunt whose set time has passed, which 0 has on a clock of 64 and 100 has not; the tank's
    // default weapon; and no ball game. The first row also shows that weapon names match whatever
    // their case.
    const Case kCases[] = {
        {"badly damaged", "SHELL", 6.0f, 0, false, true},
        {"at the threshold", "Shell", 5.0f, 0, false, false},
        {"power-up weapon", "Rocket", 6.0f, 0, false, false},
        {"hunt too young", "Shell", 6.0f, 100, false, false},
        {"ball game", "Shell", 6.0f, 0, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        world.clock_ms = 64;
        world.spawn_points = {{0.0f, 100.0f, 0.0f}};
        if (c.ball) {
            add_flag(world, ball_params(false), {0.0f, 500.0f, 0.0f});
        }
        // The check compares the current weapon with the default projectile in the tank's
        // parameters, so the tank is built here from a record with that field filled in.
        auto params = test::tank_params_named();
        params->default_projectile = test::projectile_named("Shell");
        const EntityId bot = add_tank(world, params, {}, kIdentityRotation);
        set_tank_brain(world, bot, bot_params_named());
        const EntityId enemy = add_plain_tank(world, {0.0f, 30.0f, 0.0f});
        Tank& tank = hunt(world, bot, enemy);
        tank.brain->mode_until_ms = c.hunt_until;
        tank.weapon = test::projectile_named(c.weapon);
        tank.damage = c.damage;

        bot_control(world, tank);

        EXPECT_EQ(tank.brain->mode, c.flees ? BotMode::Flee : BotMode::Hunt);
        if (c.flees) {
            // Fleeing drops the target and heads for a picked waypoint. The world has one spawn
            // point, so the draw can give no other result.
            EXPECT_FALSE(tank.brain->target);
            EXPECT_EQ(tank.brain->waypoint, (Vec3{0.0f, 100.0f, 0.0f}));
            EXPECT_EQ(tank.brain->mode_until_ms, 64 + 8000);
        }
    }
}

TEST(BotControl, FleeEndsOnRepairNewWeaponOrAWaypointReachedLate) {
    struct Case {
        const char* name;
        float damage;
        const char* weapon;
        Vec3 waypoint;
        std::int64_t flee_until;
        BotMode mode;
    };
    // Time alone does not end a flight: in the first row it is long past, but the waypoint is 50 m
    // off. Arriving ends it once the set time has come, so 64 on a clock of 64 is late enough and
    // 65 is not. Damage of 2.4 counts as repaired and 3.0 does not. Repair or another weapon ends
    // the flight before its time.
    const Case kCases[] = {
        {"still damaged", 3.0f, "Shell", {0.0f, 50.0f, 0.0f}, 0, BotMode::Flee},
        {"repaired", 2.4f, "Shell", {0.0f, 50.0f, 0.0f}, 1000, BotMode::Repath},
        {"power-up weapon", 3.0f, "Rocket", {0.0f, 50.0f, 0.0f}, 1000, BotMode::Repath},
        {"waypoint reached late", 3.0f, "Shell", {0.0f, 5.0f, 0.0f}, 64, BotMode::Repath},
        {"waypoint reached early", 3.0f, "Shell", {0.0f, 5.0f, 0.0f}, 65, BotMode::Flee},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        world.clock_ms = 64;
        world.spawn_points = {{0.0f, 200.0f, 0.0f}};
        auto params = test::tank_params_named();
        params->default_projectile = test::projectile_named("Shell");
        const EntityId bot = add_tank(world, params, {}, kIdentityRotation);
        set_tank_brain(world, bot, bot_params_named());
        Tank& tank = tank_ref(world, bot);
        tank.brain->mode = BotMode::Flee;
        tank.brain->mode_until_ms = c.flee_until;
        tank.brain->waypoint = c.waypoint;
        tank.weapon = test::projectile_named(c.weapon);
        tank.damage = c.damage;

        bot_control(world, tank);

        EXPECT_EQ(tank.brain->mode, c.mode);
        // Arriving too early keeps the bot fleeing, now toward a newly picked waypoint, for which
        // the far spawn point is the sole candidate.
        if (std::string(c.name) == "waypoint reached early") {
            EXPECT_EQ(tank.brain->waypoint, (Vec3{0.0f, 200.0f, 0.0f}));
        }
    }
}

// ---- bot_control: approach styles

TEST(BotControl, StylePickFollowsTheWeights) {
    struct Case {
        const char* name;
        float snipe, ram, flank, back;
        float distance;
        BotStyle style;
    };
    // No row sets more than one weight, so the outcome does not hang on the random draw. Back
    // carries weight only with the target near, and Ram is what remains when nothing else has any.
    const Case kCases[] = {
        {"every weight 0", 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, BotStyle::Ram},
        {"snipe only", 1.0f, 0.0f, 0.0f, 0.0f, 20.0f, BotStyle::Snipe},
        {"back only, within 30 m", 0.0f, 0.0f, 0.0f, 1.0f, 20.0f, BotStyle::Back},
        {"back only, beyond 30 m", 0.0f, 0.0f, 0.0f, 1.0f, 40.0f, BotStyle::Ram},
        {"ram only", 0.0f, 1.0f, 0.0f, 0.0f, 20.0f, BotStyle::Ram},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        auto params = bot_params_named();
        params->snipe_weight = c.snipe;
        params->ram_weight = c.ram;
        params->flank_weight = c.flank;
        params->back_weight = c.back;
        const EntityId bot = add_bot_tank(world, {}, params);
        const EntityId enemy = add_plain_tank(world, {0.0f, c.distance, 0.0f});
        Tank& tank = hunt(world, bot, enemy);

        bot_control(world, tank);
        EXPECT_EQ(tank.brain->style, c.style);
        EXPECT_EQ(tank.brain->style_pick_at_ms, 1000);
    }
}

TEST(BotControl, FlankStylesDependOnWhichSideOfTheTargetTheBotIs) {
    // The target faces the bot (it looks along -y); the bot stands on the
    // target's left, so only the left flank weighs anything.
    World world = new_world(std::nullopt);
    auto params = bot_params_named();
    params->snipe_weight = 0.0f;
    params->ram_weight = 0.0f;
    params->back_weight = 0.0f;
    const EntityId bot = add_bot_tank(world, {5.0f, 0.0f, 0.0f}, params);
    const EntityId enemy = add_plain_tank(world, {0.0f, 40.0f, 0.0f});
    // The rows are right, forward and up. Seen from the target the bot is at (5, -40), which along
    // the right axis (-1, 0, 0) is -5 and so on the left. The same axes put the flank point at (0
    // + 10, 40 + 10) = (10, 50).
    tank_ref(world, enemy).rotation = {Vec3{-1.0f, 0.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f},
                                       Vec3{0.0f, 0.0f, 1.0f}};
    Tank& tank = hunt(world, bot, enemy);
    bot_control(world, tank);
    EXPECT_EQ(tank.brain->style, BotStyle::FlankLeft);
    // Well ahead of the target the waypoint is the flank point itself:
    // T − 10 × right − 10 × forward with the target's axes.
    EXPECT_EQ(tank.brain->waypoint, (Vec3{10.0f, 50.0f, 0.0f}));
}

TEST(BotControl, KeptSnipeIsDroppedWithProbability035WhileTheTargetCharges) {
    struct Case {
        float approach_speed;
        bool can_drop;
    };
    const Case kCases[] = {{6.0f, true}, {4.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.approach_speed);
        World world = new_world(std::nullopt);
        const EntityId bot = add_bot_tank(world, {});
        const EntityId enemy = add_plain_tank(world, {0.0f, 50.0f, 0.0f});
        tank_ref(world, enemy).velocity = {0.0f, -c.approach_speed, 0.0f};
        Tank& tank = hunt(world, bot, enemy);
        const int kRounds = 400;
        int dropped = 0;
        // Each round puts the brain back to a kept snipe with a clear shot and no pick due, so the
        // same decision is tested again with fresh draws.
        for (int round = 0; round < kRounds; ++round) {
            tank.brain->style = BotStyle::Snipe;
            tank.brain->style_pick_at_ms = 1'000'000'000;
            tank.brain->clear_shot = true;
            std::uint32_t rng = world.rng;
            // Reads the coming draw from a copy before bot_control uses it. Where no drop is
            // possible the && skips the read, which changes nothing because the copy is not used
            // again.
            const bool expect_drop = c.can_drop && random_unit(rng) < 0.35f;

            bot_control(world, tank);

            // A drop shows in the new pick time, 1000 ms from a clock that stands still here. The
            // style would be a poor sign, as the new pick could land on Snipe again.
            const bool was_dropped = tank.brain->style_pick_at_ms == world.clock_ms + 1000;
            EXPECT_EQ(was_dropped, expect_drop) << "round " << round;
            dropped += was_dropped ? 1 : 0;
        }
        if (c.can_drop) {
            // At a chance of 0.35 about 140 of the 400 rounds should drop, and the bounds are 100
            // and 180. They would catch badly spread draws, which the check in each round cannot
            // see because it reads the same generator.
            EXPECT_GT(dropped, kRounds * 25 / 100);
            EXPECT_LT(dropped, kRounds * 45 / 100);
        } else {
            EXPECT_EQ(dropped, 0);
        }
    }
}

TEST(BotControl, StyleTicksCountStepsInTheSameStyle) {
    World world = new_world(std::nullopt);
    auto params = bot_params_named();
    params->ram_weight = 0.0f;
    params->flank_weight = 0.0f;
    params->back_weight = 0.0f;
    const EntityId bot = add_bot_tank(world, {}, params);
    const EntityId enemy = add_plain_tank(world, {0.0f, 50.0f, 0.0f});
    Tank& tank = hunt(world, bot, enemy);
    // Only sniping is left with a weight, so a pick cannot change the style and the count runs on
    // from 1 to 5.
    for (int step = 0; step < 5; ++step) {
        bot_control(world, tank);
        world.clock_ms += kStepMs;
    }
    EXPECT_EQ(tank.brain->style, BotStyle::Snipe);
    EXPECT_EQ(tank.brain->style_ticks, 5u);
    // Sniping stays put, turned toward the target.
    EXPECT_EQ(tank.brain->waypoint, (Vec3{0.0f, 1.0f, 0.0f}));
}

// ---- bot_control: the whole loop

// Two bots 80 m apart on flat ground, facing each other, with a shell that
// takes four hits to destroy a tank.
World duel_world() {
    // Unlike the worlds above this one has ground, since its tanks are really moved by step_world.
    World world = new_world(test::flat_heightfield());
    auto shell = test::projectile_named("Shell");
    shell->rounds = 1000;
    shell->velocity = 60.0f;
    shell->damage = 3.0f;
    shell->volley_size = 1;
    auto params = test::tank_params_named();
    params->default_projectile = shell;
    world.spawn_points = {{-40.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}};
    // The rows are right, forward and up, so the tank at x = -40 looks along +x and the one at x =
    // 40 looks back at it.
    const RotationMatrix facing_x{Vec3{0.0f, -1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f},
                                  Vec3{0.0f, 0.0f, 1.0f}};
    const RotationMatrix facing_minus_x{Vec3{0.0f, 1.0f, 0.0f}, Vec3{-1.0f, 0.0f, 0.0f},
                                        Vec3{0.0f, 0.0f, 1.0f}};
    const EntityId a = add_tank(world, params, {-40.0f, 0.0f, 0.0f}, facing_x);
    const EntityId b = add_tank(world, params, {40.0f, 0.0f, 0.0f}, facing_minus_x);
    for (const EntityId id : {a, b}) {
        set_tank_weapon(world, id, shell);
        set_tank_brain(world, id, bot_params_named());
    }
    return world;
}

TEST(BotControl, TwoBotsOnFlatGroundFightUntilOneIsDestroyed) {
    World world = duel_world();
    bool destroyed = false;
    // Ends at the first wreck; the limit of 1500 steps turns a duel that nobody wins into a
    // failure instead of an endless loop.
    for (int step = 0; step < 1500 && !destroyed; ++step) {
        step_world(world);
        for (const Tank& tank : world.tanks) {
            // Keeping the earlier value in the || stops a live tank later in the list from
            // overwriting the sign of a wreck.
            destroyed = destroyed || tank.destroyed;
        }
    }
    EXPECT_TRUE(destroyed);
    // The shots of both tanks are added because either of them may win.
    std::int32_t shots = 0;
    for (const Tank& tank : world.tanks) {
        shots += tank.shots_fired;
    }
    EXPECT_GT(shots, 2);
}

TEST(BotControl, DuelIsTheSameOnEveryRun) {
    World first = duel_world();
    World second = duel_world();
    // The two worlds are built separately and stepped in turn, so state shared between them, such
    // as a static variable, would make them drift apart.
    for (int step = 0; step < 400; ++step) {
        step_world(first);
        step_world(second);
    }
    // The generator state is the broadest check: one draw more or less at some point in the 400
    // steps would show in it. The values below are compared exactly, as equal runs must agree to
    // the last bit.
    EXPECT_EQ(first.rng, second.rng);
    // The loop uses one index for both lists, so their sizes have to match before it starts.
    ASSERT_EQ(first.tanks.size(), second.tanks.size());
    for (std::size_t i = 0; i < first.tanks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first.tanks[i].position, second.tanks[i].position);
        EXPECT_EQ(first.tanks[i].turret_yaw, second.tanks[i].turret_yaw);
        EXPECT_EQ(first.tanks[i].shots_fired, second.tanks[i].shots_fired);
        EXPECT_EQ(first.tanks[i].brain->waypoint, second.tanks[i].brain->waypoint);
    }
}

}  // namespace
}  // namespace kr::game
