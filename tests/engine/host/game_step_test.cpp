// The host's game step on the development asset set: the game follows the
// loaded mission, takes in the tanks the rules asked for early, feeds the
// players' inputs, steps the world and hands kills, pick-ups and departures
// to the rules in their order.

#include "engine/host/game_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/layout.h"
#include "engine/client/client_replication.h"
#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "game/world.h"
#include "gameplay/bots.h"
#include "gameplay/object_events.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_start.h"
#include "gameplay/server_state.h"
#include "net/client.h"
#include "platform/ascii.h"
#include "support/dev_asset_host.h"
#include "support/memory_network.h"
#include "support/tank_shapes.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

constexpr std::string_view kMission = "missions/kr1_5.ron";
// At 32 ms a tick this is 60,000 ms, which the dedicated test checks against the world clock.
constexpr int kMinuteOfTicks = 1875;

// Tests here work at two depths. tick() runs the whole host tick, connections and load phases
// included, while others put a mission into host.mission.loaded by hand and call tick_mission_step
// and game_tick directly, so that only the building of the world or one step of it is at work.
class GameStep : public test::DevAssetHost {
protected:
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            host_tick(host, hooks, parts);
        }
    }

    // Hands back copies in log order, so a result stays usable when later ticks add lines to the
    // log.
    std::vector<ConsoleLine> lines_starting(std::string_view prefix) const {
        std::vector<ConsoleLine> out;
        for (const ConsoleLine& line : host.console.log.lines) {
            if (line.text.starts_with(prefix)) {
                out.push_back(line);
            }
        }
        return out;
    }

    // The tank the local player's connection controls, once it has one.
    std::optional<game::EntityId> local_tank() const {
        if (!host.world.game) {
            return std::nullopt;
        }
        return local_tank_handle(host.link, *host.world.game);
    }

    // Takes the same hook the rules use. With a world present the tank is entered in its registry
    // at once; without one it waits in pending_objects under an id that is already final. A failed
    // spawn is reported by EXPECT and gives 0, since gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    gameplay::ObjectId spawn_heavy_tank(gameplay::PlayerId owner) {
        const auto heavy = hooks.game_data().tanks.find("GoldHeavyTank");
        EXPECT_TRUE(heavy);
        const auto id = hooks.spawn_tank(*heavy, gameplay::kOwnerPlayer, owner);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }

    // A mission without terrain, for the mission step alone.
    LoadedMission bare_mission(std::uint32_t generation) const {
        // The generation is what marks a mission as new to the mission step. Two missions set one
        // after the other need different numbers, or the second is not built.
        LoadedMission mission;
        mission.generation = generation;
        return mission;
    }

    // A free-for-all server with the default bots, which one player joins:
    // the round and the bots start with it.
    void play_a_minute_with_bots(bool dedicated) {
        {
            // The inner block ends this reference before the same state is lent to createServer
            // below.
            gameplay::ServerState& state = change_server_state(host.rules);
            state.dedicated = dedicated;
            state.teams = false;
            gameplay::set_default_bot_roster(state);
        }
        lend_server_state_or_stop(host.rules, hooks,
                                  [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                      gameplay::createServer(state, h, true, kMission);
                                  });
        HostClientSide client_side(host, hooks);
        // The client can only join a server that exists, so this comes after createServer. The
        // rounds and bots wait for this player, even on a dedicated server.
        host.local_games.connect_local_client(hooks, client_side,
                                              std::vector<std::string>{"Tester", "", "1"});
        // The first of these ticks both builds the world and steps it, so the count of ticks is
        // also the count of steps.
        tick(kMinuteOfTicks);
    }

    // Built from members of the base class, which are constructed before this one.
    HostParts parts{host, hooks};
};

TEST_F(GameStep, AStartedServerBuildsItsGameAtTheNextTickAndStepsItFromThenOn) {
    host_start_server(host, hooks, kMission);
    ASSERT_TRUE(host.mission.loaded);
    EXPECT_FALSE(host.world.game);

    tick();
    ASSERT_TRUE(host.world.game);
    // Refers into host.world.game, so it holds only while that game does. After the long run of
    // ticks below the game is read through the host again.
    const Game& built = *host.world.game;
    EXPECT_EQ(built.role, GameRole::Hosted);
    EXPECT_EQ(built.generation, host.mission.loaded->generation);
    EXPECT_EQ(built.mission_dir, assets::path_to_text(host.data.asset_dir / "missions"));
    ASSERT_TRUE(built.world.terrain);
    EXPECT_GT(built.world.statics.size(), 0u);
    EXPECT_GT(built.world.map_objects.size(), 0u);
    // Put together from the world's own counts, so the check follows the mission's content and
    // needs no numbers of its own.
    const std::string expected = "Simulation: " + std::to_string(built.world.statics.size()) +
                                 " statics, " + std::to_string(built.world.map_objects.size()) +
                                 " triggers, terrain true";
    auto built_lines = lines_starting("Simulation:");
    ASSERT_EQ(built_lines.size(), 1u);
    EXPECT_EQ(built_lines[0].text, expected);
    EXPECT_EQ(built_lines[0].level, LogLevel::normal);
    // Copied out as a number, to be compared after the further ticks.
    const std::int64_t clock = built.world.clock_ms;

    // The local player comes through the load phases and gets its tank.
    tick(199);
    ASSERT_TRUE(host.world.game);
    EXPECT_EQ(lines_starting("Simulation:").size(), 1u) << "the game was built again";
    // 199 ticks of 32 ms add 6368 ms. A skipped step would leave the clock short, and a rebuilt
    // world would have started it over.
    EXPECT_EQ(host.world.game->world.clock_ms, clock + 199 * 32);
    const auto tank = local_tank();
    ASSERT_TRUE(tank);
    // The flag must be set on the local player's tank and clear on the others, so both directions
    // are checked in one comparison.
    for (const game::Tank& t : host.world.game->world.tanks) {
        EXPECT_EQ(t.player_controlled, t.id == *tank) << t.id;
    }
    EXPECT_TRUE(host.world.game->step_start_transforms.contains(*tank));
    EXPECT_TRUE(host.world.game->step_start_turrets.contains(*tank));
    // A game with a window runs the engine loops of its tanks.
    EXPECT_TRUE(host.client.event_sounds.engine_voices.contains(*tank));

    // Hit hard, the local player is told to look for health, once.
    game::Tank* own = game::find_tank(host.world.game->world, *tank);
    ASSERT_NE(own, nullptr);
    // A warning needs an earlier sample of the same tank to compare with. Without a valid one the
    // next tick would only take the sample and print nothing.
    ASSERT_TRUE(host.world.game->warning_sample.valid);
    // One point past the threshold of 0.65 of what the tank can take: for a tank with 100 points
    // that is 66 against 65. The next step sees the damage cross the line.
    own->damage = own->params->damage_amount * 0.65f + 1.0f;
    tick();
    EXPECT_EQ(host.client.client_play.bottom_print.text,
              "<just:center>You need a health power-up!");
    EXPECT_TRUE(host.client.client_play.bottom_print.visible);
    // Emptied by hand so that a second warning would show up as new text. The damage is still
    // above the threshold, but it no longer crosses it.
    host.client.client_play.bottom_print.text.clear();
    tick();
    EXPECT_EQ(host.client.client_play.bottom_print.text, "");
    for (const ConsoleLine& line : host.console.log.lines) {
        // The lighting line of the load's third phase is the one at level 2.
        if (line.text != "Lighting mission....") {
            EXPECT_NE(line.level, LogLevel::error) << line.text;
        }
    }
}

