/*
 * Runs step_world on small hand-built worlds and checks the events it returns together with the
 * state it leaves behind. A world starts at clock 0 and each step covers 32 ms, so with run called
 * on a fresh world, step i begins at i × 32 ms. Worlds on flat ground serve the bounce and blast
 * tests. Worlds without terrain isolate flight, lifetime, tank removal and lag history. Tanks are
 * parked so that their own motion cannot disturb the shot being measured, and several tests read
 * tanks by list index, which follows the order they were added.
 */
#include "game/world_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "support/world_fixtures.h"

namespace kr::game {
namespace {

// A world on flat ground at height 0, 512 m across.
World flat_world() {
    return new_world(test::flat_heightfield());
}

// Reduces events to their type names, so that one comparison checks both their count and their
// order. The payloads are lost here; tests that need them read the event itself with std::get.
std::vector<std::string> names(const std::vector<WorldEvent>& events) {
    std::vector<std::string> out;
    for (const WorldEvent& e : events) {
        out.emplace_back(world_event_name(e));
    }
    return out;
}

// A tank that the step leaves alone (as a client's copy), so that only the
// projectile phase acts on it.
EntityId parked_tank(World& world, const Vec3& at) {
    const EntityId id = add_tank(world, test::tank_params_named(), at, kIdentityRotation);
    // add_tank appends, so back() is the tank just made. The flag has to be set before another
    // tank is added.
    world.tanks.back().replicated = true;
    return id;
}

// Keeps one inner list per step, including empty lists for steps that raised nothing. The outer
// index is therefore a step number, and the difference of two indices is a time in steps.
struct StepLog {
    std::vector<std::vector<WorldEvent>> steps;
    // The index of the first step that raised an event of that variant.
    template <typename E>
    std::optional<std::size_t> first() const {
        // Scans step by step and returns the step's index, not the event's place inside it. An
        // event type that did not occur gives nullopt, which tests use to assert its absence.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            for (const WorldEvent& e : steps[i]) {
                if (std::holds_alternative<E>(e)) {
                    return i;
                }
            }
        }
        return std::nullopt;
    }
    // Joins the names of all steps in order. Step boundaries disappear, which suits tests that
    // care about the sequence and not the timing.
    std::vector<std::string> all_names() const {
        std::vector<std::string> out;
        for (const auto& step : steps) {
            for (auto& name : names(step)) {
                out.push_back(name);
            }
        }
        return out;
    }
};

// Indices in the log count from this call, not from the start of the world. If a test steps the
// world beforehand, index 0 is a later step.
StepLog run(World& world, int steps) {
    StepLog r;
    for (int i = 0; i < steps; ++i) {
        r.steps.push_back(step_world(world));
    }
    return r;
}

TEST(WorldStep, ClockAdvancesAndPendingEventsComeFirst) {
    World world = new_world(std::nullopt);
    // Queued between steps, so it has to come out in the next step's result. The world's own list
    // is empty afterwards, which means each event is handed out once.
    push_world_event(world, DryFired{9u});
    const auto events = step_world(world);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<DryFired>(events[0]).tank, 9u);
    EXPECT_TRUE(world.events.empty());
    EXPECT_EQ(world.clock_ms, 32);
}

TEST(WorldStep, ProjectileWithTwoBouncesBouncesTwiceThenExplodes) {
    World world = flat_world();
    auto shell = test::projectile_named();
    // Two contacts may bounce, so the third one explodes. After it the projectile still lingers
    // before its removal event.
    shell->bounces = 2;
    shell->bounce_factor = 1.0f;  // elastic: it comes back up each time
    spawn_projectile(world, shell, {0.0f, 0.0f, 3.0f}, {1.0f, 0.0f, -5.0f}, std::nullopt, 1.0f);
    // 400 steps are 12.8 s. From 3 m up at 5 m/s, the three contacts take roughly 4 s and the
    // lingering about 1 s more, so the whole life fits in.
    const StepLog r = run(world, 400);
    const std::vector<std::string> expected = {"ProjectileBounced", "ProjectileBounced",
                                               "ProjectileExploded", "ProjectileRemoved"};
    EXPECT_EQ(r.all_names(), expected);
    EXPECT_TRUE(world.projectiles.empty());
}

