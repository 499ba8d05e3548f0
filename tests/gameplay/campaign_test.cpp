/*
 * Runs the solo campaign rules against a recording host: bots are spawned and destroyed, the
 * host's clock is advanced so that due timers fire, and the tests then read the match state and
 * the logged calls. The fixture puts the same level rules in the host and in the state, and gives
 * one player a tank and three lives. Starting the level begins the ticks and brings the first
 * bots; kills are then credited to the player's tank. Timing matters, since quick-shot bonuses,
 * later spawns and the end of the level depend on when the kills fall.
 */
#include "gameplay/campaign.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/tank_destruction.h"
#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::add_entry;
using test_match::Match;
using test_match::named;

// The fake level: 4 bots at the start, at most 5 alive and 6 spawned, 6
// kills to end it, 1 to 3 ticks between spawns, bronze bots only of sizes
// 20/60/20, a quick-shot time of 2500 ms.
SoloLevelRules fake_level() {
    SoloLevelRules r;
    r.name = "SPLevel1";
    // All the weight on bronze keeps silver and gold out of the draw, so a bot drawn from these
    // rules is entry 0, 3 or 6 of the fixture's tank list.
    r.bronze = 100.0;
    r.light = 20.0;
    r.medium = 60.0;
    r.heavy = 20.0;
    // Damage is multiplied by its scale, while armour and fire are divided by theirs: a class with
    // 1, 2, 1 becomes 0.4, 10 and 2.
    r.damage_scale = 0.4f;
    r.armor_scale = 0.2f;
    r.fire_scale = 0.5f;
    // Four at the start leaves two of the six for the ticks to bring, so a test that needs all six
    // has to advance the clock.
    r.start_bots = 4.0f;
    r.max_live_bots = 5.0f;
    r.max_spawn_bots = 6.0f;
    r.end_bots = 6.0f;
    r.min_bot_ticks = 1.0f;
    r.max_bot_ticks = 3.0f;
    r.quick_shot_time = 2500.0f;
    r.bronze_pts = 50.0f;
    r.silver_pts = 100.0f;
    r.gold_pts = 150.0f;
    r.boss_pts = 3000.0f;
    r.brain_pts = 100.0f;
    return r;
}

// The constructor leaves the level ready but not started: there are no bots and no ticks until
// start_level, so a test can still change lives, score or rules first.
struct Campaign : Match {
    PlayerId me = 0;
    ObjectId my_tank = 900;

    Campaign() {
        // The order fixes the entry numbers seen in the spawn_tank calls: light, medium and heavy
        // take three places each, bronze first, which makes bronze 0, 3 and 6. A name inserted
        // before the end would shift them.
        for (const char* name :
             {"BronzeLightTank", "SilverLightTank", "GoldLightTank", "BronzeMediumTank",
              "SilverMediumTank", "GoldMediumTank", "BronzeHeavyTank", "SilverHeavyTank",
              "GoldHeavyTank", "BossTank", "MediumTank"}) {
            TankEntry tank = named<TankEntry>(name);
            tank.tank_class = tank_class_from_name(name);
            tank.damage_scale = 1.0f;
            // Armour differs from 1, so a fallback to a factor of one (2 stays 2) can be told from
            // a result that is simply one.
            tank.armor_scale = 2.0f;
            tank.fire_scale = 1.0f;
            add_entry(host.data.tanks, tank);
        }
        // The rules are needed twice. The scale tables look up the host's level 1, and clearing
        // that entry changes their damage column even though the state still holds its own copy.
        host.solo_levels[1] = fake_level();
        state.solo_campaign = true;
        state.campaign_level = 1;
        state.campaign_rules = fake_level();
        state.game_running = true;
        me = add_player("Pilot", kNoTeam, ConnectionKind::local_client);
        give_tank(me, my_tank);
        host.def_a[my_tank] = *host.data.tanks.find("MediumTank");
        player(me).lives = 3;
        // The fires helper reads these logged timer events, and the tests on ticks and on the end
        // of the game count them.
        host.log_fires = true;
    }

    // What the round start does in a campaign.
    void start_level() {
        // The returned timer id has to land in the state, because the six-kill test finds the next
        // due tick through it.
        state.campaign_timer = start_campaign_ticks(state, host);
        spawn_level_bots(state, host);
    }

    // A bot is an object without an owner that the host still has. The player's tank is left out
    // by its owner, a destroyed bot by its missing object.
    std::vector<ObjectId> live_bots() const {
        std::vector<ObjectId> out;
        for (const auto& [object, owner] : state.object_owners) {
            if (owner.kind == kOwnerNone && host.objects.contains(object)) {
                out.push_back(object);
            }
        }
        return out;
    }

