// A whole mission loaded from the fixture asset set and run for 10,000 steps
// (five minutes of game time) with four bots fighting each other: the bots
// must drive, aim, fire and destroy tanks, the world's invariants must hold
// after every step, and two runs from the same start must end bit-identical.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "assets/layout.h"
#include "assets/mods.h"
#include "engine/world/game.h"
#include "game/bot.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "game/world.h"
#include "game/world_step.h"
#include "platform/file_read.h"
#include "platform/fnv1a.h"
#include "support/fixture_assets.h"
#include "support/loaded_mission.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

// At 32 ms a step this is 320,000 ms of game time, the value clock_ms must reach at the end.
constexpr int kSteps = 10000;
constexpr int kBots = 4;

// FNV-1a over the bytes of what the run produced, so two runs compare by one
// number while every bit counts.
struct Digest {
    // Running state: the order of feeding counts as much as the values, so both runs must produce
    // the same things in the same sequence.
    platform::Fnv1a64 hash;
    void bytes(const void* data, std::size_t size) {
        hash.feed(std::string_view(static_cast<const char*>(data), size));
    }
    // Feeds the components one by one, which keeps any padding in the struct out of the hash. Bits
    // are compared, not values: 0.0 and -0.0 give different digests.
    void vec(const game::Vec3& v) {
        bytes(&v.x, sizeof v.x);
        bytes(&v.y, sizeof v.y);
        bytes(&v.z, sizeof v.z);
    }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
};

struct Totals {
    int fired = 0;
    int damaged = 0;
    int killed = 0;
    int removed = 0;
    std::uint64_t digest = 0;
    // Straight-line distance from the starting place, not the length of the path, so a tank
    // circling on the spot does not pass as driving.
    float farthest_drive = 0.0f;
};

