// The solo campaign as the menu starts it: the host reads the built-in
// campaign, places its cursor, starts level 1 on the local server and joins
// the local player; the rules push the level's scales, spawn its enemy bots
// and tick it while the real world steps.

#include "engine/host/host_solo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_index.h"
#include "engine/console/console_log.h"
#include "engine/host/game_step.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/local_link.h"
#include "game/transform_text.h"
#include "game/world.h"
#include "gameplay/hud_state.h"
#include "gameplay/messages.h"
#include "platform/file_read.h"
#include "platform/panic.h"
#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

constexpr int kMinuteOfTicks = 1875;

class HostSolo : public test::DevAssetHost {
protected:
    HostSolo() { shell::set_setting_string(host.user.vars, "player.name", "Pilot"); }

    void remove_missions(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            fs::remove(host.data.asset_dir / "missions" / (std::string(id) + ".ron"));
        }
        host.data.assets = assets::build_asset_index(host.data.asset_dir, *root_ / "user", {});
    }

    std::size_t lines_with(std::string_view text) const {
        std::size_t n = 0;
        for (const ConsoleLine& line : host.console.log.lines) {
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    // A solo level of the menu's start with the local player in it, on the
    // legacy front end that shows the solo screens.
    void start_level(std::uint32_t n) {
        host.legacy.front_end = true;
        host.frame.video_initialised = true;
        ASSERT_TRUE(select_solo_level(host.solo, host.data, host.console.log, n));
        host.local_games.start_solo(hooks, client_side);
        for (int i = 0; i < 200 && !local_match_player(host.link, host.rules); ++i) {
            host_tick(host, hooks, parts);
        }
        ASSERT_TRUE(local_match_player(host.link, host.rules));
    }

    gameplay::MatchPlayer& my_record() {
        return change_server_state(host.rules)
            .players.at(*player_connection(host.rules.match, *host.link.server_end));
    }

    LegacyGui content() const {
        return host.legacy.dialogs.empty() ? LegacyGui::PlayGui : host.legacy.dialogs.front().kind;
    }

    HostParts parts{host, hooks};
    HostClientSide client_side{host, hooks};
};

TEST_F(HostSolo, ARestartRightAfterALevelChoiceStartsThatLevelAndThenLevelOne) {
    provide_missions({"kr1_1", "kr1_2", "kr1_3"});
    ASSERT_TRUE(select_solo_level(host.solo, host.data, host.console.log, 3));
    auto start = begin_solo_level(host.solo, host.data, host.user, host.console.log, true);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_3.ron");
    EXPECT_EQ(start->level, 3u);
    EXPECT_EQ(start->counter, 3u);
    EXPECT_EQ(start->rules.end_bots, 10.0f);
    start = begin_solo_level(host.solo, host.data, host.user, host.console.log, true);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_1.ron");
    // Without restart the campaign goes on in order.
    start = begin_solo_level(host.solo, host.data, host.user, host.console.log, false);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_2.ron");
    EXPECT_EQ(shell::level_value_by_name(host.user.files.progress, "Pilot"), 3u);
    remove_missions({"kr1_1", "kr1_2", "kr1_3"});
}

TEST_F(HostSolo, ALevelWhoseMissionIsMissingIsSkippedWithItsLine) {
    // The development set's own kr1_1 taken away.
    remove_missions({"kr1_1"});
    provide_missions({"kr1_2"});
    ASSERT_TRUE(select_solo_level(host.solo, host.data, host.console.log, 1));
    const auto start = begin_solo_level(host.solo, host.data, host.user, host.console.log, false);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mission_name, "missions/kr1_2.ron");
    EXPECT_EQ(lines_with("solo: missions/kr1_1.ron is not in the game data; level 1 skipped"), 1u);
    remove_missions({"kr1_2"});
}

