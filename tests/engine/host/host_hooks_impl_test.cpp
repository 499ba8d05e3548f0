/*
 * Exercises HostRulesHooks, the object through which the game rules act on the host, by calling a
 * hook and then looking at the HostContext it changed. The plain tests build a bare context, the
 * file tests point host.user.dir at a temporary directory and read back what was written, and the
 * built-in tests run a real mission. Object hooks have two paths: without a current world they
 * work on match.pending_objects, and with one they work on the world's registry. Both paths are
 * covered, so a change to one should be checked against the other.
 */
#include "engine/host/host_hooks_impl.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/menu/menu_states.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "gameplay/server_state.h"
#include "shell/banlist.h"
#include "shell/roster.h"
#include "support/dev_asset_host.h"
#include "support/recording_audio.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

using HostRulesHooksBuiltin = test::DevAssetHost;

// A port request skips leading blanks, takes an optional sign and stops at the first character
// that is not a digit. The result is clamped to 0 through 65535, so "  -5" gives 0 and "70000"
// gives 65535, and text without digits gives 0.
TEST(HostRulesHooksText, PortRequestsAndTankSettings) {
    struct PortCase {
        const char* text;
        std::uint16_t port;
    };
    const PortCase kPorts[] = {{"  -5", 0}, {"70000", 65535},    {"123abc", 123},
                               {"   ", 0},  {"\t+28000", 28000}, {"", 0}};
    for (const PortCase& c : kPorts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_port_request(c.text), c.port);
    }
    EXPECT_EQ(parse_tank_setting("3"), shell::SettingValue(shell::IntForm{3}));
    EXPECT_EQ(parse_tank_setting("+3"), shell::SettingValue(shell::IntForm{3}));
    EXPECT_EQ(parse_tank_setting("2.5"), shell::SettingValue(shell::FloatForm{2.5f}));
    // A minus sign rules out the integer form, so "-1" becomes the float -1.0, while "+3" stays an
    // integer.
    EXPECT_EQ(parse_tank_setting("-1"), shell::SettingValue(shell::FloatForm{-1.0f}));
    EXPECT_EQ(parse_tank_setting("Scout"), shell::SettingValue(shell::TextForm{"Scout"}));
}

// With no world to hold them, spawned tanks become pending objects with ids of their own, and the
// setters write into those records. The transform is kept as the text it was given and comes back
// unchanged.
TEST(HostRulesHooksObjects, ATankMadeBeforeTheWorldKeepsWhatTheRulesSet) {
    HostContext host;
    host.console.log.echo = false;
    auto data = std::make_shared<gameplay::GameplayData>();
    gameplay::TankEntry tank;
    tank.name = "Scout";
    data->tanks.entries.push_back(tank);
    // The name index is filled by hand and must agree with the position in entries, here 0.
    data->tanks.index.emplace("Scout", 0);
    host.data.gameplay_data = data;
    HostRulesHooks hooks(host);

    const auto id = hooks.spawn_tank(0, gameplay::kOwnerPlayer, 4);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 1u);
    EXPECT_EQ(hooks.spawn_tank(0, 0, 0), 2u);
    hooks.set_tank_name(*id, "Ace");
    hooks.set_tank_team(*id, "Green");
    hooks.set_object_transform(*id, "1 2 3 0 0 1 90");
    ASSERT_EQ(host.rules.match.pending_objects.size(), 2u);
    const PendingObject& p = host.rules.match.pending_objects[0];
    EXPECT_EQ(p.name, "Ace");
    EXPECT_EQ(p.team, "Green");
    EXPECT_EQ(p.owner_id, 4u);
    EXPECT_EQ(hooks.object_transform(*id), "1 2 3 0 0 1 90");
    EXPECT_TRUE(hooks.object_exists(*id));
    EXPECT_EQ(hooks.object_def_index(*id), 0u);
    // Without a current world nothing is found by name.
    EXPECT_FALSE(hooks.find_object_by_name("Ace"));

    // The table index is found through the stored definition name, so clearing that name leaves
    // the object without an index.
    host.rules.match.pending_objects[1].definition.clear();
    EXPECT_FALSE(hooks.object_def_index(2));

    hooks.remove_object(*id);
    EXPECT_FALSE(hooks.object_exists(*id));
    // Only one pending object is left at this point, yet the next id is 3: a removed id is not
    // handed out again, and ids do not follow the size of the list.
    EXPECT_EQ(hooks.spawn_tank(0, 0, 0), 3u);
}