TEST(WorldStep, ExplodedProjectileIsRemoved32StepsLater) {
    World world = flat_world();
    spawn_projectile(world, test::projectile_named(), {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -30.0f},
                     std::nullopt, 1.0f);
    // At 30 m/s the shot falls 0.96 m in a step, while its underside starts 0.5 m above the
    // ground, so it explodes in step 0. Sixty steps leave room for the removal 32 steps later.
    const StepLog r = run(world, 60);
    const auto exploded = r.first<ProjectileExploded>();
    const auto removed = r.first<ProjectileRemoved>();
    ASSERT_TRUE(exploded && removed);
    EXPECT_EQ(*removed - *exploded, 32u);
    // Motionless while it lingers, half its size above the hit.
    const auto& hit = std::get<ProjectileExploded>(r.steps[*exploded][0]);
    EXPECT_EQ(hit.hit_kind, TraceKind::Terrain);
    EXPECT_EQ(hit.point.z, 0.0f);
}

TEST(WorldStep, BlastDamagesEveryTankInTheCubeBeforeTheExplosionEvent) {
    World world = flat_world();
    // A tank's box reaches 1.3 m to each side, so these tanks begin 1.7 m from the shot. It
    // touches none of them, yet the cube of 3 m around the hit overlaps all three.
    const EntityId a = parked_tank(world, {3.0f, 0.0f, 0.0f});
    const EntityId b = parked_tank(world, {-3.0f, 0.0f, 0.0f});
    const EntityId c = parked_tank(world, {0.0f, 3.0f, 0.0f});
    parked_tank(world, {40.0f, 0.0f, 0.0f});  // far outside the cube
    auto rocket = test::projectile_named("Rocket");
    rocket->blast_radius = 3.0f;
    // The last argument of spawn_projectile multiplies this value: 2 × 1.5 gives the 3.0 expected
    // in every Damaged event.
    rocket->damage = 2.0f;
    const EntityId shooter = a;
    spawn_projectile(world, rocket, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -40.0f}, shooter, 1.5f);
    const auto events = step_world(world);
    ASSERT_EQ(names(events),
              (std::vector<std::string>{"Damaged", "Damaged", "Damaged", "ProjectileExploded"}));
    // The same amount whatever the distance, the shooter included, in list order.
    EXPECT_EQ(std::get<Damaged>(events[0]), (Damaged{shooter, a, 3.0f}));
    EXPECT_EQ(std::get<Damaged>(events[1]), (Damaged{shooter, b, 3.0f}));
    EXPECT_EQ(std::get<Damaged>(events[2]), (Damaged{shooter, c, 3.0f}));
}

TEST(WorldStep, ClientWorldExplodesWithoutDamage) {
    World world = flat_world();
    world.authority = false;
    // The tank's box spans x from −0.3 to 2.3 and so holds the hit point. Lack of damage can then
    // come from the missing authority and not from distance.
    parked_tank(world, {1.0f, 0.0f, 0.0f});
    auto rocket = test::projectile_named("Rocket");
    rocket->blast_radius = 3.0f;
    spawn_projectile(world, rocket, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -40.0f}, std::nullopt, 1.0f);
    EXPECT_EQ(names(step_world(world)), (std::vector<std::string>{"ProjectileExploded"}));
    EXPECT_EQ(world.tanks[0].damage, 0.0f);
}

TEST(WorldStep, MaxLifeEndsAtTheFirstStepAtOrPastIt) {
    World world = new_world(std::nullopt);
    auto shell = test::projectile_named();
    shell->max_life_ms = 100;
    // Without gravity or terrain nothing else can end the flight, so the removal seen below is due
    // to age alone.
    shell->gravity_scale = 0.0f;
    spawn_projectile(world, shell, {}, {1.0f, 0.0f, 0.0f}, std::nullopt, 1.0f);
    const StepLog r = run(world, 6);
    // Steps begin at 0, 32, 64, 96, 128: the one at 128 removes it.
    EXPECT_EQ(r.first<ProjectileRemoved>(), std::optional<std::size_t>(4));
}

