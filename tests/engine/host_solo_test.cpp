// The solo campaign as the menu starts it: the host reads the built-in
// campaign, places its cursor, starts level 1 on the local server and joins
// the local player; the rules push the level's scales, spawn its enemy bots
// and tick it while the real world steps.

#include "engine/host_solo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_index.h"
#include "engine/console_log.h"
#include "engine/game_step.h"
#include "engine/host.h"
#include "engine/host_session.h"
#include "engine/local_link.h"
#include "game/transform_text.h"
#include "game/world.h"
#include "gameplay/messages.h"
#include "shell/progress.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

constexpr int kMinuteOfTicks = 1875;

class HostSolo : public test::DevAssetHost {
protected:
    HostSolo() { shell::set_setting_string(host.vars, "player.name", "Pilot"); }

    // The shipped campaign's first missions are not in the development set;
    // the valley map stands in for them under their names.
    void provide_missions(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            fs::copy_file(host.asset_dir / "missions" / "kr1_5.ron",
                          host.asset_dir / "missions" / (std::string(id) + ".ron"),
                          fs::copy_options::overwrite_existing);
        }
        host.assets = assets::build_asset_index(host.asset_dir, *root_ / "user", {});
    }

    void remove_missions(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            fs::remove(host.asset_dir / "missions" / (std::string(id) + ".ron"));
        }
        host.assets = assets::build_asset_index(host.asset_dir, *root_ / "user", {});
    }

    std::size_t lines_with(std::string_view text) const {
        std::size_t n = 0;
        for (const ConsoleLine& line : host.console.lines) {
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    HostParts parts{hooks};
};

TEST_F(HostSolo, ARestartRightAfterALevelChoiceStartsThatLevelAndThenLevelOne) {
    provide_missions({"kr1_1", "kr1_2", "kr1_3"});
    ASSERT_TRUE(select_solo_level(host, 3));
    auto start = begin_solo_level(host, true);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_3.ron");
    EXPECT_EQ(start->level, 3u);
    EXPECT_EQ(start->counter, 3u);
    EXPECT_EQ(start->rules.end_bots, 10.0f);
    start = begin_solo_level(host, true);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_1.ron");
    // Without restart the campaign goes on in order.
    start = begin_solo_level(host, false);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_2.ron");
    EXPECT_EQ(shell::level_value_by_name(host.progress, "Pilot"), 3u);
    remove_missions({"kr1_1", "kr1_2", "kr1_3"});
}

TEST_F(HostSolo, ALevelWhoseMissionIsMissingIsSkippedWithItsLine) {
    provide_missions({"kr1_2"});
    ASSERT_TRUE(select_solo_level(host, 1));
    const auto start = begin_solo_level(host, false);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_2.ron");
    EXPECT_EQ(lines_with("solo: missions/kr1_1.ron is not in the game data; level 1 skipped"), 1u);
    remove_missions({"kr1_2"});
}

TEST_F(HostSolo, TheLevelRulesOfTheBuiltInCampaign) {
    const auto* levels = solo_levels(host);
    ASSERT_NE(levels, nullptr);
    ASSERT_GE(levels->size(), 4u);
    const gameplay::SoloLevelRules first = read_solo_level_rules((*levels)[0]);
    EXPECT_EQ(first.name, "kr1_1");
    EXPECT_EQ(first.damage_scale, 0.4f);
    EXPECT_EQ(first.armor_scale, 0.2f);
    EXPECT_EQ(first.fire_scale, 0.5f);
    EXPECT_EQ(first.start_bots, 4.0f);
    EXPECT_EQ(first.max_live_bots, 5.0f);
    EXPECT_EQ(first.max_spawn_bots, 6.0f);
    EXPECT_EQ(first.end_bots, 6.0f);
    EXPECT_EQ(first.quick_shot_time, 2500.0f);
    EXPECT_EQ(first.medium, 60.0);
    EXPECT_EQ(first.boss_pts, 3000.0f);
    EXPECT_EQ(first.level_type, gameplay::LevelType::Battle);
    EXPECT_EQ(read_solo_level_rules((*levels)[3]).level_type, gameplay::LevelType::Boss);
    // The rules get the same record through the host interface.
    EXPECT_EQ(hooks.solo_level_rules(1), first);
    EXPECT_FALSE(hooks.solo_level_rules(0));
    EXPECT_FALSE(hooks.solo_level_rules(static_cast<std::uint32_t>(levels->size() + 1)));
}

TEST_F(HostSolo, LevelOneIsPlayedByItsBotsForAMinute) {
    provide_missions({"kr1_1"});
    ASSERT_TRUE(select_solo_level(host, 1));
    start_solo(host, hooks);
    {
        const gameplay::ServerState& state = read_server_state(host);
        EXPECT_TRUE(gameplay::flag_set(state.solo_campaign));
        EXPECT_EQ(state.mission_name, "missions/kr1_1.ron");
        EXPECT_EQ(state.campaign_level, 1u);
        ASSERT_TRUE(state.campaign_rules);
        EXPECT_EQ(state.campaign_rules->end_bots, 6.0f);
    }
    EXPECT_EQ(host.return_screen, 5);
    // The level's scales over the classes' own: damage 0.4, armour 1 / 0.2.
    ASSERT_EQ(host.scale_table.size(), 9u);
    EXPECT_EQ(host.scale_table[0].key, "BronzeLightTank");
    EXPECT_EQ(host.scale_table[0].damage, "0.4");
    EXPECT_EQ(host.scale_table[0].armour, "5");

    // The player's own tank drives itself, so that it fights the bots.
    const auto red_team = game::parse_team_color("Red");
    bool ai_asked = false;
    std::size_t most_red = 0;
    std::optional<int> sixth_kill_tick;
    std::optional<int> end_tick;
    for (int i = 0; i < kMinuteOfTicks; ++i) {
        host_tick(host, hooks, parts);
        if (!ai_asked && local_tank_handle(host, *host.game)) {
            send_client_command(
                host, gameplay::ObjectCommand{gameplay::ObjectCommandKind::TogglePlayerAI, {}});
            ai_asked = true;
        }
        std::size_t red = 0;
        for (const game::Tank& tank : host.game->world.tanks) {
            red += static_cast<std::uint32_t>(tank.team) == *red_team ? 1 : 0;
        }
        most_red = std::max(most_red, red);
        const gameplay::ServerState& state = read_server_state(host);
        if (!sixth_kill_tick && state.bots_killed >= 6.0f) {
            sixth_kill_tick = i;
        }
        if (!end_tick && !gameplay::flag_set(state.game_running)) {
            end_tick = i;
        }
    }
    ASSERT_TRUE(ai_asked) << "the local player never got a tank";

    const gameplay::ServerState& state = read_server_state(host);
    const gameplay::MatchPlayer* me = nullptr;
    for (const auto& [id, player] : state.players) {
        me = player.kind == gameplay::ConnectionKind::local_client ? &player : me;
    }
    ASSERT_NE(me, nullptr);
    // The level's four bots fought in the world; every kill the player made
    // scored at least a bronze bot's 50 points.
    EXPECT_GE(most_red, 4u);
    EXPECT_GT(state.bots_killed, 0.0f);
    EXPECT_GE(me->campaign_score.value_or(0.0), 50.0 * state.bots_killed);
    EXPECT_LE(state.bots_spawned, 6.0f);
    if (sixth_kill_tick) {
        // Won: the match ends at a campaign tick a second or more after the
        // sixth kill, and no later than the tick after that.
        ASSERT_TRUE(end_tick);
        EXPECT_GT((*end_tick - *sixth_kill_tick) * 32, 1000);
        EXPECT_LE((*end_tick - *sixth_kill_tick) * 32, 1000 + 5000 + 32);
        EXPECT_FALSE(state.campaign_timer && state.timers.contains(*state.campaign_timer));
    } else {
        EXPECT_FALSE(end_tick);
        EXPECT_TRUE(state.campaign_timer && state.timers.contains(*state.campaign_timer));
    }
    EXPECT_EQ(shell::level_value_by_name(host.progress, "Pilot"), 1u);
    for (const ConsoleLine& line : host.console.lines) {
        EXPECT_NE(line.level, 2) << line.text;
    }
    remove_missions({"kr1_1"});
}

}  // namespace
}  // namespace kr::engine