bool finite(const game::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// start() builds a fresh world from the files on disk and run() plays it to the end; the test
// calls the pair twice and compares the totals.
class WorldRun : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first because the fixture assets are written into its directory.
        TempDirTest::SetUp();
        assets_ = test::write_fixture_assets(dir_);
    }

    Game start() {
        const auto text = platform::read_whole_file(assets_.mission_file);
        EXPECT_TRUE(text.ok());
        const auto mission = test::loaded_mission_from_text(text.ok() ? *text : "");
        EXPECT_TRUE(mission.has_value());
        Result<Game> loaded = load_mission_into_world(
            assets::path_to_text(dir_), assets::path_to_text(assets_.mission_dir),
            mission.value_or(LoadedMission{}), test::fixture_fields_store(), 1);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
        Game game = loaded.ok() ? std::move(loaded).value() : Game{};

        auto params = game::tank_params(game.fields, test::kFixtureTank);
        EXPECT_TRUE(params.has_value());
        const auto shape = game::load_shape(dir_, assets_.mission_dir, test::kFixtureTankShape);
        EXPECT_TRUE(shape.has_value());
        if (params && shape) {
            // Completes the parameters from the shape, and has to happen before they are copied
            // into the shared const object below.
            game::find_death_sequences(*params, *shape);
        }
        const auto tank =
            std::make_shared<const game::TankParams>(params.value_or(game::TankParams{}));
        const auto bot = game::bot_params(game.fields, test::kFixtureBot);
        EXPECT_TRUE(bot.has_value());
        const auto brain = std::make_shared<const game::BotParams>(bot.value_or(game::BotParams{}));
        game::World& world = game.world;
        EXPECT_GE(world.spawn_points.size(), std::size_t(kBots) * 2);
        // The EXPECT above does not stop the function, so the loop guards its own index. Taking
        // every second spawn point (0, 2, 4, 6) spreads the bots out.
        for (int i = 0; i < kBots && std::size_t(i) * 2 < world.spawn_points.size(); ++i) {
            const game::Vec3 at = world.spawn_points[std::size_t(i) * 2];
            const game::EntityId id = game::add_tank(world, tank, at, game::kIdentityRotation);
            game::set_tank_heading(world, id, at, std::nullopt);
            game::set_tank_brain(world, id, brain);
        }
        return game;
    }

    // Steps the world, checking what must hold after every step.
    Totals run(Game& game) {
        game::World& world = game.world;
        Totals totals;
        Digest digest;
        // Filled once, before the first step. A tank added later has no entry and is left out of
        // farthest_drive.
        std::map<game::EntityId, game::Vec3> start;
        for (const game::Tank& t : world.tanks) {
            start[t.id] = t.position;
        }
        for (int step = 0; step < kSteps; ++step) {
            // The step hands its events over as the return value and must leave none in the world,
            // or they would be reported twice.
            const auto events = game::step_world(world);
            EXPECT_TRUE(world.events.empty());
            EXPECT_EQ(world.clock_ms, std::int64_t(step + 1) * 32);
            for (const game::WorldEvent& e : events) {
                // Only the event's name goes into the digest; its effects show in the positions
                // and speeds fed below.
                digest.text(game::world_event_name(e));
                totals.fired += std::holds_alternative<game::Fired>(e);
                totals.damaged += std::holds_alternative<game::Damaged>(e);
                totals.killed += std::holds_alternative<game::KilledTank>(e);
                totals.removed += std::holds_alternative<game::Removed>(e);
            }
            // Shared by tanks and projectiles, so an id used by one of each fails as well as a
            // repeat within one kind.
            std::set<game::EntityId> ids;
            for (const game::Tank& t : world.tanks) {
                EXPECT_FALSE(t.removed) << "a removed tank outlived its step";
                EXPECT_TRUE(ids.insert(t.id).second);
                EXPECT_LT(t.id, world.next_id);
                EXPECT_TRUE(finite(t.position) && finite(t.velocity)) << "tank " << t.id;
                EXPECT_GE(t.damage, 0.0f);
                // The limit comes from the tank's own parameters; damage may reach it but not pass
                // it.
                EXPECT_LE(t.damage, t.params->damage_amount);
                // Turret and gun angles are kept as fractions from -1 to 1, not as degrees.
                EXPECT_LE(std::fabs(t.turret_yaw), 1.0f);
                EXPECT_LE(std::fabs(t.gun_pitch), 1.0f);
                // The ground holds tanks up: none sinks through the terrain.
                const float ground =
                    game::terrain_height(*world.terrain, t.position.x, t.position.y);
                // One unit of slack below the terrain height at the tank's centre, for slopes and
                // hard landings.
                EXPECT_GT(t.position.z, ground - 1.0f) << "tank " << t.id << " at step " << step;
                digest.vec(t.position);
                digest.vec(t.velocity);
                if (auto it = start.find(t.id); it != start.end()) {
                    totals.farthest_drive =
                        std::max(totals.farthest_drive, game::length(t.position - it->second));
                }
            }
            for (const game::Projectile& p : world.projectiles) {
                EXPECT_FALSE(p.removed);
                EXPECT_TRUE(ids.insert(p.id).second);
                EXPECT_TRUE(finite(p.position)) << "projectile " << p.id;
                digest.vec(p.position);
            }
            // HasFailure() looks at the whole test, including failures from start() or an earlier
            // run. Breaking here keeps one broken invariant from being reported thousands of
            // times.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "stopped at step " << step;
                break;
            }
        }
        // The generators' final states catch a run that drew a different number of random values
        // without any visible effect so far.
        digest.bytes(&world.rng, sizeof world.rng);
        digest.bytes(&world.kick_rng, sizeof world.kick_rng);
        totals.digest = digest.hash.value;
        return totals;
    }

    test::FixtureAssets assets_;
};

TEST_F(WorldRun, FourBotsFightForTenThousandStepsAndTwoRunsAgree) {
    Game first = start();
    ASSERT_EQ(first.world.tanks.size(), std::size_t(kBots));
    const Totals a = run(first);
    // Loose lower bounds: they show that a fight took place without pinning its exact course.
    EXPECT_GT(a.farthest_drive, 20.0f) << "the bots did not drive";
    EXPECT_GT(a.fired, 20) << "the bots did not fire";
    EXPECT_GT(a.damaged, 10) << "the bots did not hit";
    EXPECT_GE(a.killed, 1) << "no tank was destroyed";
    EXPECT_GE(a.removed, 1) << "no wreck was removed";

    // Loaded again from the files, because the first world has been changed by its run.
    Game second = start();
    const Totals b = run(second);
    EXPECT_EQ(a.digest, b.digest);
    // The event names are already in the digest; comparing the counts as well hints at where two
    // runs parted.
    EXPECT_EQ(a.fired, b.fired);
    EXPECT_EQ(a.killed, b.killed);
}

}  // namespace
}  // namespace kr::engine
