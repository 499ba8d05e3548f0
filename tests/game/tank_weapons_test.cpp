/*
 * Checks when a tank fires, what leaves its muzzle and how its weapon and round counts change,
 * mostly by driving tank_weapons_stage step by step in a small world. Tests set up weapons and
 * rounds on an Armed fixture, feed it input frames and then read the tank's counters, the
 * projectiles and the events. run pairs each event with the clock of its step and clocks_of
 * narrows that log to one event type, so timing is checked as a list of milliseconds. Those clocks
 * are multiples of 32 because a shot can only go out in a step.
 */
#include "game/tank_weapons.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "game/aim.h"
#include "game/muzzle.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

constexpr TankInput kTriggerDown{.buttons = kFireButton};
constexpr TankInput kTriggerUp{};

std::shared_ptr<ProjectileParams> weapon_of(const char* name, std::int32_t rounds,
                                            std::int32_t reload_ms, std::int32_t volley_size,
                                            std::int32_t volley_delay_ms) {
    auto weapon = test::projectile_named(name);
    weapon->rounds = rounds;
    weapon->reload_ms = reload_ms;
    weapon->volley_size = volley_size;
    weapon->volley_delay_ms = volley_delay_ms;
    return weapon;
}

// params stays shared with the tank, so a test that changes it after construction, for example by
// setting default_projectile, changes what the stage reads.
struct Armed {
    World world = new_world(std::nullopt);
    std::shared_ptr<TankParams> params = test::tank_params_named();
    EntityId id = 0;

    Armed() { id = add_tank(world, params, {0.0f, 0.0f, 5.0f}, kIdentityRotation); }
    // Looked up by index on each call, so the fixture holds no reference while a test adds more
    // tanks.
    Tank& tank() { return world.tanks[0]; }

    // One stage per 32 ms step.
    void step(const TankInput& frame) {
        // The stage sees the clock before it advances: in a new world the first step runs at 0 and
        // step n, counted from 0, at n × 32.
        tank_weapons_stage(world, tank(), frame);
        world.clock_ms += kStepMs;
    }
};

// Keeps the order of the log and skips other event types. A type that never occurs gives an empty
// list, which tests use to show that nothing was fired.
template <typename Event>
std::vector<std::int64_t> clocks_of(const std::vector<std::pair<std::int64_t, WorldEvent>>& log) {
    std::vector<std::int64_t> out;
    for (const auto& [clock, event] : log) {
        if (std::holds_alternative<Event>(event)) {
            out.push_back(clock);
        }
    }
    return out;
}

// Runs the frames one step each and notes every event with its clock.
std::vector<std::pair<std::int64_t, WorldEvent>> run(Armed& armed,
                                                     const std::vector<TankInput>& frames) {
    std::vector<std::pair<std::int64_t, WorldEvent>> log;
    for (const TankInput& frame : frames) {
        // Read before the step, which moves the clock on; read afterwards, each event would be
        // dated 32 ms late.
        const std::int64_t clock = armed.world.clock_ms;
        // Without this, events of earlier steps would be logged again with a later clock.
        armed.world.events.clear();
        armed.step(frame);
        for (auto& event : armed.world.events) {
            log.emplace_back(clock, std::move(event));
        }
    }
    return log;
}

TEST(TankWeapons, HeldTriggerFiresOneVolleyAtTheReloadPace) {
    Armed armed;
    // The first shot waits out the reload too: step 5, at 160, is the first one past 150. The next
    // is due after 160 + 150 = 310 and goes at 320.
    tank_set_weapon(armed.tank(), weapon_of("Burst", 20, 150, 5, 0), 0);
    const auto log = run(armed, std::vector<TankInput>(60, kTriggerDown));
    // Each shot comes in the first step more than 150 ms after the last:
    // every fifth step. Holding on after the fifth fires nothing.
    EXPECT_EQ(clocks_of<Fired>(log), (std::vector<std::int64_t>{160, 320, 480, 640, 800}));
    EXPECT_EQ(armed.world.projectiles.size(), 5u);
    EXPECT_EQ(armed.tank().rounds, 15);
    EXPECT_EQ(armed.tank().shots_fired, 5);
    EXPECT_EQ(armed.tank().volley_left, 0);

    // Released and pressed again, the next volley starts at once.
    const auto again = run(armed, {kTriggerUp, kTriggerDown, kTriggerDown});
    // The 60 frames end at 1888, so the release runs at 1920 and the press at 1952. The third
    // frame, at 1984, is still within the reload, which leaves four of the five shots.
    EXPECT_EQ(clocks_of<Fired>(again), (std::vector<std::int64_t>{1952}));
    EXPECT_EQ(armed.tank().volley_left, 4);
}