TEST(HostRulesHooksSettings, SettingsTimersAndTheConsole) {
    HostContext host;
    host.console.log.echo = false;
    HostRulesHooks hooks(host);
    // The text is parsed on the way in, so "3" is stored as an integer and not as text.
    hooks.set_setting(gameplay::SettingKey::player_tank, "3");
    ASSERT_NE(shell::find_setting_value(host.user.vars, "player.tank"), nullptr);
    EXPECT_EQ(*shell::find_setting_value(host.user.vars, "player.tank"),
              shell::SettingValue(shell::IntForm{3}));
    hooks.set_setting(gameplay::SettingKey::max_players, "8");
    EXPECT_EQ(hooks.get_setting(gameplay::SettingKey::max_players), "8");

    const std::uint32_t timer = hooks.schedule_event(100);
    EXPECT_NE(timer, 0u);
    // The clock has not moved since the event was scheduled, so a true result means that the timer
    // is still queued, not that its 100 has run out.
    EXPECT_TRUE(host_timer_due(host.timers, timer));
    hooks.cancel_event(timer);
    // Cancelling a timer that is already gone is allowed and changes nothing.
    hooks.cancel_event(timer);
    EXPECT_FALSE(host_timer_due(host.timers, timer));

    hooks.console_print("one");
    hooks.console_error("two");
    ASSERT_EQ(host.console.log.lines.size(), 2u);
    EXPECT_EQ(host.console.log.lines[1].level, LogLevel::error);

    hooks.set_port_request("  -5");
    EXPECT_EQ(host.session.block.requested_port, 0);
    hooks.list_on_master();
    EXPECT_TRUE(host.session.block.list_on_master);
    hooks.unlist_from_master();
    EXPECT_FALSE(host.session.block.list_on_master);
    hooks.set_player_text(3, "a");
    // A second text for the same player replaces the first.
    hooks.set_player_text(3, "b");
    EXPECT_EQ(host.rules.match.player_texts.at(3), "b");
}

// A HUD command of the rules for the player at this machine is carried out
// as its client carries out the server's: the HUD's records, and the
// engine's own steps of the solo game over and of target practice's end.
TEST(HostRulesHooksMessages, TheLocalPlayersHudCommandsTakeTheEnginesSteps) {
    HostContext host;
    host.console.log.echo = false;
    host.menu.states.emplace(create_menu_states(900.0f));
    // A clock other than zero shows that the game-over step is queued at the current time, 7000,
    // with no delay added.
    host.timers.clock_ms = 7000;
    HostRulesHooks hooks(host);
    hooks.deliver_message(gameplay::kTargetPlayer, 2001, {gameplay::HudKind::lives, "7"});
    EXPECT_EQ(host.client.client_play.hud.lives_text, " X 7");

    hooks.deliver_message(gameplay::kTargetPlayer, 2001, {gameplay::HudKind::soloGameOver, ""});
    ASSERT_EQ(host.timers.queue.size(), 1u);
    EXPECT_EQ(host.timers.queue.begin()->first.first, 7000u);
    EXPECT_EQ(host.timers.queue.begin()->second, HostTimerKind::solo_game_end);

    hooks.deliver_message(gameplay::kTargetPlayer, 2001,
                          {gameplay::HudKind::targetPracticeDone, ""});
    // Target practice's end brings time almost to a standstill through the time scale and fills in
    // the dialog text.
    EXPECT_EQ(host.time_scale, shell::SettingValue(shell::FloatForm{0.00001f}));
    EXPECT_FALSE(host.client.received.dialog_text.empty());
}

class HostRulesHooksFiles : public test::TempDirTest {};