TEST_F(GameStep, TanksTheRulesMadeBeforeTheWorldExistedEnterItUnderTheirIds) {
    host_start_server(host, hooks, kMission);
    ASSERT_FALSE(host.world.game);
    // With no world yet, the hooks below act on the waiting entry, so team, name and transform
    // must be kept there until the tank is made.
    const gameplay::ObjectId purple = spawn_heavy_tank(7);
    hooks.set_tank_team(purple, "Purple");
    hooks.set_tank_name(purple, "Ace");
    // The first three numbers are the position; the rest turn the tank and are not checked below.
    hooks.set_object_transform(purple, "12 -20 40 0 0 1 1.5707963");
    const gameplay::ObjectId orange = spawn_heavy_tank(8);
    hooks.set_tank_team(orange, "orange");
    ASSERT_EQ(host.rules.match.pending_objects.size(), 2u);

    tick();
    ASSERT_TRUE(host.world.game);
    EXPECT_TRUE(host.rules.match.pending_objects.empty());
    const Game& game = *host.world.game;
    // The two id counters must agree once the tanks are taken over. A later spell without a world
    // then goes on numbering where this registry stopped.
    EXPECT_EQ(host.rules.match.pending_counter, gameplay::next_object_id(game.registry));

    // The registry and the world keep the team differently: the registry's may be empty, while a
    // world tank always has a number.
    struct Case {
        gameplay::ObjectId id;
        std::optional<std::uint32_t> team;
        std::int32_t world_team;
        std::uint32_t owner;
        const char* name;
    };
    // Supplies the team number of a tank nobody assigned, which is what a team name without a
    // match must leave in place. "Purple" is matched and becomes 3; "orange" is not, so its entry
    // has no team.
    const game::Tank default_tank;
    const Case cases[] = {{purple, 3u, 3, 7, "Ace"},
                          {orange, std::nullopt, default_tank.team, 8, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, c.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, gameplay::kTankLink);
        EXPECT_EQ(entry->team, c.team);
        EXPECT_EQ(entry->player, c.owner);
        // The rules' id and the world's handle are separate numbers. The registry entry is the
        // link between them, so the tank is looked up through it.
        const game::Tank* tank = game::find_tank(game.world, entry->handle);
        ASSERT_NE(tank, nullptr);
        EXPECT_EQ(tank->team, c.world_team);
        EXPECT_EQ(tank->name, c.name);
    }
    // Placed where the rules put it, in x and y at least: the world stands
    // the tank on the ground.
    const game::Tank* placed =
        game::find_tank(game.world, gameplay::object_entry(game.registry, purple)->handle);
    // Half a metre of play, because the world has already been stepped once since the tank was
    // placed.
    EXPECT_NEAR(placed->position.x, 12.0f, 0.5f);
    EXPECT_NEAR(placed->position.y, -20.0f, 0.5f);
    // Every mission object was numbered after the tanks' reserved ids.
    for (const auto& [id, entry] : game.registry.entries) {
        // The two waiting tanks got their ids before the mission's objects were registered, so the
        // larger of the two is the bound for the rest.
        if (id != purple && id != orange) {
            EXPECT_GT(id, std::max(purple, orange)) << entry.name;
        }
    }
}

