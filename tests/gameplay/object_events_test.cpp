/*
 * Checks how the events of one world step, which name tanks, pads and flags by handle, become
 * events that name registered objects. One translation feeds the game rules and another the host,
 * and handle_step_events applies a step to the match: kill counts, scores, pickups and links of
 * departed tanks. An event whose main object is not registered is dropped, while a kill with an
 * unknown attacker is kept without one.
 */
#include "gameplay/object_events.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::add_entry;
using test_match::Match;
namespace oe = object_event;

// World tanks 1 and 2 are objects 21 and 22, pad 5 is object 35, flag 7 is
// object 47; world tank 3 is unknown.
ObjectRegistry small_registry() {
    // No object id here equals a handle in use, so a handle passed on untranslated cannot look
    // like a right answer.
    ObjectRegistry registry = new_object_registry(1);
    insert_object(registry, 21, kTankLink, 1, "", "Heavy");
    insert_object(registry, 22, kTankLink, 2, "", "Light");
    insert_object(registry, 35, kMapObjectLink, 5, "", "Health");
    insert_object(registry, 47, kFlagLink, 7, "", "Ball");
    return registry;
}

TEST(TranslateWorldEvents, KeepsTheRulesEventsInOrderByObjectId) {
    const ObjectRegistry registry = small_registry();
    const std::vector<game::WorldEvent> events = {
        game::Fired{"Shell", 1, 90},
        game::KilledTank{2, 1},
        game::KilledTank{3, 2},  // the attacker has left the world
        game::KilledTank{std::nullopt, 3},
        game::Removed{3},
        game::Removed{2},
        game::PowerUpEntered{"Health", 5, 1},
        game::PowerUpEntered{"Health", 5, 2},
        game::PowerUpEntered{"Health", 6, 2},
        game::PowerUpLeft{"Health", 5, 1},
        game::FlagOutOfBounds{7},
        game::FlagOutOfBounds{1},  // a tank handle is no flag
        game::Damaged{1, 2, 10.0f},
    };
    // Seven of the thirteen events remain. World kills name the attacker first and object kills
    // the victim first, so KilledTank{2, 1} becomes {21, 22}. Shots and damage are left out, as
    // are victim 3, pad 6 and flag handle 1, which have no entry of that kind.
    EXPECT_EQ(translate_world_events_for_rules(registry, events),
              (std::vector<ObjectEvent>{
                  oe::KilledTank{21, 22},
                  oe::KilledTank{22, std::nullopt},
                  oe::Removed{22},
                  oe::PowerUpEntered{35, 21, "Health"},
                  oe::PowerUpEntered{35, 22, "Health"},
                  oe::PowerUpLeft{35, 21, "Health"},
                  oe::FlagOutOfBounds{47},
              }));
    EXPECT_TRUE(translate_world_events_for_rules(registry, {}).empty());
    EXPECT_TRUE(translate_world_events_for_rules(ObjectRegistry{}, events).empty());
}

TEST(HostEventsOfStep, HitsByOtherTanksAndEveryKnownKill) {
    const ObjectRegistry registry = small_registry();
    const std::vector<game::WorldEvent> events = {
        game::Damaged{2, 1, 10.0f},
        game::Damaged{1, 1, 10.0f},             // own splash
        game::Damaged{std::nullopt, 1, 10.0f},  // terrain
        game::Damaged{2, 1, -100.0f},           // a heal
        game::Damaged{3, 1, 10.0f},             // unknown attacker
        game::KilledTank{2, 1},
        game::KilledTank{3, 2},
        game::KilledTank{1, 3},
    };
    // Damage lists the victim 21 before the attacker 22, but a kill by an object lists the
    // attacker 22 before the victim 21. The kill by unknown tank 3 turns into plain destruction
    // with 0 in the attacker's place, and the kill of unknown tank 3 gives nothing.
    EXPECT_EQ(
        host_events_of_step(registry, events),
        (std::vector<HostEvent>{
            {kTankDamaged, 21, 22}, {kTankDestroyedByObject, 22, 21}, {kTankDestroyed, 0, 22}}));
}