// The rules' bots come from the settings, the solo record is the selected
// player's completed missions, and a solo result raises the best score and
// writes players.ron.
TEST_F(HostRulesHooksFiles, BotsAndTheSoloRecordComeFromTheSettingsAndThePlayers) {
    HostContext host;
    host.console.log.echo = false;
    host.user.dir = dir_;
    HostRulesHooks hooks(host);
    shell::set_setting_string(host.user.vars, "server.max_bots", "2");
    shell::set_setting_string(host.user.vars, "server.bot.1", "Tiger");
    EXPECT_EQ(hooks.bot_slots(), read_bot_slots(host.user.vars));
    // Two slots come back although only the first bot is named here, so the count follows
    // server.max_bots and not the number of names.
    EXPECT_EQ(hooks.bot_slots().size(), 2u);

    // The new player is also the selected one, which is why solo_player_record can read its record
    // without a further call. It starts at 0 and reaches 2 after two recorded games.
    ASSERT_TRUE(shell::create_player(host.user.files.roster, "Ace", host.user.vars).ok());
    EXPECT_EQ(hooks.solo_player_record(), 0.0);
    shell::record_game_stats(host.user.files.roster, 1, 0);
    shell::record_game_stats(host.user.files.roster, 1, 0);
    EXPECT_EQ(hooks.solo_player_record(), 2.0);

    // The score is stored as a whole number, so 1234.4 becomes 1234.
    hooks.record_solo_result(1234.4);
    EXPECT_EQ(shell::player_hiscore(host.user.files.roster, 0), 1234u);
    // The file is parsed again from disk, which shows that recording the result saved it without a
    // separate call.
    const auto saved = shell::load_players_text(read(dir_ / "players.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(shell::player_hiscore(*saved, 0), 1234u);
}

// A ban's end is the current time plus the given seconds, with a negative time counted as 0. If
// the readings are 1000 and 1001, Ace's ban ends at 1060 or 1061 and Bob's at 1000 or 1001. The
// list in memory keeps both, while the saved file leaves out the one that has ended.
TEST_F(HostRulesHooksFiles, ABanHoldsForItsTimeAndIsSaved) {
    HostContext host;
    host.console.log.echo = false;
    host.user.dir = dir_;
    HostRulesHooks hooks(host);
    const auto unix_now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The bans are dated between these two readings, however long a busy
    // machine holds the test between them.
    const auto before = unix_now();
    hooks.ban_player("Ace", "IP:10.0.0.7:28000", "60");
    hooks.ban_player("Bob", "IP:10.0.0.8:28000", "  -5");
    const auto after = unix_now();
    ASSERT_EQ(host.user.files.bans.bans.size(), 2u);
    EXPECT_EQ(host.user.files.bans.bans[0].guid, "Ace");
    EXPECT_GE(host.user.files.bans.bans[0].until, before + 60);
    EXPECT_LE(host.user.files.bans.bans[0].until, after + 60);
    EXPECT_GE(host.user.files.bans.bans[1].until, before);
    EXPECT_LE(host.user.files.bans.bans[1].until, after);
    // Bob's ban has already ended: it is not written.
    const auto saved = shell::read_banlist_file(read(dir_ / "banlist.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->bans, std::vector<shell::Ban>{host.user.files.bans.bans[0]});
}

TEST_F(HostRulesHooksBuiltin, TheLocalPlayerJoinsABuiltInMissionAndPassesTheLoadPhases) {
    ASSERT_TRUE(hooks.mission_exists("missions/kr1_5.ron"));
    EXPECT_FALSE(hooks.load_mission("missions/kr1_5.ron").empty());
    // The count of progress events is compared with this size further down. An empty table would
    // still produce one progress event, so that comparison needs at least one entry.
    ASSERT_FALSE(host.data.defs.entries.empty());

    host_start_server(host, hooks, "missions/kr1_5.ron");
    for (const ConsoleLine& line : host.console.log.lines) {
        // The lighting line of the load's third phase is the one at level 2.
        if (line.text != "Lighting mission....") {
            EXPECT_NE(line.level, LogLevel::error) << line.text;
        }
    }
    EXPECT_TRUE(hooks.has_mission());
    ASSERT_TRUE(host.link.server_end);
    const auto player = local_match_player(host.link, host.rules);
    ASSERT_TRUE(player);
    EXPECT_EQ(hooks.player_address(*player_connection(host.rules.match, *host.link.server_end)),
              "local");

    HostParts parts(host, hooks);
    // The loop has no early exit: 200 ticks must be enough for the whole load, and the extra ones
    // would show up a phase or message that is sent twice.
    for (int step = 0; step < 200; ++step) {
        host_tick(host, hooks, parts);
    }
    for (const ConsoleLine& line : host.console.log.lines) {
        // The lighting line of the load's third phase is the one at level 2.
        if (line.text != "Lighting mission....") {
            EXPECT_NE(line.level, LogLevel::error) << line.text;
        }
    }
    // The download progress, then the objects, then the game.
    EXPECT_EQ(sink.count(7), host.data.defs.entries.size());
    EXPECT_EQ(sink.count(8), 1u);
    EXPECT_EQ(sink.count(9), count_loadable_objects(host.mission));
    // Without this, a mission with no loadable objects would let the line before pass as 0 equal
    // to 0.
    EXPECT_GT(sink.count(9), 0u);
    EXPECT_TRUE(host.link.mission_sent.contains(*host.link.server_end));
    EXPECT_EQ(sink.count_messages<gameplay::MissionStartPhase2>(), 1u);
    EXPECT_EQ(sink.count_messages<gameplay::MissionStartPhase3>(), 1u);
    EXPECT_EQ(sink.count_messages<gameplay::MissionStart>(), 1u);
    // Its tank, made before the world exists, is what it controls; it is in
    // the game, and the menus heard so after the objects.
    const auto control = host.link.control_objects.find(*host.link.server_end);
    ASSERT_NE(control, host.link.control_objects.end());
    EXPECT_TRUE(hooks.object_exists(control->second));
    EXPECT_TRUE(host.link.entered.contains(*host.link.server_end));
    ASSERT_EQ(sink.count(1), 1u);
    // Entering the game must be the last event, after the progress of the objects.
    EXPECT_EQ(sink.events.back().kind(), 1u);
}

// Builds the world directly from the loaded mission instead of ticking through the load, then runs
// the object hooks on their world path.
TEST_F(HostRulesHooksBuiltin, InTheWorldOfTheLoadedMissionTanksArePlacedAndPowerUpsChangeKind) {
    host_start_server(host, hooks, "missions/kr1_5.ron");
    ASSERT_TRUE(host.mission.loaded);
    game::FieldsStore fields = game::new_fields_store();
    // The store is filled from the host's definitions before it is moved into the world, and must
    // not be used after that.
    game::rebuild_fields_store(fields, host.data.defs, std::nullopt);
    const std::string root = assets::path_to_text(host.data.asset_dir);
    Result<Game> built = load_mission_into_world(root, root + "/missions", *host.mission.loaded,
                                                 std::move(fields), 1);
    ASSERT_TRUE(built.ok()) << built.error();
    host.world.game = std::move(built).value();
    // The hooks act on the world only while it belongs to the loaded mission; otherwise the spawn
    // below would end up among the pending objects.
    ASSERT_TRUE(world_is_current(host.world, host.mission));

    const gameplay::GameplayData& data = hooks.game_data();
    const auto heavy = data.tanks.find("GoldHeavyTank");
    ASSERT_TRUE(heavy);
    const auto tank = hooks.spawn_tank(*heavy, gameplay::kOwnerPlayer, 7);
    ASSERT_TRUE(tank);
    EXPECT_TRUE(host.rules.match.pending_objects.empty());
    hooks.set_tank_name(*tank, "Ace");
    hooks.set_tank_team(*tank, "Blue");
    hooks.set_object_transform(*tank, "10 20 30");
    EXPECT_EQ(hooks.object_def_index(*tank), heavy);
    // The world stands the tank on the terrain at that point.
    EXPECT_EQ(hooks.object_transform(*tank).rfind("10 20 ", 0), 0u)
        << hooks.object_transform(*tank);
    const gameplay::ObjectEntry* entry = gameplay::object_entry(host.world.game->registry, *tank);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->player, 7u);
    // The team name given to the hook is kept in the registry as a number, 2 for Blue.
    EXPECT_EQ(entry->team, 2u);
    EXPECT_FALSE(hooks.tank_is_destroyed(*tank));

    // The mission's power-up spots, and a second kind for one of them.
    std::optional<gameplay::ObjectId> spot;
    for (const auto& [id, e] : host.world.game->registry.entries) {
        // Map objects of other sorts share this kind, so the definition name must also be found in
        // the power-up table. The first match is enough.
        if (e.kind == gameplay::kMapObjectLink && data.power_ups.find(e.def_name)) {
            spot = id;
            break;
        }
    }
    ASSERT_TRUE(spot);
    ASSERT_GE(data.power_ups.entries.size(), 2u);
    const std::uint16_t before = *hooks.object_def_index_b(*spot);
    // Picks an index that surely differs: 1 if the spot holds 0, otherwise 0. The check for at
    // least two entries keeps 1 within the table.
    const std::uint16_t other = before == 0 ? 1 : 0;
    hooks.set_object_def_b(*spot, other);
    EXPECT_EQ(hooks.object_def_index_b(*spot), other);

    hooks.remove_object(*tank);
    EXPECT_FALSE(hooks.object_exists(*tank));

    // A mission item of the rules (the scrum or practice ball) is a flag of
    // the world, not a power-up.
    ASSERT_FALSE(data.flags.entries.empty());
    const std::size_t flags_before = host.world.game->world.flags.size();
    // The argument is an index into the flags table, which is why that table must not be empty.
    const auto ball = hooks.spawn_mission_item(0);
    ASSERT_TRUE(ball);
    const gameplay::ObjectEntry* ball_entry =
        gameplay::object_entry(host.world.game->registry, *ball);
    ASSERT_NE(ball_entry, nullptr);
    EXPECT_EQ(ball_entry->kind, gameplay::kFlagLink);
    EXPECT_EQ(host.world.game->world.flags.size(), flags_before + 1);
}

}  // namespace
}  // namespace kr::engine