TEST_F(GameStep, ADedicatedServerWithBotsPlaysAMinuteAndTheRulesCountTheKills) {
    play_a_minute_with_bots(true);

    ASSERT_TRUE(host.world.game);
    EXPECT_EQ(host.world.game->role, GameRole::Dedicated);
    // The clock reaches the full 60,000 ms only if the tick that built the world stepped it as
    // well.
    EXPECT_EQ(host.world.game->world.clock_ms, kMinuteOfTicks * 32);
    EXPECT_EQ(lines_starting("Simulation:").size(), 1u);
    const gameplay::ServerState& state = read_server_state(host.rules);
    ASSERT_TRUE(state.bot_ids);
    EXPECT_EQ(state.bot_ids->size(), 6u);

    // Bots are entries of the same players map, so these sums cover them and the joined player. A
    // player without a count yet adds 0.
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
    for (const auto& [id, player] : state.players) {
        kills += player.kills.value_or(0);
        deaths += player.deaths.value_or(0);
    }
    // The rules keep a second tally of kills apart from the players' own. Both are fed by the same
    // kills and must give the same total.
    std::uint32_t stats_kills = 0;
    for (const auto& [id, stats] : state.kill_stats) {
        stats_kills += stats.kills;
    }
    const auto& counts = host.world.game->event_counts;
    // An event that did not happen has no entry in the map, so the lookup answers 0 where at()
    // would throw.
    const auto count_of = [&](const char* name) {
        const auto found = counts.find(name);
        return found == counts.end() ? std::uint64_t{0} : found->second;
    };
    const std::string figures =
        "kills " + std::to_string(kills) + ", deaths " + std::to_string(deaths) + ", Fired " +
        std::to_string(count_of("Fired")) + ", Killed " + std::to_string(count_of("Killed"));
    // Written to the test report, so the figures can be read after a passing run too.
    RecordProperty("figures", figures);
    EXPECT_GT(count_of("Fired"), 0u) << figures;
    EXPECT_GT(count_of("Damaged"), 0u) << figures;
    EXPECT_GT(count_of("Killed"), 0u) << figures;
    // Every tank destroyed was a player's or a bot's, and each death counted.
    EXPECT_EQ(count_of("Killed"), deaths) << figures;
    EXPECT_GT(kills, 0u) << figures;
    // A death without an attacker counts for the victim but gives nobody a kill, so deaths may run
    // ahead of kills but not the other way round.
    EXPECT_GE(deaths, kills) << figures;
    EXPECT_EQ(stats_kills, kills) << figures;
    // Every bot still has a tank the rules know it by: the dead came back.
    for (const gameplay::PlayerId bot : *state.bot_ids) {
        const auto tank = state.players.at(bot).tank;
        ASSERT_TRUE(tank) << bot;
        EXPECT_TRUE(hooks.object_exists(*tank)) << bot;
    }
    // Nothing is heard or shown on a dedicated server.
    EXPECT_TRUE(host.client.event_sounds.engine_voices.empty());
    EXPECT_TRUE(host.client.event_sounds.last_shot_times.empty());
    EXPECT_FALSE(host.world.game->warning_sample.valid);
    // Nothing is drawn either, so no pose is kept to draw between steps;
    // a window over the dedicated game draws its tanks between steps again.
    EXPECT_TRUE(host.world.game->step_start_transforms.empty());
    EXPECT_TRUE(host.world.game->step_start_turrets.empty());
    // The presence of a lookup is what counts as a window here, even one that finds no shape. The
    // role stays Dedicated, and the poses must be kept all the same.
    host.data.shape_lookup = [](const std::filesystem::path&) {
        return std::shared_ptr<const assets::Shape>();
    };
    tick();
    for (const game::Tank& tank : host.world.game->world.tanks) {
        // The list may still hold a tank already marked as removed, and no pose is expected for
        // such a one.
        if (!tank.removed) {
            EXPECT_TRUE(host.world.game->step_start_transforms.contains(tank.id)) << tank.id;
            EXPECT_TRUE(host.world.game->step_start_turrets.contains(tank.id)) << tank.id;
        }
    }
}

TEST_F(GameStep, AWindowWithoutSoundStillQueuesTheExplosionsItDraws) {
    // Done before the server starts, so the whole minute runs without sound. Only the audio is
    // gone; the window side of the host is still there, unlike in the dedicated run.
    host.audio.reset();
    play_a_minute_with_bots(false);

    ASSERT_TRUE(host.world.game);
    EXPECT_NE(host.world.game->role, GameRole::Dedicated);
    const auto exploded = host.world.game->event_counts.find("ProjectileExploded");
    ASSERT_NE(exploded, host.world.game->event_counts.end());
    // Without at least one explosion the check on the queue would say nothing about explosions.
    ASSERT_GT(exploded->second, 0u);
    // Nothing drew this frame's requests away: every explosion is still queued.
    EXPECT_FALSE(host.client.event_sounds.effect_requests.empty());
    EXPECT_FALSE(host.client.event_sounds.last_shot_times.empty());
}

TEST_F(GameStep, UnloadingDropsTheGameAndNoIdIsGivenOutTwice) {
    host_start_server(host, hooks, kMission);
    tick(200);
    ASSERT_TRUE(host.world.game);
    ASSERT_TRUE(local_tank());
    // The lowest id the next world may use. If the first world's counter stands at 200, for
    // example, the second world's objects start at 200 or above.
    const gameplay::ObjectId first_next = gameplay::next_object_id(host.world.game->registry);

    // The same mission loaded again is a new game, built from scratch, and a
    // new scene for the window.
    host.frame.scene_rebuild_requested = false;
    hooks.set_mission(kMission);
    // The hook raises the request itself, before any tick has run.
    EXPECT_TRUE(host.frame.scene_rebuild_requested);
    tick();
    ASSERT_TRUE(host.world.game);
    EXPECT_EQ(host.world.game->generation, host.mission.loaded->generation);
    EXPECT_EQ(lines_starting("Simulation:").size(), 2u);
    // The sample belongs to the game object, so the new game starts without one and the old tank's
    // damage cannot set off a warning here.
    EXPECT_FALSE(host.world.game->warning_sample.valid);
    for (const auto& [id, entry] : host.world.game->registry.entries) {
        EXPECT_GE(id, first_next) << entry.name;
    }
    // Taken from the second world just before it is unloaded; it is the bound for the waiting tank
    // and for the third world.
    const gameplay::ObjectId second_next = gameplay::next_object_id(host.world.game->registry);

    host.frame.scene_rebuild_requested = false;
    hooks.unload_mission();
    EXPECT_TRUE(host.frame.scene_rebuild_requested);
    tick();
    EXPECT_FALSE(host.world.game);
    // The registry goes away with the game, so its count must be handed to pending_counter first.
    // Otherwise the next tank asked for could get an id that was already in use.
    EXPECT_GE(host.rules.match.pending_counter, second_next);
    // Asked for while no world exists, a tank waits with an id of its own.
    const gameplay::ObjectId waiting = spawn_heavy_tank(1);
    EXPECT_GE(waiting, second_next);

    hooks.set_mission(kMission);
    tick();
    ASSERT_TRUE(host.world.game);
    EXPECT_TRUE(gameplay::object_tank_handle(host.world.game->registry, waiting));
    for (const auto& [id, entry] : host.world.game->registry.entries) {
        EXPECT_GE(id, second_next) << entry.name;
        // The waiting tank took its id before the third world was built, so it has the smallest id
        // in that world and the mission's objects follow it.
        if (id != waiting) {
            EXPECT_GT(id, waiting) << entry.name;
        }
    }
}