// The player records' counts and the statistics must tell the same story,
// whatever the kill: both come from one step's events.
TEST(HandleStepEvents, PlayerCountsAgreeWithTheStatistics) {
    Match m;
    m.add_teams();
    ObjectRegistry registry = new_object_registry(1);
    const PlayerId a = m.add_player("A", kBlueTeam);
    const PlayerId b = m.add_player("B", kBlueTeam);
    const PlayerId c = m.add_player("C", kGreenTeam);
    const PlayerId ids[] = {a, b, c};
    // Pairs handles 1 to 3 with objects 21 to 23 and players A to C, which is how the numbers in
    // the steps below are to be read.
    for (std::uint32_t i = 0; i < 3; ++i) {
        insert_object(registry, 21 + i, kTankLink, 1 + i, "", "Heavy");
        m.give_tank(ids[i], 21 + i);
        m.player(ids[i]).score = 0.0;
    }
    m.state.game_running = true;
    const std::vector<std::vector<game::WorldEvent>> steps = {
        {game::Damaged{1, 3, 5.0f}, game::KilledTank{2, 3}},  // B kills C, A assists
        {game::KilledTank{1, 1}},                             // A's own shell
        {game::KilledTank{2, 1}},                             // B kills team mate A
        {game::KilledTank{std::nullopt, 2}},                  // B falls
        {game::KilledTank{3, 1}},                             // C kills A
    };
    std::uint64_t now = 0;
    for (const auto& step : steps) {
        now += 32;
        handle_step_events(m.state, m.host, registry, step, now);
    }
    for (const PlayerId id : ids) {
        SCOPED_TRACE(id);
        // The counts on the player record are optional and may be unset for a player without a
        // kill, such as A, so unset is read as 0.
        EXPECT_EQ(m.player(id).kills.value_or(0), m.state.kill_stats[id].kills);
        EXPECT_EQ(m.player(id).deaths.value_or(0), m.state.kill_stats[id].deaths);
    }
    // The order is kills, deaths, assists. A dies by its own shell, by B and by C, which makes 3,
    // and the hit on C before B's kill is the assist.
    EXPECT_EQ(m.state.kill_stats[a], (KillStats{0, 3, 1}));
    // The kill of team mate A does not count as a kill, so B has the one on C; the fall is its
    // death.
    EXPECT_EQ(m.state.kill_stats[b], (KillStats{1, 1, 0}));
    EXPECT_EQ(m.state.kill_stats[c], (KillStats{1, 1, 0}));
    // A: +1 assist, -1 own tank, -1 team kill, -1 by C: never below 0.
    EXPECT_EQ(score_value(m.player(a)), 0.0);
    EXPECT_EQ(score_value(m.player(b)), 2.0 - 1.0);
    // C's loss in the first step meets a score of 0 and is cut off there, so the last kill still
    // gives the full 2. Adding everything up first and then applying the floor would give 1.
    EXPECT_EQ(score_value(m.player(c)), 2.0);
}

TEST(HandleStepEvents, PickupsGoToThePowerUpRulesAndDepartedTanksLoseTheirLinks) {
    Match m;
    ObjectRegistry registry = small_registry();
    const PlayerId a = m.add_player("A");
    m.give_tank(a, 21);
    m.state.mission_objects = std::vector<MissionObjectEntry>{ObjectId{21}};
    // An entry of another name stands first, so the pickup has to be found by its class name and
    // not by position.
    add_entry(m.host.data.power_ups, test_match::named<PowerUpEntry>("Ammo"));
    PowerUpEntry health = test_match::named<PowerUpEntry>("Health");
    health.kind = PickupKind::health;
    add_entry(m.host.data.power_ups, health);
    // The pickup comes before the removal in the same step, so tank 21 must still be known when
    // the heal is applied. The class is written "health" to show that the match with "Health"
    // ignores case.
    const std::vector<game::WorldEvent> step = {
        game::PowerUpEntered{"health", 5, 1},
        game::PowerUpEntered{"Unknown", 5, 1},
        game::Removed{1},
    };
    handle_step_events(m.state, m.host, registry, step, 32);
    // Only the known class reaches the power-up rules: one full heal.
    EXPECT_EQ(m.host.calls_to("damage_tank_by_text"),
              (std::vector<std::string>{"damage_tank_by_text 21 -100"}));
    EXPECT_FALSE(m.state.object_owners.contains(21));
    // The list itself is still set; just the departed tank's id has gone from it.
    EXPECT_TRUE(m.state.mission_objects->empty());
}

}  // namespace
}  // namespace kr::gameplay