TEST_F(HostSolo, TheLevelRulesOfTheBuiltInCampaign) {
    const auto* levels = solo_levels(host.solo, host.data, host.console.log);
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
    ASSERT_TRUE(select_solo_level(host.solo, host.data, host.console.log, 1));
    host.local_games.start_solo(hooks, client_side);
    {
        const gameplay::ServerState& state = read_server_state(host.rules);
        EXPECT_TRUE(gameplay::flag_set(state.solo_campaign));
        EXPECT_EQ(state.mission_name, "missions/kr1_1.ron");
        EXPECT_EQ(state.campaign_level, 1u);
        ASSERT_TRUE(state.campaign_rules);
        EXPECT_EQ(state.campaign_rules->end_bots, 6.0f);
    }
    EXPECT_EQ(host.legacy.return_screen, 5);
    // The level's scales over the classes' own: damage 0.4, armour 1 / 0.2.
    ASSERT_EQ(host.rules.match.scale_table.size(), 9u);
    EXPECT_EQ(host.rules.match.scale_table[0].key, "BronzeLightTank");
    EXPECT_EQ(host.rules.match.scale_table[0].damage, "0.4");
    EXPECT_EQ(host.rules.match.scale_table[0].armour, "5");

    // The player's own tank drives itself, so that it fights the bots.
    const auto red_team = game::parse_team_color("Red");
    bool ai_asked = false;
    std::size_t most_red = 0;
    std::optional<int> sixth_kill_tick;
    std::optional<int> end_tick;
    for (int i = 0; i < kMinuteOfTicks; ++i) {
        host_tick(host, hooks, parts);
        if (!ai_asked && local_tank_handle(host.link, *host.world.game)) {
            send_client_command(
                host.link, host.session,
                gameplay::ObjectCommand{gameplay::ObjectCommandKind::TogglePlayerAI, {}});
            ai_asked = true;
        }
        std::size_t red = 0;
        for (const game::Tank& tank : host.world.game->world.tanks) {
            red += static_cast<std::uint32_t>(tank.team) == *red_team ? 1 : 0;
        }
        most_red = std::max(most_red, red);
        const gameplay::ServerState& state = read_server_state(host.rules);
        if (!sixth_kill_tick && state.bots_killed >= 6.0f) {
            sixth_kill_tick = i;
        }
        if (!end_tick && !gameplay::flag_set(state.game_running)) {
            end_tick = i;
        }
    }
    ASSERT_TRUE(ai_asked) << "the local player never got a tank";

    const gameplay::ServerState& state = read_server_state(host.rules);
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
    EXPECT_EQ(shell::level_value_by_name(host.user.files.progress, "Pilot"), 1u);
    // The loading's lighting line is the only one of level 2.
    for (const ConsoleLine& line : host.console.log.lines) {
        if (line.text != "Lighting mission....") {
            EXPECT_NE(line.level, LogLevel::error) << line.text;
        }
    }
    remove_missions({"kr1_1"});
}

TEST_F(HostSolo, ALevelWonWithLivesLeftIsTalliedAndTheNextLevelGoesOnFromIt) {
    provide_missions({"kr1_1", "kr1_2"});
    start_level(1);
    {
        gameplay::MatchPlayer& me = my_record();
        me.lives = 2;
        me.campaign_score = 1000.0;
        me.class_kills[0] = 2;
        me.deaths = 0;
    }
    prepare_next_solo_level(host, hooks);
    ASSERT_TRUE(host.solo.level_summary);
    const shell::LevelTally& summary = *host.solo.level_summary;
    EXPECT_EQ(summary.start_score, 1000.0);
    EXPECT_EQ(summary.start_lives, 2);
    // Two bronze kills of kr1_1, then the battle's survival bonus (the
    // player did not die): the kills' points once more.
    ASSERT_EQ(summary.rows.size(), 2u);
    EXPECT_EQ(summary.rows[0].count, 2);
    EXPECT_EQ(summary.rows[1].kind, shell::TallyRowKind::SurvivalBonus);
    EXPECT_EQ(summary.final_score, 1000.0 + 2.0 * summary.rows[0].total);
    {
        // The record goes on from the tally, its kills counted off.
        const gameplay::MatchPlayer& me = my_record();
        EXPECT_EQ(me.campaign_score, summary.final_score);
        EXPECT_EQ(me.lives, summary.final_lives);
        EXPECT_EQ(me.class_kills[0], 0u);
        EXPECT_EQ(me.deaths, 1u);
    }
    EXPECT_EQ(host.client.client_play.hud.lives_text, " X " + std::to_string(summary.final_lives));
    EXPECT_EQ(content(), LegacyGui::soloPlayGui);
    ASSERT_TRUE(host.solo.run);

    host.local_games.load_next_mission_now(hooks);
    EXPECT_FALSE(host.solo.level_summary);
    EXPECT_EQ(host.legacy.return_screen, 5);
    const gameplay::ServerState& state = read_server_state(host.rules);
    EXPECT_EQ(state.mission_name, "missions/kr1_2.ron");
    EXPECT_EQ(state.campaign_level, 2u);
    EXPECT_EQ(my_record().campaign_score, summary.final_score);
    EXPECT_EQ(my_record().deaths, 0u);
    EXPECT_EQ(shell::level_value_by_name(host.user.files.progress, "Pilot"), 2u);
    remove_missions({"kr1_1", "kr1_2"});
}