TEST_F(GameStep, ANewGameMakesItsTanksFromTheDefinitionsItWasBuiltWith) {
    host_start_server(host, hooks, kMission);
    tick();
    ASSERT_TRUE(host.world.game);
    // Gives -1 when the tank or its parameters cannot be found, a value no real speed has, so a
    // failed lookup cannot pass for an equal speed.
    const auto speed_of = [&](gameplay::ObjectId id) {
        const auto handle = gameplay::object_tank_handle(host.world.game->registry, id);
        const game::Tank* tank =
            handle ? game::find_tank(host.world.game->world, *handle) : nullptr;
        return tank != nullptr && tank->params ? tank->params->max_speed : -1.0f;
    };
    const float before = speed_of(spawn_heavy_tank(1));
    ASSERT_GT(before, 0.0f);

    // Points into the definition list itself, since the record has to be changed in place. It
    // holds only as long as nothing is added to or taken from that list.
    assets::DefRegistryEntry* heavy = nullptr;
    for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
        if (equals_ignore_ascii_case(entry.record.name, "GoldHeavyTank")) {
            heavy = &entry;
        }
    }
    ASSERT_NE(heavy, nullptr);
    // std::to_string writes six decimals. The exact comparison at the end relies on the speed
    // surviving the trip through text.
    heavy->record.fields.push_back({"max_speed", std::to_string(before + 7.0f)});
    // The changed definition has to be in place before the mission is loaded again, because the
    // next tick builds the game that must pick it up.
    hooks.set_mission(kMission);
    tick();
    EXPECT_EQ(speed_of(spawn_heavy_tank(1)), before + 7.0f);
}