TEST(TankWeapons, NextVolleyWaitsForTheVolleyDelay) {
    Armed armed;
    tank_set_weapon(armed.tank(), weapon_of("Pair", 20, 40, 2, 500), 0);
    std::vector<TankInput> frames;
    for (int i = 0; i < 40; ++i) {
        // Down on even steps and up on odd ones, so each press is a new pull and shots can only
        // fall on multiples of 64 ms. After the shot at 576 the volley delay runs to 1076, and the
        // next pull is at 1088. The frames end at 1248, before a third volley is due.
        frames.push_back(i % 2 == 0 ? kTriggerDown : kTriggerUp);
    }
    const auto log = run(armed, frames);
    // The first volley waits 500 ms after taking the weapon. Within a volley
    // only the reload counts, so each tap fires its next shot; a new volley
    // needs the volley delay since the last shot.
    EXPECT_EQ(clocks_of<Fired>(log), (std::vector<std::int64_t>{512, 576, 1088, 1152}));
}

TEST(TankWeapons, ShotLeavesTheMuzzleWithTheTanksScaleAndVelocity) {
    Armed armed;
    armed.params->damage_scale = 2.5f;
    auto weapon = weapon_of("Shotgun", 3, 0, 1, 0);
    weapon->pellet_count = 3;
    weapon->spread_angle = 20.0f;
    weapon->velocity = 40.0f;
    weapon->inherit_velocity = 0.5f;
    tank_set_weapon(armed.tank(), weapon, 0);
    Tank& tank = armed.tank();
    tank.velocity = {2.0f, 4.0f, 0.0f};
    tank.turret_yaw = 0.3f;
    tank.gun_pitch = -0.2f;
    // Well past a reload and a volley delay of 0 ms, so only the trigger decides.
    armed.world.clock_ms = 64;
    armed.step(kTriggerDown);

    // The step leaves the tank's pose alone, so the muzzle computed afterwards is the one the shot
    // used. The directions come from the same function the test relies on: this checks how they
    // are applied, not the spread itself.
    const Mat4 muzzle = tank_muzzle_matrix(tank);
    const auto directions = pellet_directions(*weapon, muzzle, tank.gun_pitch, 1);
    ASSERT_EQ(armed.world.projectiles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Projectile& p = armed.world.projectiles[i];
        const Vec3 from{muzzle[3][0], muzzle[3][1], muzzle[3][2]};
        EXPECT_EQ(p.position, from);
        // Half of the tank's velocity is inherited: 0.5 × (2, 4, 0) = (1, 2, 0), added to the
        // pellet's own 40 along its direction.
        EXPECT_EQ(p.velocity, directions[i] * 40.0f + Vec3(1.0f, 2.0f, 0.0f));
        EXPECT_EQ(p.shooter, std::optional<EntityId>(armed.id));
        EXPECT_EQ(p.damage_scale, 2.5f);
    }
    // Three pellets count as one shot: a single Fired event, which carries the id of the first
    // projectile.
    ASSERT_EQ(armed.world.events.size(), 1u);
    EXPECT_EQ(std::get<Fired>(armed.world.events[0]),
              (Fired{"Shotgun", armed.id, armed.world.projectiles[0].id}));
}

TEST(TankWeapons, EmptyPelletListLaunchesNothingAndReportsNothing) {
    Armed armed;
    // The weapon has a round, and trigger and reload play no part in a direct call, so the empty
    // direction list alone keeps the world unchanged.
    const auto weapon = weapon_of("Dud", 1, 0, 1, 0);
    EXPECT_EQ(launch_pellets(armed.world, armed.tank(), weapon, kIdentityMat4, 30.0f, {}),
              std::nullopt);
    EXPECT_TRUE(armed.world.projectiles.empty());
    EXPECT_TRUE(armed.world.events.empty());
}