    // Reports the loss with the player's tank as the destroyer, which is what earns credit. The
    // object is erased only after the report, so it still exists while the loss is handled, and
    // live_bots cannot return it again afterwards.
    void kill_bot(ObjectId bot) {
        tank_destroyed(state, host, bot, 1, my_tank);
        host.objects.erase(bot);
    }

    std::vector<std::string> fires(std::string_view kind) const {
        std::vector<std::string> out;
        for (const std::string& call : host.calls_to("fire")) {
            // The space after the kind makes the match exact, so a longer kind with the same
            // beginning is not counted.
            if (call.starts_with("fire " + std::string(kind) + " ")) {
                out.push_back(call);
            }
        }
        return out;
    }

    // Looks through both ways of sending, so a count of 1 means that the text went out once in
    // all.
    std::vector<std::string> sends_containing(std::string_view text) const {
        std::vector<std::string> out;
        for (const std::string& call : host.calls) {
            if ((call.starts_with("send_to_player") || call.starts_with("deliver_message")) &&
                call.find(text) != std::string::npos) {
                out.push_back(call);
            }
        }
        return out;
    }
};

TEST(Campaign, SixCreditedKillsEndTheLevelAtTheFirstTickASecondAfterTheLast) {
    Campaign c;
    c.start_level();
    ASSERT_EQ(c.live_bots().size(), 4u);
    EXPECT_EQ(c.state.bots_alive, 4.0f);
    EXPECT_EQ(c.state.bots_spawned, 4.0f);
    for (const std::string& call : c.host.calls_to("spawn_tank")) {
        // Bronze only: light (0), medium (3) or heavy (6), of nobody.
        EXPECT_TRUE(call.starts_with("spawn_tank 0 0 0") || call.starts_with("spawn_tank 3 0 0") ||
                    call.starts_with("spawn_tank 6 0 0"))
            << call;
    }
    for (const std::string& call : c.host.calls_to("set_tank_team")) {
        EXPECT_NE(call.find("\"Red\""), std::string::npos) << call;
    }

    // Three kills, the second and third within 2500 ms of the one before.
    const std::vector<ObjectId> first = c.live_bots();
    c.host.advance_to(3000, c.state);
    c.kill_bot(first[0]);
    c.host.advance_to(4000, c.state);
    c.kill_bot(first[1]);
    c.host.advance_to(4500, c.state);
    c.kill_bot(first[2]);
    // Each kill is worth 50 for a bronze bot. The second comes 1000 ms after the first and counts
    // 5-fold (250), the third 500 ms after that and counts 10-fold (500), which gives 800.
    EXPECT_EQ(c.player(c.me).campaign_score, 50.0 + 250.0 + 500.0);
    EXPECT_EQ(c.player(c.me).quick_shots, 2u);
    EXPECT_EQ(c.sends_containing("Quick-shot"),
              (std::vector<std::string>{
                  "send_to_player 1 2000 BottomPrint \"x5 Quick-shot bonus!\" \"2\" \"2\"",
                  "send_to_player 1 2000 BottomPrint \"x10 Quick-shot bonus!\" \"2\" \"2\""}));
    EXPECT_EQ(c.sends_containing("SPQuick").size(), 2u);
    EXPECT_EQ(c.sends_containing("score \"800\"").size(), 1u);
    EXPECT_EQ(c.player(c.me).class_kills[0], 3u);

    // The rest of the six as the ticks bring them; the sixth half a second
    // before a tick.
    for (int kills = 3; kills < 5;) {
        const std::vector<ObjectId> bots = c.live_bots();
        if (bots.empty()) {
            c.host.advance_by(5000, c.state);
            continue;
        }
        // 3000 ms is longer than the quick-shot time of 2500 ms, so these kills stay outside the
        // bonus window.
        c.host.advance_by(3000, c.state);
        c.kill_bot(bots.front());
        ++kills;
    }
    EXPECT_TRUE(c.fires("EndGame").empty());
    // Five bots are dead here, so the loop ends once the sixth has been spawned and is the only
    // one alive. The time limit inside turns a spawn that never comes into a failure instead of an
    // endless loop.
    while (c.live_bots().empty() || c.state.bots_spawned < 6.0f) {
        c.host.advance_by(5000, c.state);
        ASSERT_LT(c.host.now, 200000u) << "no sixth bot came";
    }
    const std::uint32_t next_tick = c.host.timer_due.at(*c.state.campaign_timer);
    c.host.advance_to(next_tick - 500, c.state);
    c.kill_bot(c.live_bots().front());
    EXPECT_EQ(c.state.bots_killed, 6.0f);
    EXPECT_EQ(c.state.bots_spawned, 6.0f);

    // This tick falls 500 ms after the last kill, too early to end the level. The next one, 5500
    // ms after the kill, ends it.
    c.host.advance_to(next_tick, c.state);
    EXPECT_TRUE(c.fires("EndGame").empty()) << "ended within the second after the kill";
    c.host.advance_to(next_tick + 5000, c.state);
    EXPECT_EQ(c.fires("EndGame"),
              (std::vector<std::string>{"fire EndGame " + std::to_string(next_tick + 5000)}));
    EXPECT_FALSE(flag_set(c.state.game_running));
    // No tick follows the end.
    const std::size_t ticks = c.fires("CampaignTick").size();
    c.host.advance_by(60000, c.state);
    EXPECT_EQ(c.fires("CampaignTick").size(), ticks);
    // Ending the level by kills records no result; the tests of the last life show where a result
    // is recorded.
    EXPECT_TRUE(c.host.calls_to("record_solo_result").empty());
}