TEST_F(HostSolo, ALevelEndWithoutLivesLeavesTheGameToTheSoloScreen) {
    provide_missions({"kr1_1"});
    start_level(1);
    my_record().lives = 0;
    prepare_next_solo_level(host, hooks);
    EXPECT_FALSE(host.solo.run);
    EXPECT_FALSE(host.solo.level_summary);
    EXPECT_FALSE(host.link.player_session);
    EXPECT_FALSE(local_match_player(host.link, host.rules));
    EXPECT_EQ(content(), LegacyGui::soloPlayGui);
    remove_missions({"kr1_1"});
}

TEST_F(HostSolo, AGameOverIsRecordedOnceInTheUserFiles) {
    provide_missions({"kr1_1"});
    host.user.dir = *root_ / "user";
    host.user.files.hiscores = shell::default_hiscore_table();
    start_level(1);
    my_record().campaign_score = 987654.0;
    my_record().lives = 0;
    // The rules announce the end with each spawn request of the player out
    // of lives; the host's timer runs the records.
    for (int i = 0; i < 2; ++i) {
        (void)file_host_timer(host.timers, 0, HostTimerKind::solo_game_end);
        host_tick(host, hooks, parts);
    }
    EXPECT_TRUE(host.solo.hiscore_found);
    EXPECT_EQ(host.solo.hiscore_rank, 0u);
    EXPECT_TRUE(host.solo.game_over_shown);
    EXPECT_EQ(content(), LegacyGui::soloGameOverGui);
    const auto text = platform::read_whole_file(*host.user.dir / "hiscores.ron");
    ASSERT_TRUE(text);
    const auto table = shell::load_hiscores_text(*text);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 10u);
    EXPECT_EQ((*table)[0].name, "Pilot");
    EXPECT_EQ((*table)[0].score, 987654u);
    EXPECT_NE((*table)[1].score, 987654u);
    EXPECT_TRUE(fs::exists(*host.user.dir / "players.ron"));
    EXPECT_TRUE(fs::exists(*host.user.dir / "progress.ron"));

    leave_to_screen(host, hooks);
    EXPECT_FALSE(host.solo.run);
    EXPECT_FALSE(host.link.player_session);
    EXPECT_EQ(host.time_scale, shell::SettingValue(shell::IntForm{1}));
    // A new campaign may end again.
    ASSERT_TRUE(select_solo_level(host.solo, host.data, host.console.log, 1));
    EXPECT_FALSE(host.solo.game_over_shown);
    remove_missions({"kr1_1"});
}

TEST_F(HostSolo, TheCurrentLevelsScalesArePushedAgain) {
    provide_missions({"kr1_1"});
    start_level(1);
    host.rules.match.scale_table.clear();
    apply_solo_level_scales(host.solo, host.rules, hooks);
    ASSERT_EQ(host.rules.match.scale_table.size(), 9u);
    EXPECT_EQ(host.rules.match.scale_table[0].damage, "0.4");
    EXPECT_EQ(host.rules.match.scale_table[0].armour, "5");
    // Without a cursor nothing is pushed.
    host.solo.run.reset();
    host.rules.match.scale_table.clear();
    apply_solo_level_scales(host.solo, host.rules, hooks);
    EXPECT_TRUE(host.rules.match.scale_table.empty());
    remove_missions({"kr1_1"});
}

TEST_F(HostSolo, TheLivesShownAreTheLocalPlayers) {
    show_local_lives(host.client, host.link, host.rules);
    EXPECT_EQ(host.client.client_play.hud.lives_text, " X 3");
    provide_missions({"kr1_1"});
    start_level(1);
    my_record().lives = -2;
    show_local_lives(host.client, host.link, host.rules);
    EXPECT_EQ(host.client.client_play.hud.lives_text, " X -2");
    my_record().lives.reset();
    show_local_lives(host.client, host.link, host.rules);
    EXPECT_EQ(host.client.client_play.hud.lives_text, " X ");
    remove_missions({"kr1_1"});
}