TEST(TankWeapons, BotFiresSlowerWithTheManhattanDistanceToItsTarget) {
    struct Case {
        const char* what;
        Vec3 target;
        float fire_scale;
        float rate;
    };
    // From (0, 0, 5) the target at (100, -60, 45) is 100 + 60 + 40 = 200 away, against about 123
    // in a straight line. The rates up to 400 fit (1 + 3 × distance / 400) × fire_scale, so 200
    // gives 2.5. Past 400 the factor jumps to 10, and the last two rows sit on either side of that
    // edge.
    const Case cases[] = {
        {"at the target", {0.0f, 0.0f, 5.0f}, 1.0f, 1.0f},
        {"200 m", {100.0f, -60.0f, 45.0f}, 1.0f, 2.5f},
        {"200 m, fire_scale 2", {100.0f, -60.0f, 45.0f}, 2.0f, 5.0f},
        {"400 m", {0.0f, 400.0f, 5.0f}, 1.0f, 4.0f},
        {"beyond 400 m", {0.0f, 401.0f, 5.0f}, 1.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Armed armed;
        armed.params->fire_scale = c.fire_scale;
        const EntityId target =
            add_tank(armed.world, test::tank_params_named(), c.target, kIdentityRotation);
        armed.tank().brain = Brain{};
        armed.tank().brain->target = BotTarget{BotTargetKind::Tank, target};
        EXPECT_FLOAT_EQ(tank_fire_rate(armed.world, armed.tank()), c.rate);
    }

    // A player, and a bot whose target is gone, fire at the plain scale.
    Armed armed;
    armed.params->fire_scale = 1.5f;
    add_tank(armed.world, test::tank_params_named(), {300.0f, 0.0f, 0.0f}, kIdentityRotation);
    EXPECT_EQ(tank_fire_rate(armed.world, armed.tank()), 1.5f);
    armed.tank().brain = Brain{};
    // No tank has id 99, so there is no distance to measure.
    armed.tank().brain->target = BotTarget{BotTargetKind::Tank, 99};
    EXPECT_EQ(tank_fire_rate(armed.world, armed.tank()), 1.5f);
}

TEST(TankWeapons, PlayerWithoutRoundsDryFiresAtTheDefaultCadence) {
    Armed armed;
    // The tank is given no weapon, so the stage has to take this one from params, and its 0 rounds
    // turn a pull into a dry fire.
    armed.params->default_projectile = weapon_of("Cannon", 0, 100, 1, 300);
    std::vector<TankInput> frames;
    for (int i = 0; i < 32; ++i) {
        frames.push_back(i % 2 == 0 ? kTriggerDown : kTriggerUp);
    }
    // Pulls fall on multiples of 64: 128 is the first past the 100 ms reload, 448 the first past
    // 128 + 300 and 768 the first past 448 + 300.
    const auto log = run(armed, frames);
    // A new tank's one pending shot goes once the reload has passed; each
    // volley after it waits the volley delay.
    EXPECT_EQ(clocks_of<DryFired>(log), (std::vector<std::int64_t>{128, 448, 768}));
    EXPECT_TRUE(clocks_of<Fired>(log).empty());
    EXPECT_TRUE(armed.world.projectiles.empty());
    EXPECT_EQ(armed.tank().dry_fires, 3);
    EXPECT_EQ(armed.tank().shots_fired, 0);
    EXPECT_EQ(armed.tank().rounds, 0);
    EXPECT_EQ(armed.tank().weapon, armed.params->default_projectile);
}

// With rounds left, a missing weapon is not replaced by the default, unlike in the test above,
// where the rounds are 0.
TEST(TankWeapons, RoundsWithoutAWeaponFireNothing) {
    Armed armed;
    armed.params->default_projectile = weapon_of("Cannon", 0, 0, 1, 0);
    armed.tank().rounds = 4;
    armed.world.clock_ms = 320;
    armed.step(kTriggerDown);
    EXPECT_TRUE(armed.world.events.empty());
    EXPECT_EQ(armed.tank().rounds, 4);
    EXPECT_EQ(armed.tank().weapon, nullptr);
}

TEST(TankWeapons, EmptyWeaponGivesWayToTheKeptThenTheDefault) {
    const auto fallback = weapon_of("Cannon", 7, 100, 1, 0);
    const auto rockets = weapon_of("Rockets", 1, 0, 1, 0);
    const auto kept = weapon_of("Mines", 3, 0, 1, 0);
    struct Case {
        const char* what;
        std::int32_t kept_rounds;
        bool bot;
        SharedProjectileParams weapon;
        std::int32_t rounds;
    };
    // The default record holds 7 rounds, yet the player's row gets it with 0; only the bot's row
    // gets the 7.
    const Case cases[] = {
        {"kept weapon with rounds comes back", 3, false, kept, 3},
        {"kept weapon without rounds: the default, same step", 0, false, fallback, 0},
        {"a bot's default is refilled", 0, true, fallback, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Armed armed;
        armed.params->default_projectile = fallback;
        Tank& tank = armed.tank();
        if (c.bot) {
            tank.brain = Brain{};
        }
        // The fields are set directly to reach the state just before the last shot, so one step
        // covers both the shot and the swap.
        tank.weapon = rockets;
        tank.rounds = 1;
        tank.kept_weapon = kept;
        tank.kept_rounds = c.kept_rounds;
        tank.trigger_armed = true;
        armed.world.clock_ms = 64;
        armed.step(kTriggerDown);
        // The last rocket went out in this very step.
        EXPECT_EQ(armed.world.projectiles.size(), 1u);
        // Compared by pointer: the tank must hold the very record it was given.
        EXPECT_EQ(tank.weapon, c.weapon);
        EXPECT_EQ(tank.rounds, c.rounds);
        // The kept slot is emptied in each row, also when the kept weapon had no rounds and was
        // passed over.
        EXPECT_EQ(tank.kept_weapon, nullptr);
        EXPECT_EQ(tank.kept_rounds, 0);
    }

    // Without a default projectile the tank is left unarmed.
    Armed bare;
    // The trigger stays up and the rounds are already 0, so the weapon is dropped without a shot
    // in the same step.
    bare.tank().brain = Brain{};
    bare.tank().weapon = rockets;
    bare.step(kTriggerUp);
    EXPECT_EQ(bare.tank().weapon, nullptr);
    EXPECT_EQ(bare.tank().rounds, 0);
}

TEST(TankWeapons, PredictionPassCountsLikeTheServerButLaunchesNothing) {
    // Two full bursts, then dry fire on the default with no rounds.
    std::vector<TankInput> frames;
    for (int i = 0; i < 50; ++i) {
        // Six steps down and four up, five times over, give held stretches as well as new pulls.
        frames.push_back(i % 10 < 6 ? kTriggerDown : kTriggerUp);
    }
    // Makes new weapon records for each side, so server and client share none; that is why the
    // weapons are compared by name further down.
    const auto arm = [](Armed& armed) {
        armed.params->default_projectile = weapon_of("Cannon", 0, 32, 1, 64);
        tank_set_weapon(armed.tank(), weapon_of("Burst", 4, 32, 2, 64), 0);
    };

    Armed server;
    arm(server);
    const auto server_log = run(server, frames);
    // Without these two checks, a server run that never fired would let the comparisons below pass
    // on empty lists.
    ASSERT_FALSE(clocks_of<Fired>(server_log).empty());
    ASSERT_FALSE(clocks_of<DryFired>(server_log).empty());

    struct Case {
        const char* what;
        bool prediction_pass;
    };
    const Case cases[] = {{"replayed input", true}, {"client firing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Armed client;
        // Both rows run without authority and with client_fire on, so prediction_pass is the one
        // difference: it holds back events and projectiles while the counters still move.
        client.world.authority = false;
        client.world.client_fire = true;
        client.world.prediction_pass = c.prediction_pass;
        arm(client);
        const auto log = run(client, frames);
        const Tank& a = server.tank();
        const Tank& b = client.tank();
        EXPECT_EQ(b.rounds, a.rounds);
        EXPECT_EQ(b.volley_left, a.volley_left);
        EXPECT_EQ(b.shots_fired, a.shots_fired);
        EXPECT_EQ(b.dry_fires, a.dry_fires);
        EXPECT_EQ(b.last_shot_ms, a.last_shot_ms);
        // Ends the test here if a weapon is null, before its name is read.
        ASSERT_TRUE(a.weapon && b.weapon);
        EXPECT_EQ(b.weapon->name, a.weapon->name);
        if (c.prediction_pass) {
            EXPECT_TRUE(log.empty());
            EXPECT_TRUE(client.world.projectiles.empty());
        } else {
            EXPECT_EQ(clocks_of<Fired>(log), clocks_of<Fired>(server_log));
            EXPECT_EQ(clocks_of<DryFired>(log), clocks_of<DryFired>(server_log));
            EXPECT_EQ(client.world.projectiles.size(), server.world.projectiles.size());
        }
    }
}

}  // namespace
}  // namespace kr::game