TEST_F(GameStep, ATankRemovedInTheStepItDiedInIsScoredBeforeItsLinksGo) {
    host_start_server(host, hooks, kMission);
    tick(200);
    ASSERT_TRUE(host.world.game);
    // The player id under which the rules know the local connection; the score is kept under it.
    const auto player = player_connection(host.rules.match, *host.link.server_end);
    ASSERT_TRUE(player);

    struct Case {
        const char* name;
        bool removal_listed_first;
    };
    // Both orders are tried because the removal drops the tank's owner. Handled in the listed
    // order, the first case would lose the owner before the death could be counted.
    const Case cases[] = {{"removal listed first", true}, {"removal listed last", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gameplay::ObjectId tank = spawn_heavy_tank(*player);
        // The tank came straight from the hook, so its owner is entered here by hand. This is the
        // link that leads from the tank to the player whose death it is.
        change_server_state(host.rules).object_owners[tank] = {gameplay::kOwnerPlayer, *player};
        const std::uint32_t deaths_before =
            read_server_state(host.rules).players.at(*player).deaths.value_or(0);

        // Both events are declared as ObjectEvent, not as their own types, so that the braces
        // below deduce the same vector type in either order. The empty attacker means that only a
        // death is to be counted.
        const gameplay::ObjectEvent killed = gameplay::object_event::KilledTank{tank, std::nullopt};
        const gameplay::ObjectEvent removed = gameplay::object_event::Removed{tank};
        const std::vector<gameplay::ObjectEvent> events =
            c.removal_listed_first ? std::vector{removed, killed} : std::vector{killed, removed};
        dispatch_rule_events(host.world, host.rules, hooks, events);

        const gameplay::ServerState& state = read_server_state(host.rules);
        // Compared with the count read at the start of this pass, as the first case has already
        // added a death to the same player.
        EXPECT_EQ(state.players.at(*player).deaths.value_or(0), deaths_before + 1);
        EXPECT_FALSE(state.object_owners.contains(tank));
        EXPECT_FALSE(hooks.object_exists(tank));
    }
}

TEST_F(GameStep, AWorldThatDoesNotBuildIsLoggedOnceAndTriedAgainOnlyForANewMission) {
    // A world that does build comes first, so the failure below also has to take an existing game
    // away.
    host.mission.loaded = bare_mission(39);
    tick_mission_step(host);
    ASSERT_TRUE(host.world.game);

    LoadedMission broken = bare_mission(40);
    assets::FieldRecord terrain;
    terrain.class_name = "Terrain";
    terrain.fields.push_back({"terrain_file", "missing.ter"});
    broken.objects.push_back({1, terrain});
    host.mission.loaded = broken;
    // The mission stays loaded and broken through three rounds. The generation that failed must be
    // remembered, or the same failure would be logged three times. game_tick runs along to show
    // that it copes with having no world.
    for (int i = 0; i < 3; ++i) {
        tick_mission_step(host);
        game_tick(host, hooks);
    }
    EXPECT_FALSE(host.world.game) << "the old game stays behind";
    auto failures = lines_starting("simulation: ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].text, "simulation: terrain missing.ter not found");
    EXPECT_EQ(failures[0].level, LogLevel::warning);

    // The content is as broken as before and only the number is new. That alone earns one more
    // try, and the second call adds no further line.
    host.mission.loaded->generation = 41;
    tick_mission_step(host);
    tick_mission_step(host);
    EXPECT_EQ(lines_starting("simulation: ").size(), 2u);

    host.mission.loaded = bare_mission(42);
    tick_mission_step(host);
    EXPECT_TRUE(host.world.game);
}

TEST_F(GameStep, MissionFlagsOfAnyLetterCaseArePlacedAndAWorldWithoutTerrainSaysSo) {
    ASSERT_FALSE(hooks.game_data().flags.entries.empty());
    // Takes whatever definition comes first, so the test does not depend on the name of a
    // particular flag.
    const std::string flag_def = hooks.game_data().flags.entries[0].name;
    LoadedMission mission = bare_mission(3);
    assets::FieldRecord ball;
    ball.class_name = "FLAG";
    ball.name = "Ball";
    ball.fields.push_back({"def", flag_def});
    // Position first, then the rotation. Only the first three numbers are checked below.
    ball.fields.push_back({"position", "1 2 3 0 0 1 90"});
    assets::FieldRecord stranger;
    stranger.class_name = "flag";
    // A flag whose definition is unknown is left out and does not stop the world from being built,
    // which is why one flag remains of the two.
    stranger.fields.push_back({"def", "NoSuchFlagDefinition"});
    mission.objects.push_back({1, ball});
    mission.objects.push_back({2, stranger});
    host.mission.loaded = mission;

    tick_mission_step(host);
    ASSERT_TRUE(host.world.game);
    const auto lines = lines_starting("Simulation:");
    ASSERT_EQ(lines.size(), 1u);
    // Flags are counted neither as statics nor as triggers, so both counts are 0 although a flag
    // stands in the world.
    EXPECT_EQ(lines[0].text, "Simulation: 0 statics, 0 triggers, terrain false");
    ASSERT_EQ(host.world.game->world.flags.size(), 1u);
    const game::FlagState& flag = host.world.game->world.flags[0];
    EXPECT_EQ(flag.position.x, 1.0f);
    EXPECT_EQ(flag.position.y, 2.0f);
    EXPECT_EQ(flag.position.z, 3.0f);
    // Goes the other way from the world's flag id back to the rules' entry, where the object's
    // name from the mission is kept.
    const gameplay::ObjectEntry* entry =
        gameplay::object_by_link(host.world.game->registry, gameplay::kFlagLink, flag.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Ball");
}

TEST_F(GameStep, TheRoleFollowsTheServerStateAndTheClientSession) {
    auto network = std::make_shared<test::MemoryNetwork>();
    struct Case {
        const char* name;
        bool dedicated;
        bool client_session;
        bool local_client;
        GameRole role;
    };
    // With a client session the local client decides: if there is none, the game is Remote even
    // when the server state says dedicated; if a dedicated server has one, it stays Dedicated.
    // Without a session the dedicated flag alone chooses between Dedicated and Hosted.
    const Case cases[] = {
        {"nothing", false, false, false, GameRole::Hosted},
        {"local game", false, false, true, GameRole::Hosted},
        {"dedicated", true, false, false, GameRole::Dedicated},
        {"dedicated with a local client and a client session", true, true, true,
         GameRole::Dedicated},
        {"joined another server", false, true, false, GameRole::Remote},
        {"joined another server from a dedicated one", true, true, false, GameRole::Remote},
    };
    std::uint32_t generation = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        change_server_state(host.rules).dedicated = c.dedicated;
        // Drops the session of the case before, which would otherwise turn the next one into a
        // joined game.
        host.session.block.client.reset();
        if (c.client_session) {
            host.session.block.client = std::make_unique<net::NetClient>(
                std::make_unique<test::MemoryTransport>(network,
                                                        net::SocketAddress::v4(10, 0, 0, 2, 5000)),
                1, 0, 1);
        }
        host.link.client_end = c.local_client ? std::optional<ClientId>(3) : std::nullopt;
        // The six cases use generations 11 to 16. With an unchanged number the world of the case
        // before would stay, along with its role.
        host.mission.loaded = bare_mission(++generation);
        tick_mission_step(host);
        ASSERT_TRUE(host.world.game);
        EXPECT_EQ(host.world.game->role, c.role);
        const bool remote = c.role == GameRole::Remote;
        // The three world switches go by the role. A remote copy has no authority and uses the
        // client's side of pads and firing; the hosted and dedicated worlds have it the other way
        // round.
        EXPECT_EQ(host.world.game->world.authority, !remote);
        EXPECT_EQ(host.world.game->world.client_pads, remote);
        EXPECT_EQ(host.world.game->world.client_fire, remote);
    }
    host.session.block.client.reset();
    host.link.client_end.reset();
}

TEST_F(GameStep, AClientsNewWorldForgetsTheLocalObjectsOfTheOldOne) {
    auto network = std::make_shared<test::MemoryNetwork>();
    host.session.block.client = std::make_unique<net::NetClient>(
        std::make_unique<test::MemoryTransport>(network, net::SocketAddress::v4(10, 0, 0, 2, 5000)),
        1, 0, 1);
    host.client.client_replication = new_client_replication();
    // The checks below read through this same reference, so the step must empty the object in
    // place and not put a new one in its stead.
    ClientReplication& state = *host.client.client_replication;
    // The numbers in these entries stand for nothing in the world. They only have to be there, so
    // that the clearing can be seen.
    state.tanks[7] = {70, 1};
    state.flags[8] = {80, 2};
    state.map_objects[9] = 3;
    state.projectiles[10] = 4;
    state.control_object = 70;
    state.announced_tanks[7] = {"Heavy", "Bob", 1};
    host.mission.loaded = bare_mission(77);
    tick_mission_step(host);
    ASSERT_TRUE(host.world.game);
    ASSERT_EQ(host.world.game->role, GameRole::Remote);
    EXPECT_TRUE(state.tanks.empty());
    EXPECT_TRUE(state.flags.empty());
    EXPECT_TRUE(state.map_objects.empty());
    EXPECT_TRUE(state.projectiles.empty());
    EXPECT_FALSE(state.control_object);
    // What the server announced still holds in the new world.
    EXPECT_EQ(state.announced_tanks.size(), 1u);
    host.client.client_replication.reset();
    host.session.block.client.reset();
}

TEST_F(GameStep, TheMissionFolderIsTheFolderOfTheServersMissionElseMissions) {
    struct Case {
        const char* mission;
        const char* folder;
    };
    // A mission name without a folder, and an empty one, fall back to "missions". Otherwise the
    // part before the last slash is the folder, so "missions/extra/kr9_1.ron" gives
    // "missions/extra".
    const Case cases[] = {{"missions/kr1_5.ron", "missions"},
                          {"missions/extra/kr9_1.ron", "missions/extra"},
                          {"kr1_5.ron", "missions"},
                          {"", "missions"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        change_server_state(host.rules).mission_name = c.mission;
        EXPECT_EQ(current_mission_dir(host.data, host.loading, host.rules),
                  host.data.asset_dir / c.folder);
    }
    // Even with no server state at all there must be a folder to return.
    host.rules.server_state.reset();
    EXPECT_EQ(current_mission_dir(host.data, host.loading, host.rules),
              host.data.asset_dir / "missions");
    host.rules.server_state = gameplay::new_server_state();
    // Without a mission of its own server, the one a joined server named.
    host.loading.mission_path = "missions/extra/kr9_1.ron";
    EXPECT_EQ(current_mission_dir(host.data, host.loading, host.rules),
              host.data.asset_dir / "missions/extra");
    // With both set, the own server's mission wins over the path a joined server named.
    change_server_state(host.rules).mission_name = "missions/kr1_5.ron";
    EXPECT_EQ(current_mission_dir(host.data, host.loading, host.rules),
              host.data.asset_dir / "missions");
}

TEST_F(GameStep, APlayersQueuedMoveDrivesItsTankAndSetsItsRewind) {
    host.mission.loaded = bare_mission(5);
    tick_mission_step(host);
    ASSERT_TRUE(host.world.game);
    const gameplay::ObjectId tank = spawn_heavy_tank(1);
    const auto handle = gameplay::object_tank_handle(host.world.game->registry, tank);
    ASSERT_TRUE(handle);

    // Ids counted from kRemoteClientBase, so that these two are remote connections and not the
    // local player.
    constexpr ClientId kPlayer = kRemoteClientBase + 1;
    constexpr ClientId kWaiting = kRemoteClientBase + 2;
    // Used again after the second client is added below, so the container has to keep its
    // references valid across an insertion.
    SessionClient& client = host.session.block.clients[kPlayer];
    client.loaded = true;
    client.input_delay_known = true;
    client.input_delay = 20.0f;
    game::TankInput move;
    move.throttle = 1.0f;
    move.turn = -0.5f;
    client.input.input_queue.push_back({1, move});
    // Loaded too, but without a tank yet: its queue still advances.
    SessionClient& waiting = host.session.block.clients[kWaiting];
    waiting.loaded = true;
    waiting.input.input_queue.push_back({1, move});
    // Ties the connection to its tank through the rules' id. The step has to get from there to the
    // world's handle before it can pass on the move.
    host.link.control_objects[kPlayer] = tank;

    game_tick(host, hooks);
    ASSERT_TRUE(host.world.game);
    const game::Tank* driven = game::find_tank(host.world.game->world, *handle);
    ASSERT_NE(driven, nullptr);
    EXPECT_EQ(driven->input, move);
    EXPECT_TRUE(driven->player_controlled);
    EXPECT_TRUE(client.input.input_queue.empty());
    EXPECT_TRUE(waiting.input.input_queue.empty());
    // The move taken from the queue is remembered on the connection even though there was no tank
    // to give it to.
    EXPECT_EQ(waiting.last_command, move);
    const auto& latency = host.world.game->world.lag.shooter_latency;
    // Only the player with a tank has an entry, and it is kept under the tank's world handle, not
    // under the connection.
    ASSERT_EQ(latency.size(), 1u);
    // The delay of 20 arrives in the world as 18.75. That value is exact in a float, so it can be
    // compared without a tolerance.
    EXPECT_EQ(latency.at(*handle), 18.75f);

    // The connection gone, its tank is nobody's any more.
    host.link.control_objects.clear();
    host.session.block.clients.clear();
    game_tick(host, hooks);
    // Control is worked out anew in each step: with the connection gone, the next step clears the
    // flag and also drops the tank's latency entry.
    EXPECT_FALSE(game::find_tank(host.world.game->world, *handle)->player_controlled);
    EXPECT_TRUE(host.world.game->world.lag.shooter_latency.empty());
}

TEST(GameStepCounts, KillsAndDeparturesAreCountedUnderTheirOwnNames) {
    struct Case {
        game::WorldEvent event;
        const char* name;
    };
    // Two of the names differ from their types: KilledTank is counted as "Killed" and Removed as
    // "TankRemoved". Readers of event_counts look these strings up, so a changed name would read
    // as a count of 0 or throw.
    const Case cases[] = {
        {game::Fired{}, "Fired"},
        {game::KilledTank{}, "Killed"},
        {game::Removed{}, "TankRemoved"},
        {game::FlagOutOfBounds{}, "FlagOutOfBounds"},
        {game::BrainEjected{}, "BrainEjected"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(game::world_event_count_key(c.event), c.name);
    }
}

TEST_F(GameStep, AClientsCopyOfTheWorldCountsItsEventsButLeavesInputsAndRulesAlone) {
    host_start_server(host, hooks, kMission);
    tick(200);
    ASSERT_TRUE(local_tank());
    const auto player = player_connection(host.rules.match, *host.link.server_end);
    ASSERT_TRUE(player);
    const std::uint32_t deaths =
        read_server_state(host.rules).players.at(*player).deaths.value_or(0);

    // This machine joins another server: its game is a client's copy.
    auto network = std::make_shared<test::MemoryNetwork>();
    host.session.block.client = std::make_unique<net::NetClient>(
        std::make_unique<test::MemoryTransport>(network, net::SocketAddress::v4(10, 0, 0, 2, 5000)),
        1, 0, 1);
    // A session alone, with no local client beside it, is what makes the next world a remote copy.
    host.link.client_end.reset();
    hooks.set_mission(kMission);
    // Only the mission step runs, not the whole host tick, so the new world is built here but not
    // yet stepped.
    tick_mission_step(host);
    ASSERT_TRUE(host.world.game);
    ASSERT_EQ(host.world.game->role, GameRole::Remote);

    const gameplay::ObjectId tank = spawn_heavy_tank(*player);
    // Everything a hosted game would need to charge a death to the player is in place, so an
    // unchanged count below shows that the rules were left out and not that a link was lacking.
    change_server_state(host.rules).object_owners[tank] = {gameplay::kOwnerPlayer, *player};
    const auto handle = gameplay::object_tank_handle(host.world.game->registry, tank);
    ASSERT_TRUE(handle);
    SessionClient& client = host.session.block.clients[kRemoteClientBase + 1];
    client.loaded = true;
    game::TankInput move;
    move.throttle = 1.0f;
    client.input.input_queue.push_back({1, move});
    host.link.control_objects[kRemoteClientBase + 1] = tank;
    // The world's event names the attacker first and the tank second, the reverse of the rules'
    // event of the same name.
    game::push_world_event(host.world.game->world, game::KilledTank{std::nullopt, *handle});
    // A replicated power-up switch starts the power-up's activation, which
    // the frame plays backward for a switch off.
    game::push_world_event(host.world.game->world, game::PowerUpSwitched{42, false});

    game_tick(host, hooks);
    ASSERT_TRUE(host.world.game);
    // Events pushed before the step are counted together with those of the step itself.
    EXPECT_EQ(host.world.game->event_counts.at("Killed"), 1u);
    ASSERT_TRUE(host.world.game->power_up_activations.contains(42));
    // The activation carries the clock as it stands after the step, not the time at which the
    // event was pushed.
    EXPECT_EQ(host.world.game->power_up_activations.at(42).time_ms,
              host.world.game->world.clock_ms);
    EXPECT_FALSE(host.world.game->power_up_activations.at(42).forward);
    // The move stays in the queue, while a hosted game would have taken it out in this same tick.
    EXPECT_EQ(client.input.input_queue.size(), 1u);
    EXPECT_NE(game::find_tank(host.world.game->world, *handle)->input, move);
    EXPECT_EQ(read_server_state(host.rules).players.at(*player).deaths.value_or(0), deaths);
    host.session.block.clients.clear();
    host.session.block.client.reset();
}

TEST_F(GameStep, TheStepScrollsTheTreadsOfADrivingTankButNotOnADedicatedServer) {
    host_start_server(host, hooks, kMission);
    tick(200);
    const std::optional<game::EntityId> tank = local_tank();
    ASSERT_TRUE(tank);
    // Without a shape lookup (no renderer) no tank is measured.
    EXPECT_TRUE(host.world.game->tread_states.empty());

    // A rig made by hand, with one tread on either side of the middle. It stands in for measuring
    // a shape, which does not happen in this test.
    TreadRig rig;
    rig.left_x = -1.0f;
    rig.right_x = 1.0f;
    // Runs one step under the given role. The tread state is replaced each time, so the second run
    // starts from zero and not from the scroll of the first, and the result is a copy that
    // outlives the next change.
    const auto drive = [&](GameRole role) {
        host.world.game->role = role;
        host.world.game->tread_states[*tank] = TreadState{*tank, rig};
        game::Tank* t = game::find_tank(host.world.game->world, *tank);
        // Sets the speed along the tank's own axis 1, so both treads run the same way whichever
        // way the tank faces.
        t->velocity = game::operator*(t->rotation[1], 10.0f);
        game_tick(host, hooks);
        return host.world.game->tread_states.at(*tank);
    };
    const TreadState hosted = drive(GameRole::Hosted);
    EXPECT_GT(hosted.delta_left, 0.0f);
    EXPECT_GT(hosted.delta_right, 0.0f);
    // Starting from zero, one step leaves the scroll equal to the distance with its sign turned.
    // The scroll is kept as a double, hence the cast.
    EXPECT_FLOAT_EQ(static_cast<float>(hosted.scroll_left), -hosted.delta_left);
    EXPECT_FLOAT_EQ(static_cast<float>(hosted.scroll_right), -hosted.delta_right);

    const TreadState dedicated = drive(GameRole::Dedicated);
    EXPECT_EQ(dedicated.delta_left, 0.0f);
    EXPECT_EQ(dedicated.scroll_left, 0.0);

    // A tank that leaves the world takes its tread state with it.
    host.world.game->role = GameRole::Hosted;
    // Taken straight out of the world, so it is the next step that has to notice and drop the
    // state left behind.
    game::remove_tank(host.world.game->world, *tank);
    game_tick(host, hooks);
    EXPECT_FALSE(host.world.game->tread_states.contains(*tank));
}

TEST_F(GameStep, TheStepMeasuresEachTanksTreadsOnceOnTheShapeOfItsDefinition) {
    std::vector<std::filesystem::path> asked;
    // Notes every path it is asked for, so the test can see both which shape was wanted and how
    // often.
    host.data.shape_lookup = [&](const std::filesystem::path& path) {
        asked.push_back(path);
        return std::make_shared<const assets::Shape>(test::tank_shape());
    };
    host_start_server(host, hooks, kMission);
    tick(20);
    const std::optional<game::EntityId> tank = local_tank();
    ASSERT_TRUE(tank);
    const game::Tank* t = game::find_tank(host.world.game->world, *tank);
    ASSERT_TRUE(t != nullptr && t->params);
    ASSERT_TRUE(host.world.game->tread_states.contains(*tank));
    const TreadState& state = host.world.game->tread_states.at(*tank);
    EXPECT_EQ(state.tank, *tank);
    // These two numbers come from the shape built by test::tank_shape(), so they change along with
    // it.
    EXPECT_EQ(state.rig.right_x, 1.5f);
    EXPECT_FLOAT_EQ(state.rig.wheel_radius[0], 0.5f);
    // The definition's shape below the asset folder, asked for once per tank.
    ASSERT_FALSE(asked.empty());
    // Only the file names are compared, and in lower case, because the path asked for may differ
    // from the definition in its letter case.
    EXPECT_EQ(to_ascii_lower(asked.front().filename().string()),
              to_ascii_lower(assets::text_to_path(t->params->shape).filename().string()));
    // Three steps up from the file must reach the asset folder: the first leaves the file name
    // behind, the other two the folders it lies in.
    EXPECT_EQ(asked.front().parent_path().parent_path().parent_path(),
              assets::text_to_path(host.world.game->asset_root));
    // Twenty ticks have passed, so measuring again in each step would have made far more requests
    // than there are tanks with a tread state.
    EXPECT_EQ(asked.size(), host.world.game->tread_states.size());

    // A shape that does not load leaves the tank without tread state.
    host.data.shape_lookup = [](const std::filesystem::path&) {
        return std::shared_ptr<const assets::Shape>();
    };
    // Without this the kept states would stand, and the new lookup would not be asked about those
    // tanks.
    host.world.game->tread_states.clear();
    tick(1);
    EXPECT_TRUE(host.world.game->tread_states.empty());
}

// A tank with 100 points of damage and a default weapon of 10 rounds.
struct WarningCase {
    float damage;
    std::int32_t ammo;
    bool solo;
    std::vector<std::string> warnings;
};

TEST(GameStepWarnings, EachWarningFiresOncePerCrossingOfItsThreshold) {
    auto shell = std::make_shared<game::ProjectileParams>();
    shell->name = "Shell";
    shell->rounds = 10;
    auto params = std::make_shared<game::TankParams>();
    params->damage_amount = 100.0f;
    params->default_projectile = shell;
    auto held = std::make_shared<game::ProjectileParams>(*shell);
    held->name = "SHELL";  // the same weapon, in another letter case

    // The last sample lives in the game object, so the same one is passed to all the calls below.
    // Each row of the table depends on the rows before it.
    Game game;
    game::Tank tank;
    tank.id = 4;
    tank.params = params;
    tank.weapon = held;

    const std::string health = "You need a health power-up!";
    const std::string ammo = "You need ammo!";
    // Health at 65: 100 x 0.65. Ammo at 2: 10 x 0.2.
    const WarningCase cases[] = {
        {60, 3, false, {}},  // the first step only takes the sample
        {70, 3, false, {health}}, {80, 3, false, {}},     {50, 3, false, {}},
        {66, 3, false, {health}}, {66, 2, false, {ammo}}, {66, 1, false, {}},
        {10, 3, false, {}},       {70, 2, true, {ammo}},  // no health warning in a solo level
    };
    int step = 0;
    // Damage going from 60 to 70 crosses 65 and warns; 80 is still above and stays quiet; falling
    // to 50 is quiet too but arms the warning again, so 66 warns once more. Rounds going from 3 to
    // 2 warn, as the threshold itself counts as low, and going on to 1 does not.
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(step++);
        tank.damage = c.damage;
        tank.rounds = c.ammo;
        std::vector<std::string> texts;
        for (const Warning& w : sample_local_warnings(game, tank, c.solo)) {
            texts.push_back(w.text);
            EXPECT_EQ(w.lines, "2");
            EXPECT_EQ(w.time, w.text == health ? "2" : "4");
        }
        EXPECT_EQ(texts, c.warnings);
        // Unlike the warning, this flag is a state: it is set in every step with 2 rounds or
        // fewer, whether or not a text is given.
        EXPECT_EQ(game.low_ammo, c.ammo <= 2);
    }

    // Another tank: one step without warnings, whatever it crosses.
    tank.id = 5;
    tank.damage = 10.0f;
    tank.rounds = 3;
    (void)sample_local_warnings(game, tank, false);
    // Damage from 10 to 90 and rounds from 3 to 0 would cross both thresholds, but the sample
    // belongs to tank 5, so this call only takes a new one for tank 6.
    tank.id = 6;
    tank.damage = 90.0f;
    tank.rounds = 0;
    EXPECT_TRUE(sample_local_warnings(game, tank, false).empty());

    // A weapon picked up is no reason to ask for ammo.
    auto rocket = std::make_shared<game::ProjectileParams>();
    rocket->name = "Rocket";
    rocket->rounds = 10;
    // The tank's id stays 6, so from here on only the weapon differs from the sample. The call
    // that follows takes in the rocket with 5 rounds.
    tank.weapon = rocket;
    tank.rounds = 5;
    (void)sample_local_warnings(game, tank, false);
    // From 5 to 1 would cross the threshold of 2 for the default weapon. The rocket is not that
    // weapon by name, so neither the text nor the flag comes. The damage stays at 90 and crosses
    // nothing.
    tank.rounds = 1;
    EXPECT_TRUE(sample_local_warnings(game, tank, false).empty());
    EXPECT_FALSE(game.low_ammo);
}

}  // namespace
}  // namespace kr::engine