TEST(Campaign, TheLastLifeEndsTheGameRecordsOnceAndStopsTheTicks) {
    Campaign c;
    c.player(c.me).lives = 2;
    c.player(c.me).campaign_score = 1234.0;
    c.start_level();
    const ObjectId bot = c.live_bots().front();

    // The first loss takes the lives from 2 to 1, which costs a message but neither ends the game
    // nor records the score.
    tank_destroyed(c.state, c.host, c.my_tank, 1, bot);
    EXPECT_EQ(c.player(c.me).lives, 1);
    EXPECT_EQ(c.sends_containing("lives \"1\"").size(), 1u);
    EXPECT_EQ(c.sends_containing("Your brain has been separated").size(), 1u);
    EXPECT_TRUE(c.host.calls_to("record_solo_result").empty());

    c.host.advance_to(7000, c.state);
    c.give_tank(c.me, 901);
    // From here the log holds only what the last life causes, so the single record checked at the
    // end cannot come from the earlier loss.
    c.host.calls.clear();
    tank_destroyed(c.state, c.host, 901, 1, bot);
    EXPECT_EQ(c.player(c.me).lives, 0);
    EXPECT_EQ(c.player(c.me).deaths, 2u);
    EXPECT_EQ(c.sends_containing("G A M E  O V E R"),
              (std::vector<std::string>{
                  "send_to_player 1 2000 CenterPrint \"G A M E  O V E R\" \"0\" \"2\""}));
    EXPECT_EQ(c.host.calls_to("record_solo_result"),
              (std::vector<std::string>{"record_solo_result 1234"}));

    // Another tank of the player lost after the end records nothing more,
    // and no tick comes again.
    c.give_tank(c.me, 902);
    // No destroyer is named this time; the point is that a further loss leaves the record count at
    // one.
    tank_destroyed(c.state, c.host, 902, 0, 0);
    const std::size_t ticks = c.fires("CampaignTick").size();
    c.host.advance_by(60000, c.state);
    EXPECT_EQ(c.fires("CampaignTick").size(), ticks);
    EXPECT_EQ(c.host.calls_to("record_solo_result").size(), 1u);
}

TEST(Campaign, APlayerWithoutALivesValueIsOutAtOnceAndTheTicksStop) {
    Campaign c;
    c.player(c.me).lives.reset();
    c.player(c.me).lives = 1;  // the first tick needs lives to run
    c.start_level();
    c.host.advance_to(5000, c.state);
    ASSERT_EQ(c.fires("CampaignTick").size(), 1u);
    // Taking the value away after the first tick sets up the case: the loss counts down from
    // nothing to -1, which ends the game like 0 does. With no score set, 0 is recorded.
    c.player(c.me).lives.reset();
    tank_destroyed(c.state, c.host, c.my_tank, 0, 0);
    EXPECT_EQ(c.player(c.me).lives, -1);
    EXPECT_EQ(c.host.calls_to("record_solo_result"),
              (std::vector<std::string>{"record_solo_result 0"}));
    c.host.advance_by(30000, c.state);
    EXPECT_EQ(c.fires("CampaignTick").size(), 1u);
}

