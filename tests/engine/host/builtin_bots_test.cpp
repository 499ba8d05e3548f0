// Every built-in mission, loaded from the development asset set (the built-in
// files with the development stand-ins laid over them), played for a minute
// of game time by eight bots of the built-in bot table, spawned and respawned
// at the mission's drop points as the rules do it. The shipped content must
// play: tanks stand on the ground, drive, hit and destroy each other.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "assets/layout.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "game/terrain.h"
#include "game/world.h"
#include "game/world_step.h"
#include "platform/file_read.h"
#include "support/bot_match.h"
#include "support/builtin_registry.h"
#include "support/dev_asset_dir.h"
#include "support/loaded_mission.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 1875;  // one minute of 32 ms steps
constexpr std::size_t kBots = 8;
// Steps a new tank is given to come down on its spawn point before it is
// expected to stand.
constexpr int kSettleSteps = 30;

// The development asset directory as tools/content/dev_asset_dir.sh lays it
// out, made once for the whole suite.
class BuiltinBots : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { root_ = new fs::path(test::make_dev_asset_dir("builtin_bots")); }
    static void TearDownTestSuite() {
        test::remove_dev_asset_dir(*root_);
        delete root_;
        root_ = nullptr;
    }
    static fs::path* root_;
};

fs::path* BuiltinBots::root_ = nullptr;

// What one run did, counted over every bot tank.
struct Figures {
    int lives = 0;
    int touching_at_spawn = 0;  // lives whose tank had a wheel down once placed
    int fired = 0;
    int hits = 0;                  // damage dealt by another tank
    int kills = 0;                 // tanks destroyed by another tank
    double metres_per_life = 0.0;  // driven with a wheel down
    double on_ground = 0.0;        // share of settled live-tank steps with a wheel down
    double near_ground = 0.0;      // share of them within half a metre of the terrain
    float lowest_below = 0.0f;     // the deepest a live tank sank below the terrain
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << "lives " << f.lives << " (touching at spawn " << f.touching_at_spawn
               << "), fired " << f.fired << ", hits " << f.hits << ", kills " << f.kills
               << ", metres per life " << f.metres_per_life << ", on the ground " << f.on_ground
               << ", near the ground " << f.near_ground << ", deepest below " << f.lowest_below;
}

TEST_P(BuiltinBots, EightBotsStandDriveHitAndKill) {
    const std::string id = GetParam();
    const fs::path missions = *root_ / "missions";
    const auto text = platform::read_whole_file(missions / (id + ".ron"));
    ASSERT_TRUE(text.ok());
    const auto mission = test::loaded_mission_from_text(*text);
    ASSERT_TRUE(mission.has_value());

    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, test::builtin_registry(), std::nullopt);
    Result<Game> loaded =
        load_mission_into_world(assets::path_to_text(*root_), assets::path_to_text(missions),
                                *mission, std::move(fields), 1);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Game game = std::move(loaded).value();
    ASSERT_TRUE(game.world.terrain.has_value());
    const game::Heightfield& terrain = *game.world.terrain;

    test::BotMatch match(game, *mission, 7);
    for (std::size_t b = 0; b < kBots; ++b) {
        ASSERT_TRUE(match.add_bot(test::kBotTableTanks[b])) << test::kBotTableTanks[b];
    }

    struct Life {
        int steps = 0;
        double metres = 0.0;
        game::Vec3 last;
    };
    std::map<game::EntityId, Life> lives;
    Figures f;
    long settled = 0, grounded = 0, near = 0;
    for (int step = 0; step < kSteps; ++step) {
        const auto events = game::step_world(game.world);
        for (const game::WorldEvent& e : events) {
            f.fired += std::holds_alternative<game::Fired>(e);
            if (const auto* d = std::get_if<game::Damaged>(&e)) {
                f.hits += d->attacker && *d->attacker != d->tank;
            }
            if (const auto* k = std::get_if<game::KilledTank>(&e)) {
                f.kills += k->attacker && *k->attacker != k->tank;
            }
        }
        for (const game::Tank& t : game.world.tanks) {
            if (t.destroyed) {
                continue;
            }
            Life& life = lives[t.id];
            // Driven, not slid or fallen: only ground covered with a wheel down.
            if (life.steps > 0 && t.wheels_down) {
                const float dx = t.position.x - life.last.x, dy = t.position.y - life.last.y;
                life.metres += std::sqrt(dx * dx + dy * dy);
            }
            life.last = t.position;
            if (++life.steps <= kSettleSteps) {
                continue;
            }
            const float above =
                t.position.z - game::terrain_height(terrain, t.position.x, t.position.y);
            ++settled;
            grounded += t.wheels_down;
            near += std::fabs(above) < 0.5f;
            f.lowest_below = std::min(f.lowest_below, above);
        }
        match.handle(events);
    }

    f.lives = static_cast<int>(match.lives().size());
    f.touching_at_spawn = match.touching_at_spawn();
    double metres = 0.0;
    for (const auto& [tank, life] : lives) {
        metres += life.metres;
    }
    f.metres_per_life = metres / f.lives;
    f.on_ground = settled ? double(grounded) / double(settled) : 0.0;
    f.near_ground = settled ? double(near) / double(settled) : 0.0;
    RecordProperty("figures", ::testing::PrintToString(f));

    // Placed at its spawn point, every tank rests on its wheels; afterwards
    // it leaves the ground over bumps and pads (and for long on the Moon's
    // low gravity), but not for most of its life.
    EXPECT_EQ(f.touching_at_spawn, f.lives) << f;
    EXPECT_GT(f.on_ground, 0.75) << f;
    EXPECT_GT(f.near_ground, 0.75) << f;
    EXPECT_GT(f.lowest_below, -1.0f) << f;
    EXPECT_GT(f.metres_per_life, 20.0) << f;
    // Shots fired from a tank standing on the ground mostly find their mark,
    // and a minute of eight bots fighting destroys several tanks.
    EXPECT_GT(f.fired, 100) << f;
    EXPECT_GT(f.hits * 4, f.fired) << f;
    EXPECT_GE(f.kills, 5) << f;
}

// Every mission file under builtin/missions but the catalog.
std::vector<std::string> builtin_missions() {
    std::vector<std::string> ids;
    for (const auto& e : fs::directory_iterator(fs::path(KR_BUILTIN_DIR) / "missions")) {
        if (e.path().extension() == ".ron" && e.path().stem() != "catalog") {
            ids.push_back(e.path().stem().string());
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Missions, BuiltinBots, ::testing::ValuesIn(builtin_missions()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kr::engine
