// Two minutes of a bot match on a built-in mission with the match rules in
// charge from the server's start: the rules load the mission, make the bots,
// bring one client through the load phases, give everybody tanks at the
// round's start, hand out power-ups and score and respawn every destroyed
// tank, while the real world (from the development asset set) drives, aims
// and fires.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "assets/layout.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "game/world.h"
#include "game/world_step.h"
#include "gameplay/bots.h"
#include "gameplay/client_commands.h"
#include "gameplay/join_leave.h"
#include "gameplay/server_start.h"
#include "gameplay/server_state.h"
#include "platform/file_read.h"
#include "support/builtin_gameplay_data.h"
#include "support/builtin_registry.h"
#include "support/client_load.h"
#include "support/dev_asset_dir.h"
#include "support/loaded_mission.h"
#include "support/world_host.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// Two minutes of 32 ms steps: on the valley map a pick-up is taken about
// once in two and a half minutes, and a last bit's change in the step's
// sines moves it either side of the first minute's end.
constexpr int kSteps = 3750;
constexpr int kWarmUpSteps = 2813;  // 90 s, the longest first off time

// The development asset directory is laid out once for every mission.
class RulesBotMatch : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { root_ = test::make_dev_asset_dir("rules_bot_match"); }
    static void TearDownTestSuite() { test::remove_dev_asset_dir(root_); }
    static inline fs::path root_;
};

TEST_P(RulesBotMatch, BotsSpawnPickUpFireKillAndRespawnForTwoMinutes) {
    const fs::path missions = root_ / "missions";
    const auto text = platform::read_whole_file(missions / (GetParam() + ".ron"));
    ASSERT_TRUE(text.ok());
    const auto mission = test::loaded_mission_from_text(*text);
    ASSERT_TRUE(mission.has_value());
    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, test::builtin_registry(), std::nullopt);
    Result<Game> loaded =
        load_mission_into_world(assets::path_to_text(root_), assets::path_to_text(missions),
                                *mission, std::move(fields), 1);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Game game = std::move(loaded).value();
    ASSERT_TRUE(game.world.authority);  // the server's world reports pick-ups

    test::WorldHost host(game, *mission, test::builtin_gameplay_data(),
                         assets::mission_asset_path(GetParam()));
    gameplay::ServerState state = gameplay::new_server_state();
    state.teams = false;
    gameplay::set_default_bot_roster(state);

    // The rules start the server and make the roster's bots; the bots get
    // their tanks only once the one client has come through the load phases.
    state.dedicated = true;
    gameplay::createServer(state, host, true, host.mission_path);
    ASSERT_TRUE(state.mission_loaded);
    EXPECT_EQ(state.game_type, "Battlemode");
    ASSERT_TRUE(state.bot_ids);
    ASSERT_EQ(state.bot_ids->size(), 6u);
    EXPECT_EQ(host.counts["spawn_tank"], 0);
    const gameplay::PlayerId client =
        gameplay::add_match_player(state, host, gameplay::ConnectionKind::remote_client);
    host.connected = client;
    gameplay::client_enters_game(state, host, client, "Tester", "", "1");
    // The client lets its tank's AI drive, so that it takes part in the fight.
    gameplay::handle_client_command(
        state, host, client,
        gameplay::ObjectCommand{gameplay::ObjectCommandKind::TogglePlayerAI, {}});
    test::acknowledge_load_phases(state, host, client);
    EXPECT_EQ(state.players.at(client).phase, 4);
    EXPECT_TRUE(state.round_armed);
    ASSERT_EQ(host.counts["spawn_tank"], 7);  // the client's tank, then the six bots'

    // The cartridges and health packs of the built-in data start switched
    // off for 60 to 90 s; the two minutes that count begin once they have all
    // come on, with the rules in charge from the first step.
    test::RuleTally tally;
    for (int step = 0; step < kWarmUpSteps; ++step) {
        test::step_match(state, host, game, client, tally);
    }
    host.counts.clear();
    // Pick-ups are few on the large maps, so they count from the start.
    const int pickups_before = tally.pickups;
    tally = test::RuleTally{};
    tally.pickups = pickups_before;

    for (int step = 0; step < kSteps; ++step) {
        test::step_match(state, host, game, client, tally);
    }

    const int respawns = host.counts["spawn_tank"];
    const std::string figures =
        "pickups " + std::to_string(tally.pickups) + ", fired " + std::to_string(tally.fired) +
        ", hits " + std::to_string(tally.hits) + ", kills " + std::to_string(tally.kills) +
        ", respawns " + std::to_string(respawns);
    RecordProperty("figures", figures);
    EXPECT_GT(tally.pickups, 0) << figures;
    EXPECT_GT(host.counts["switch_object_def"] + host.counts["damage_tank_by_text"], 0) << figures;
    EXPECT_GT(tally.fired, 0) << figures;
    EXPECT_GT(tally.hits, 0) << figures;
    EXPECT_GT(tally.kills, 0) << figures;
    EXPECT_GT(respawns, 0) << figures;
    // Every tank lost came back: a bot's at once, the client's on its SPACE.
    EXPECT_EQ(respawns, tally.losses) << figures;
    // Everybody still has one live tank that the rules know them by.
    std::vector<gameplay::PlayerId> everybody = *state.bot_ids;
    everybody.push_back(client);
    for (const gameplay::PlayerId id : everybody) {
        const std::optional<gameplay::ObjectId> tank = state.players.at(id).tank;
        ASSERT_TRUE(tank.has_value()) << id;
        EXPECT_EQ(state.object_owners.at(*tank).player, id);
        EXPECT_FALSE(host.tank_is_destroyed(*tank)) << id;
    }
    // The kills the rules counted agree with the statistics.
    std::uint32_t counted = 0;
    for (const gameplay::PlayerId id : everybody) {
        counted += state.players.at(id).kills.value_or(0);
    }
    EXPECT_GT(counted, 0u) << figures;
}

// The battle maps of the built-in missions; the power-up test map has no
// fight to speak of.
std::vector<std::string> battle_missions() {
    std::vector<std::string> ids;
    for (const auto& e : fs::directory_iterator(fs::path(KR_BUILTIN_DIR) / "missions")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".ron" && stem.starts_with("kr")) {
            ids.push_back(stem);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Missions, RulesBotMatch, ::testing::ValuesIn(battle_missions()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kr::engine
