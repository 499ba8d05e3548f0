#include "game/world_step.h"

#include <gtest/gtest.h>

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
    world.tanks.back().replicated = true;
    return id;
}

struct StepLog {
    std::vector<std::vector<WorldEvent>> steps;
    // The index of the first step that raised an event of that variant.
    template <typename E>
    std::optional<std::size_t> first() const {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            for (const WorldEvent& e : steps[i]) {
                if (std::holds_alternative<E>(e)) {
                    return i;
                }
            }
        }
        return std::nullopt;
    }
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

StepLog run(World& world, int steps) {
    StepLog r;
    for (int i = 0; i < steps; ++i) {
        r.steps.push_back(step_world(world));
    }
    return r;
}

TEST(WorldStep, ClockAdvancesAndPendingEventsComeFirst) {
    World world = new_world(std::nullopt);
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
    shell->bounces = 2;
    shell->bounce_factor = 1.0f;  // elastic: it comes back up each time
    spawn_projectile(world, shell, {0.0f, 0.0f, 3.0f}, {1.0f, 0.0f, -5.0f}, std::nullopt, 1.0f);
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
    const StepLog r = run(world, 60);
    const auto exploded = r.first<ProjectileExploded>();
    const auto removed = r.first<ProjectileRemoved>();
    ASSERT_TRUE(exploded && removed);
    EXPECT_EQ(*removed - *exploded, 32u);
    // Motionless while it lingers, half its size above the hit.
    const auto& hit = std::get<ProjectileExploded>(r.steps[*exploded][0]);
    EXPECT_EQ(hit.hit_kind, 0);
    EXPECT_EQ(hit.point.z, 0.0f);
}

TEST(WorldStep, BlastDamagesEveryTankInTheCubeBeforeTheExplosionEvent) {
    World world = flat_world();
    const EntityId a = parked_tank(world, {3.0f, 0.0f, 0.0f});
    const EntityId b = parked_tank(world, {-3.0f, 0.0f, 0.0f});
    const EntityId c = parked_tank(world, {0.0f, 3.0f, 0.0f});
    parked_tank(world, {40.0f, 0.0f, 0.0f});  // far outside the cube
    auto rocket = test::projectile_named("Rocket");
    rocket->blast_radius = 3.0f;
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
    shell->bounces = 5;
    // Leaves from inside the shooter's box straight down, bounces off the
    // ground and comes back up into the shooter.
    spawn_projectile(world, shell, {0.0f, 0.0f, 0.8f}, {0.0f, 0.0f, -20.0f}, shooter, 1.0f);
    const auto first = step_world(world);
    ASSERT_EQ(names(first), (std::vector<std::string>{"ProjectileBounced"}));
    EXPECT_EQ(std::get<ProjectileBounced>(first[0]).hit_kind, 0);
    const StepLog r = run(world, 5);
    const auto exploded = r.first<ProjectileExploded>();
    ASSERT_TRUE(exploded);
    for (const WorldEvent& e : r.steps[*exploded]) {
        if (const auto* x = std::get_if<ProjectileExploded>(&e)) {
            EXPECT_EQ(x->hit_kind, 1);
            EXPECT_EQ(x->hit_id, shooter);
        }
    }
}

TEST(WorldStep, EjectedBrainBouncesOffTanksAndVanishesAfterFiveSeconds) {
    World world = flat_world();
    parked_tank(world, {0.0f, 0.0f, 0.0f});
    auto brain = test::projectile_named("Brain");
    brain->bounces = 0;
    const EntityId id = spawn_projectile(world, brain, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -30.0f},
                                         std::nullopt, 0.0f);
    world.projectiles.back().brain_since = world.clock_ms;
    const StepLog r = run(world, 170);
    EXPECT_FALSE(r.first<ProjectileExploded>());
    const auto bounced = r.first<ProjectileBounced>();
    ASSERT_TRUE(bounced);
    EXPECT_EQ(std::get<ProjectileBounced>(r.steps[*bounced][0]).hit_kind, 1);
    // Removed in the first step more than 5000 ms after its time: at 5024.
    EXPECT_EQ(r.first<ProjectileRemoved>(), std::optional<std::size_t>(5024 / 32));
    EXPECT_EQ(find_projectile(world, id), nullptr);
}

TEST(WorldStep, ProjectileLeavingTheWorldCubeIsRemoved) {
    World world = new_world(std::nullopt);
    auto shell = test::projectile_named();
    shell->gravity_scale = 0.0f;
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
    ASSERT_EQ(world.tanks.size(), 2u);
    step_world(world);
    ASSERT_EQ(world.tanks.size(), 1u);
    EXPECT_EQ(world.tanks[0].id, b);
}

}  // namespace
}  // namespace kr::game