TEST(Campaign, ABotLostWithoutCreditIsReplacedByAGoldHeavyTank) {
    Campaign c;
    c.start_level();
    const std::vector<ObjectId> bots = c.live_bots();
    c.host.calls.clear();
    // One bot shot by another: no credit, a heavy one comes at once.
    tank_destroyed(c.state, c.host, bots[0], 1, bots[1]);
    c.host.objects.erase(bots[0]);
    EXPECT_EQ(c.state.bots_killed, 0.0f);
    // The loss and its replacement cancel out: 4 spawned and 4 alive, as before, so an uncredited
    // loss does not use up one of the level's six bots.
    EXPECT_EQ(c.state.bots_spawned, 4.0f);
    EXPECT_EQ(c.state.bots_alive, 4.0f);
    const std::string heavy = std::to_string(*c.host.data.tanks.find("GoldHeavyTank"));
    ASSERT_EQ(c.host.calls_to("spawn_tank").size(), 1u);
    EXPECT_TRUE(c.host.calls_to("spawn_tank")[0].starts_with("spawn_tank " + heavy + " 0 0"));
    EXPECT_FALSE(c.player(c.me).campaign_score);

    // A player with no lives left earns nothing either.
    c.player(c.me).lives = 0;
    // The destroyer is the player's tank again, so only the missing lives can be the reason that
    // this kill earns nothing.
    c.kill_bot(bots[1]);
    EXPECT_EQ(c.state.bots_killed, 0.0f);
    EXPECT_FALSE(c.player(c.me).campaign_score);
}

TEST(Campaign, WithoutLevelRulesEveryDrawnBotIsAGoldHeavyTank) {
    Campaign c;
    // Only the level number is removed. The state's rules still say bronze only, yet they do not
    // apply without it.
    c.state.campaign_level.reset();
    for (int i = 0; i < 5; ++i) {
        spawn_enemy_bot(c.state, c.host, std::nullopt);
    }
    const std::string heavy = std::to_string(*c.host.data.tanks.find("GoldHeavyTank"));
    ASSERT_EQ(c.host.calls_to("spawn_tank").size(), 5u);
    for (const std::string& call : c.host.calls_to("spawn_tank")) {
        EXPECT_TRUE(call.starts_with("spawn_tank " + heavy + " ")) << call;
    }
}

TEST(Campaign, ScaleFactorsThatWouldBeInfiniteFallBackToOne) {
    struct Case {
        const char* what;
        float damage;
        float armour;
        float fire;
        const char* bronze_light_row;
    };
    // The test classes' own scales are 1, 2, 1.
    const Case kCases[] = {
        {"the first level", 0.4f, 0.2f, 0.5f, "BronzeLightTank 0.4 10 2"},
        {"a zero armour scale", 0.4f, 0.0f, 0.5f, "BronzeLightTank 0.4 2 2"},
        {"zero armour and fire", 1.0f, 0.0f, 0.0f, "BronzeLightTank 1 2 1"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        Campaign c;
        load_tank_scales(c.state, c.host);
        // Loading the scales sends a table of its own, which has to leave the log so that the one
        // counted below comes from set_level_scales.
        c.host.calls.clear();
        set_level_scales(c.state, c.host, k.damage, k.armour, k.fire);
        const std::vector<std::string> tables = c.host.calls_to("set_scale_table");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_TRUE(
            tables[0].starts_with("set_scale_table [" + std::string(k.bronze_light_row) + ","))
            << tables[0];
    }
    // Without a level 1 the table keeps the classes' own armour and fire.
    Campaign c;
    c.host.solo_levels.clear();
    load_tank_scales(c.state, c.host);
    // Damage has no such fallback: the row shows 0 there, not the class's own 1, followed by
    // armour 2 and fire 1.
    EXPECT_TRUE(c.host.calls_to("set_scale_table")[0].starts_with(
        "set_scale_table [BronzeLightTank 0 2 1,"))
        << c.host.calls_to("set_scale_table")[0];
}

TEST(Campaign, ALevelStartTakesTheHostsLevelAndAsksForAFreshStartOnlyFirst) {
    Campaign c;
    // An unset counter is what makes the first request ask for a fresh start; once the first start
    // has set it to 1, the second asks with false.
    c.state.campaign_counter.reset();
    c.host.solo_start_result = SoloStart{"missions/kr1_1.ron", fake_level(), 1, 1};
    EXPECT_EQ(start_campaign_level(c.state, c.host), "missions/kr1_1.ron");
    EXPECT_EQ(c.state.campaign_level, 1u);
    EXPECT_EQ(c.state.campaign_counter, 1u);
    EXPECT_EQ(c.state.campaign_rules, fake_level());
    // With no result from the host the start yields an empty mission path, and the counter keeps
    // its earlier value.
    c.host.solo_start_result.reset();
    EXPECT_EQ(start_campaign_level(c.state, c.host), "");
    EXPECT_EQ(c.host.calls_to("start_solo_level"),
              (std::vector<std::string>{"start_solo_level true", "start_solo_level false"}));
    EXPECT_EQ(c.state.campaign_counter, 1u);
}

}  // namespace
}  // namespace kr::gameplay