TEST(WorldStep, ShooterIsHitOnlyAfterTheFirstBounce) {
    World world = flat_world();
    const EntityId shooter = parked_tank(world, {0.0f, 0.0f, 0.0f});
    auto shell = test::projectile_named();
    // Five bounces are allowed and one is used before the shell meets the shooter, so the
    // explosion comes from hitting a tank and not from running out of bounces.
    shell->bounces = 5;
    // Leaves from inside the shooter's box straight down, bounces off the
    // ground and comes back up into the shooter.
    spawn_projectile(world, shell, {0.0f, 0.0f, 0.8f}, {0.0f, 0.0f, -20.0f}, shooter, 1.0f);
    // The underside starts 0.3 m above the ground and the shell moves 0.64 m in a step, so the
    // ground is met in this step. The shooter's box around it is ignored until then.
    const auto first = step_world(world);
    ASSERT_EQ(names(first), (std::vector<std::string>{"ProjectileBounced"}));
    EXPECT_EQ(std::get<ProjectileBounced>(first[0]).hit_kind, TraceKind::Terrain);
    const StepLog r = run(world, 5);
    const auto exploded = r.first<ProjectileExploded>();
    ASSERT_TRUE(exploded);
    // Damaged events come ahead of the explosion within a step, so the explosion is searched for
    // instead of being read at index 0.
    for (const WorldEvent& e : r.steps[*exploded]) {
        if (const auto* x = std::get_if<ProjectileExploded>(&e)) {
            EXPECT_EQ(x->hit_kind, TraceKind::Tank);
            EXPECT_EQ(x->hit_id, shooter);
        }
    }
}

TEST(WorldStep, EjectedBrainBouncesOffTanksAndVanishesAfterFiveSeconds) {
    World world = flat_world();
    parked_tank(world, {0.0f, 0.0f, 0.0f});
    auto brain = test::projectile_named("Brain");
    // With no bounces allowed an ordinary projectile would explode at its first contact. Setting
    // brain_since below makes this one bounce all the same.
    brain->bounces = 0;
    const EntityId id = spawn_projectile(world, brain, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -30.0f},
                                         std::nullopt, 0.0f);
    world.projectiles.back().brain_since = world.clock_ms;
    // The removal is due in step 157: step 156 begins at 4992 ms, which is not yet more than 5000,
    // and step 157 at 5024. 170 steps run safely past that.
    const StepLog r = run(world, 170);
    EXPECT_FALSE(r.first<ProjectileExploded>());
    const auto bounced = r.first<ProjectileBounced>();
    ASSERT_TRUE(bounced);
    EXPECT_EQ(std::get<ProjectileBounced>(r.steps[*bounced][0]).hit_kind, TraceKind::Tank);
    // Removed in the first step more than 5000 ms after its time: at 5024.
    EXPECT_EQ(r.first<ProjectileRemoved>(), std::optional<std::size_t>(5024 / 32));
    EXPECT_EQ(find_projectile(world, id), nullptr);
}