TEST_F(HostSolo, TheLastLevelOfTheCampaignEndsIt) {
    // The shipped campaign goes round for ever; its first two levels alone
    // make one that ends.
    const auto* shipped = solo_levels(host.solo, host.data, host.console.log);
    ASSERT_NE(shipped, nullptr);
    host.solo.levels = std::vector<shell::CampaignLevel>(shipped->begin(), shipped->begin() + 2);
    provide_missions({"kr1_1", "kr1_2"});
    start_level(2);
    EXPECT_EQ(read_server_state(host.rules).mission_name, "missions/kr1_2.ron");
    EXPECT_FALSE(begin_solo_level(host.solo, host.data, host.user, host.console.log, false));
    EXPECT_FALSE(begin_solo_level(host.solo, host.data, host.user, host.console.log, false));
    EXPECT_EQ(lines_with("skipped"), 0u);
    remove_missions({"kr1_1", "kr1_2"});
}

// The Host tab's game: the solo flags go before the rules set the game up
// (a solo flag still set would make it a team Battlemode), the mode set
// beforehand reaches the rules, and the player-AI toggle of the game before
// is off.
TEST_F(HostSolo, AHostedGameTakesTheSetModeAndLeavesNoSoloFlagOrPlayerAiBehind) {
    host.legacy.front_end = true;
    host.frame.video_initialised = true;
    struct Case {
        const char* mission;
        bool scrum;
        bool teams;
        const char* game_type;
    };
    const Case cases[] = {
        {"missions/kr1_5.ron", true, false, "Scrum"},
        {"missions/kr1_5.ron", false, true, "Team Battlemode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game_type);
        gameplay::ServerState& before = change_server_state(host.rules);
        before.solo_campaign = true;
        before.target_practice = true;
        before.scrum = c.scrum;
        before.teams = c.teams;
        before.local_ai_driving = true;
        before.game_type = "unset";
        host.loading.title_text = "Level 1";
        host.legacy.return_screen = kNoScreen;

        host.local_games.host_game(hooks, client_side, c.mission);

        const gameplay::ServerState& state = read_server_state(host.rules);
        EXPECT_FALSE(gameplay::flag_set(state.solo_campaign));
        EXPECT_FALSE(gameplay::flag_set(state.target_practice));
        EXPECT_EQ(state.scrum, c.scrum);
        EXPECT_EQ(state.teams, c.teams);
        EXPECT_EQ(state.game_type, c.game_type);
        EXPECT_FALSE(state.local_ai_driving);
        EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(LegacyGui::joinGameGui));
        EXPECT_EQ(content(), LegacyGui::loadingGui);
        EXPECT_EQ(host.loading.title_text, "");
        leave_game(host, hooks);
        for (int i = 0; i < 3; ++i) {
            host_tick(host, hooks, parts);
        }
    }
}

// The player-AI toggle of the game before is off after every start of the
// menus, also when the rules refuse to start for want of a mission.
TEST_F(HostSolo, EveryMenuStartTurnsThePlayerAiToggleOff) {
    // No campaign levels: the solo start has no mission either.
    host.solo.levels = std::vector<shell::CampaignLevel>{};
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"host_start_server", [&] { host_start_server(host, hooks, ""); }},
        {"host_game", [&] { host.local_games.host_game(hooks, client_side, ""); }},
        {"start_solo", [&] { host.local_games.start_solo(hooks, client_side); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        change_server_state(host.rules).local_ai_driving = true;
        const std::size_t refusals = lines_with("createServer: mission name unspecified");
        c.start();
        EXPECT_EQ(lines_with("createServer: mission name unspecified"), refusals + 1);
        EXPECT_FALSE(read_server_state(host.rules).local_ai_driving);
        leave_game(host, hooks);
        host_tick(host, hooks, parts);
    }
}

TEST_F(HostSolo, TheMenuStartsWhileTheStateIsLentStopTheEngineThread) {
    lend_server_state(host.rules, hooks, [&](gameplay::ServerState&, gameplay::HostHooks&) {
        EXPECT_THROW(host.local_games.host_game(hooks, client_side, "missions/kr1_5.ron"),
                     platform::Panic);
        EXPECT_THROW(host.local_games.start_solo(hooks, client_side), platform::Panic);
        EXPECT_THROW(host.local_games.start_tutorial(hooks, client_side), platform::Panic);
    });
    EXPECT_TRUE(host.rules.server_state.has_value());
    EXPECT_EQ(host.legacy.return_screen, kNoScreen);
}

}  // namespace
}  // namespace kr::engine