TEST(WorldStep, ProjectileLeavingTheWorldCubeIsRemoved) {
    World world = new_world(std::nullopt);
    auto shell = test::projectile_named();
    shell->gravity_scale = 0.0f;
    // One step carries it from x = 9999 to 10002.2, across the edge of the cube. It leaves the
    // list in that same step and raises no explosion, unlike a shot that hits something and
    // lingers.
    spawn_projectile(world, shell, {9999.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, std::nullopt, 1.0f);
    const auto events = step_world(world);
    EXPECT_EQ(names(events), (std::vector<std::string>{"ProjectileRemoved"}));
    EXPECT_TRUE(world.projectiles.empty());
}

TEST(WorldStep, RemovedTanksLeaveTheListAtTheEndOfTheStep) {
    World world = new_world(std::nullopt);
    const EntityId a = parked_tank(world, {});
    const EntityId b = parked_tank(world, {50.0f, 0.0f, 0.0f});
    remove_tank(world, a);
    // remove_tank only marks the tank, so both are still listed here. The step then closes the gap
    // and the second tank moves to index 0, so indices and references into the list must not be
    // kept across a step.
    ASSERT_EQ(world.tanks.size(), 2u);
    step_world(world);
    ASSERT_EQ(world.tanks.size(), 1u);
    EXPECT_EQ(world.tanks[0].id, b);
}

TEST(WorldStep, FreeFlightMovesWithTheVerticalSpeedFromBeforeGravity) {
    World world = new_world(std::nullopt);
    world.gravity = 2.0f;
    auto shell = test::projectile_named();
    shell->gravity_scale = 0.5f;
    const EntityId id =
        spawn_projectile(world, shell, {0.0f, 0.0f, 10.0f}, {1.0f, 0.0f, 3.0f}, std::nullopt, 1.0f);
    step_world(world);
    const Projectile& p = *find_projectile(world, id);
    // The step moves by the old speed, 3 × 0.032 = 0.096, to z = 10.096, and then lowers the speed
    // by 0.32 to 2.68. Applying gravity first would give a rise of about 0.086 instead.
    EXPECT_EQ(p.position, (Vec3{0.032f, 0.0f, 10.0f + 3.0f * 0.032f}));
    EXPECT_EQ(p.previous_position, (Vec3{0.0f, 0.0f, 10.0f}));
    // a = −10 × 0.5 × 2 m/s².
    EXPECT_EQ(p.velocity, (Vec3{1.0f, 0.0f, 3.0f + -10.0f * 0.5f * 2.0f * 0.032f}));
}

TEST(WorldStep, BounceBacksOffTheHitAndReflectsTheVelocityAfterGravity) {
    World world = flat_world();
    auto shell = test::projectile_named();
    shell->bounces = 5;
    shell->bounce_factor = 0.5f;
    // The centre is 0.6 m up and the radius 0.5 m, so the underside is 0.1 m above the ground. The
    // shell moves 0.32 m along x and down in this step, so the contact falls inside it.
    const Vec3 start{0.0f, 0.0f, 0.6f};
    const EntityId id =
        spawn_projectile(world, shell, start, {10.0f, 0.0f, -10.0f}, std::nullopt, 1.0f);
    const auto events = step_world(world);
    ASSERT_EQ(names(events), (std::vector<std::string>{"ProjectileBounced"}));
    const auto& bounce = std::get<ProjectileBounced>(events[0]);
    EXPECT_EQ(bounce.hit_kind, TraceKind::Terrain);
    EXPECT_EQ(bounce.projectile, id);
    // The trace runs from the underside, 0.5 below the centre: it meets the
    // ground 0.1 m further on.
    EXPECT_NEAR(bounce.point.x, 0.1f, 1e-5f);
    EXPECT_NEAR(bounce.point.z, 0.0f, 1e-5f);
    EXPECT_EQ(bounce.normal, (Vec3{0.0f, 0.0f, 1.0f}));

    const Projectile& p = *find_projectile(world, id);
    EXPECT_EQ(p.bounces, 1);
    // A bounce still records where the step began, so the previous and current positions span the
    // whole step.
    EXPECT_EQ(p.previous_position, start);
    // Backed off along the unit step direction, lifted by the radius.
    const float back = 0.05f / std::sqrt(2.0f);
    // The back-off is 0.05 / √2 ≈ 0.0354, which puts the centre near x = 0.0646 and z = 0.5354.
    // The underside is left 0.0354 m clear of the ground for the next step's trace.
    EXPECT_NEAR(p.position.x, 0.1f - back, 1e-5f);
    EXPECT_NEAR(p.position.z, back + 0.5f, 1e-5f);
    // vz after gravity is −10.32; reflected with (1 + 0.5) of its normal part.
    EXPECT_FLOAT_EQ(p.velocity.x, 10.0f);
    // −10.32 + 1.5 × 10.32 = 5.16. Gravity counts before the reflection here, although the
    // distance moved used the speed from before it.
    EXPECT_FLOAT_EQ(p.velocity.z, 10.32f * 0.5f);
}

TEST(WorldStep, ExplosionFreezesAtTheHitAndKeepsThePreviousPosition) {
    World world = flat_world();
    const EntityId id = spawn_projectile(world, test::projectile_named(), {0.0f, 0.0f, 2.0f},
                                         {0.0f, 0.0f, -30.0f}, std::nullopt, 1.0f);
    step_world(world);  // still in the air
    // After the first step the centre is at z = 1.04 and previous_position holds the start, z = 2.
    const Vec3 before = find_projectile(world, id)->previous_position;
    const auto events = step_world(world);
    ASSERT_EQ(names(events), (std::vector<std::string>{"ProjectileExploded"}));
    const Projectile& p = *find_projectile(world, id);
    // The stamp is the time at which the exploding step began: 32 for the second step, not the 64
    // the clock shows afterwards.
    EXPECT_EQ(p.state, ProjectileState(ProjectileExplodedAt{32}));
    EXPECT_EQ(p.position.z, 0.5f);
    EXPECT_EQ(p.velocity, Vec3{});
    // The exploding step leaves previous_position alone, so it is still z = 2 and not the 1.04 at
    // which that step began.
    EXPECT_EQ(p.previous_position, before);
    step_world(world);
    EXPECT_EQ(find_projectile(world, id)->position.z, 0.5f);
}

TEST(WorldStep, BlastNearATankExplodesWhereItWouldBounce) {
    // The tank's box diagonal is √(3 × 2.6²): within 1 + 0.7 × (2.2517 + 0.1)
    // ≈ 2.646 of the hit the shot goes off even though it struck the ground.
    struct Case {
        const char* what;
        float tank_x;
        float blast_radius;
        bool tank_removed;
        const char* event;
    };
    // The first two cases lie on either side of the 2.646 m limit. In the third the tank is far
    // nearer, its box 0.1 m beyond the shot's radius, but a blast radius of 0.09 switches the
    // check off. The fourth repeats the first with a tank already marked as removed, which must
    // not count.
    const Case kCases[] = {
        {"near", 2.6f, 1.0f, false, "ProjectileExploded"},
        {"just out of reach", 2.7f, 1.0f, false, "ProjectileBounced"},
        {"no blast: nearness not asked", 0.5f + 1.3f + 0.1f, 0.09f, false, "ProjectileBounced"},
        {"near but removed", 2.6f, 1.0f, true, "ProjectileBounced"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        World world = flat_world();
        const EntityId tank = parked_tank(world, {c.tank_x, 0.0f, 0.0f});
        if (c.tank_removed) {
            // Still in the list, flagged, while the projectiles move.
            remove_tank(world, tank);
            // remove_tank queued a Removed event. Left there, it would be returned ahead of the
            // shot's own event and break the count of one below.
            world.events.clear();
        }
        auto rocket = test::projectile_named("Rocket");
        // With bounces to spare, a ground contact can explode only because a tank is near.
        rocket->bounces = 5;
        rocket->blast_radius = c.blast_radius;
        spawn_projectile(world, rocket, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -40.0f}, std::nullopt,
                         1.0f);
        const auto events = step_world(world);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_STREQ(world_event_name(events[0]), c.event);
        // The cube of the blast does not reach the tank's box: no damage.
        if (!c.tank_removed) {
            // The nearest box among these cases begins 0.6 m from the hit and the blast there is
            // 0.09 m; at 2.6 m the box begins at 1.3 m, beyond a blast of 1 m. The removed case is
            // skipped because its tank left the list when the step ended, so index 0 no longer
            // exists.
            EXPECT_EQ(world.tanks[0].damage, 0.0f);
        }
    }
}

TEST(WorldStep, DirectHitWithoutBlastDamagesOnlyTheTankHit) {
    World world = flat_world();
    const EntityId hit = parked_tank(world, {0.0f, 0.0f, 0.0f});
    // Its box holds the hit point too, but a shot without blast spares it.
    const EntityId beside = parked_tank(world, {0.5f, 0.0f, 0.0f});
    const EntityId shooter = parked_tank(world, {100.0f, 0.0f, 0.0f});
    auto shell = test::projectile_named("Slug");
    shell->damage = 3.0f;
    shell->blast_radius = 0.09f;
    const EntityId id =
        spawn_projectile(world, shell, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -40.0f}, shooter, 2.0f);
    // The underside starts at 4.5 m and falls 1.28 m in the first step, to 3.22. It reaches the
    // box top at 2.6 m in the second, which is why the events are read from index 1.
    const StepLog r = run(world, 2);
    const auto& events = r.steps[1];
    ASSERT_EQ(names(events), (std::vector<std::string>{"Damaged", "ProjectileExploded"}));
    // 3 × 2 = 6, given to the tank that the trace reports as hit.
    EXPECT_EQ(std::get<Damaged>(events[0]), (Damaged{shooter, hit, 6.0f}));
    const auto& blast = std::get<ProjectileExploded>(events[1]);
    EXPECT_EQ(blast.definition, "Slug");
    EXPECT_EQ(blast.shooter, std::optional<EntityId>(shooter));
    EXPECT_EQ(blast.hit_kind, TraceKind::Tank);
    EXPECT_EQ(blast.hit_id, hit);
    EXPECT_EQ(blast.projectile, id);
    EXPECT_FLOAT_EQ(blast.point.z, 2.6f);
    EXPECT_EQ(blast.normal, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(find_tank(world, beside)->damage, 0.0f);
}

TEST(WorldStep, NegativeBounceCountNeverEndsByCount) {
    World world = flat_world();
    auto ball = test::projectile_named();
    ball->bounces = -1;
    ball->bounce_factor = 1.0f;
    spawn_projectile(world, ball, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -5.0f}, std::nullopt, 1.0f);
    const StepLog r = run(world, 400);
    EXPECT_FALSE(r.first<ProjectileExploded>());
    // The counter goes on rising although no limit applies, so it shows that the ball really did
    // bounce during the 12.8 s.
    EXPECT_GE(world.projectiles.at(0).bounces, 3);
}

TEST(WorldStep, LaggingShooterHitsTheTargetWhereItStood) {
    // The target stood at the origin for 12 steps and then moved 50 m away;
    // a shot of a shooter 10 ticks behind is traced against the old place.
    struct Case {
        const char* what;
        bool lagging;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"10 ticks behind", true, {"Damaged", "ProjectileExploded"}},
        {"no latency known", false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        World world = new_world(std::nullopt);
        const EntityId shooter = parked_tank(world, {-50.0f, 0.0f, 0.0f});
        const EntityId target = parked_tank(world, {0.0f, 0.0f, 0.0f});
        if (c.lagging) {
            // Has to be set before the steps below and before the shot. Snapshots are kept only
            // while some latency is known, and a shot gets its rewind entry when it is spawned.
            world.lag.shooter_latency[shooter] = 10.0f;
        }
        run(world, 12);
        world.tanks[1].position = {50.0f, 0.0f, 0.0f};
        auto shell = test::projectile_named();
        shell->gravity_scale = 0.0f;
        // The shot covers 6.4 m in a step and the old box face is 3.7 m away, so one step decides
        // the case. Without the rewind the origin is empty and no event is raised.
        const EntityId id = spawn_projectile(world, shell, {0.0f, -5.0f, 1.0f},
                                             {0.0f, 200.0f, 0.0f}, shooter, 1.0f);
        const auto events = step_world(world);
        ASSERT_EQ(names(events), c.events);
        if (c.lagging) {
            // A direct hit: the tank takes the damage where it is now.
            EXPECT_EQ(std::get<Damaged>(events[0]).tank, target);
            EXPECT_EQ(std::get<ProjectileExploded>(events[1]).hit_id, target);
        }
        // Once the shot no longer flies its rewind entry is dropped.
        EXPECT_EQ(world.lag.projectile_rewind.count(id), 0u);
    }
}

TEST(WorldStep, HistoryIsDroppedInTheFirstStepWithoutLatencies) {
    World world = new_world(std::nullopt);
    const EntityId shooter = parked_tank(world, {});
    world.lag.shooter_latency[shooter] = 3.0f;
    run(world, 3);
    ASSERT_EQ(world.lag.snapshots.size(), 3u);
    // Each snapshot carries the time at which its step began: 0, 32 and 64, while the clock
    // already reads 96.
    EXPECT_EQ(world.lag.snapshots.back().time_ms, 64);
    // One step without latencies discards the whole history at once instead of letting it age out.
    world.lag.shooter_latency.clear();
    step_world(world);
    EXPECT_TRUE(world.lag.snapshots.empty());
}

}  // namespace
}  // namespace kr::game
