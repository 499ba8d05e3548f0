/*
 * Checks where tanks and goals are placed, how a player's tank is made and recorded, and how many
 * extra lives a score brings. The tests fill a Match with groups, classes and players, call one
 * rule, then compare the host's call log and the match state with the expected result. Random
 * picks are foretold by running the same generator from a copy of the match's seed, so a draw too
 * many or too few shifts the result. Where a whole log is compared after players were added, it is
 * cleared first so that setup cannot show up in it.
 */
#include "gameplay/spawn_points.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/random.h"
#include "gameplay/tank_destruction.h"
#include "gameplay/timed_event.h"
#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::add_entry;
using test_match::Match;

std::vector<GroupMember> points(std::initializer_list<const char*> transforms) {
    std::vector<GroupMember> out;
    for (const char* t : transforms) {
        // The explicit std::string selects the plain-point form of GroupMember, which can also
        // hold a NestedGroup.
        out.emplace_back(std::string(t));
    }
    return out;
}

// The draws the rules' generator gives from `seed` for these bounds.
std::vector<std::uint32_t> draws(std::uint32_t seed, std::initializer_list<std::int32_t> bounds) {
    std::vector<std::uint32_t> out;
    for (const std::int32_t n : bounds) {
        // The call steps the local copy of the seed, so the match's own generator stays untouched
        // and the order of the bounds matters. A bound is the highest index that may come out, not
        // the size: three points need a bound of 2.
        out.push_back(game::gameplay_random(seed, n));
    }
    return out;
}

TEST(PickSpawnPoint, DrawsFromThePrefixedGroupElseThePlainOne) {
    Match m;
    m.host.groups = {{"GreenPlayerDropPoints", points({"g0", "g1", "g2"})},
                     {"PlayerDropPoints", points({"p0", "p1"})}};
    const std::uint32_t seed = m.state.random_seed;
    // One draw per pick: bound 2 for the three green points, then bound 1 for the two plain ones,
    // continuing from the seed that the first pick left behind.
    const std::vector<std::uint32_t> expected = draws(seed, {2, 1});

    EXPECT_EQ(pick_spawn_point(m.state, m.host, "Green"), "g" + std::to_string(expected[0]));
    EXPECT_EQ(pick_spawn_point(m.state, m.host, "Blue"), "p" + std::to_string(expected[1]));
    // Green is found at the first lookup. Blue has no group of its own, so a second lookup without
    // the prefix follows, and that miss is not reported as an error while the plain group exists.
    EXPECT_EQ(m.host.calls_to("mission_group_members"),
              (std::vector<std::string>{"mission_group_members \"GreenPlayerDropPoints\"",
                                        "mission_group_members \"BluePlayerDropPoints\"",
                                        "mission_group_members \"PlayerDropPoints\""}));
    EXPECT_TRUE(m.host.calls_to("console_error").empty());
}

TEST(PickSpawnPoint, MissingOrEmptyGroupsGiveTheDefaultAfterAnError) {
    struct Case {
        const char* name;
        bool has_group;
        const char* error;
    };
    // The two failures differ in the group they name. With no group at all, the error names the
    // plain group, the last one tried. A prefixed group that exists but is empty ends the search
    // there: the error names it, and no second error about PlayerDropPoints may appear.
    const Case kCases[] = {
        {"no group", false, "console_error \"Missing spawn points group PlayerDropPoints\""},
        {"empty group", true, "console_error \"No spawn points found in BluePlayerDropPoints\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Match m;
        if (c.has_group) {
            m.host.groups = {{"BluePlayerDropPoints", {}}};
        }
        const std::uint32_t seed = m.state.random_seed;
        EXPECT_EQ(pick_spawn_point(m.state, m.host, "Blue"), "0 0 300 1 0 0 0");
        EXPECT_EQ(m.host.calls_to("console_error"), (std::vector<std::string>{c.error}));
        EXPECT_EQ(m.state.random_seed, seed);  // nothing drawn
    }
}

TEST(PickSpawnPoint, SinglePointStillStepsTheGeneratorAndNestedGroupsDrawTwice) {
    Match m;
    m.host.groups = {{"PlayerDropPoints", points({"only"})}};
    // This copy is stepped by hand below, to show that a pick among one point still uses up a draw
    // with bound 0. Skipping that draw would shift the random results that come after it.
    std::uint32_t seed = m.state.random_seed;
    EXPECT_EQ(pick_spawn_point(m.state, m.host, ""), "only");
    game::gameplay_random(seed, 0);
    EXPECT_EQ(m.state.random_seed, seed);

    // One nested member: the member draw, then the draw inside it.
    m.host.groups = {{"PlayerDropPoints", {NestedGroup{"Inner", {"a", "b", "c"}}}}};
    // The outer group has one member, hence bound 0, and Inner has three, hence bound 2. The
    // second value chooses the letter: 0 gives a, 1 gives b and 2 gives c.
    const std::vector<std::uint32_t> expected = draws(m.state.random_seed, {0, 2});
    EXPECT_EQ(pick_spawn_point(m.state, m.host, ""), std::string(1, 'a' + expected[1]));

    // An empty nested group gives an empty string rather than the default transform, and the error
    // names the inner group, not the one the search began with.
    m.host.groups = {{"PlayerDropPoints", {NestedGroup{"Hollow", {}}}}};
    EXPECT_EQ(pick_spawn_point(m.state, m.host, ""), "");
    EXPECT_EQ(m.host.calls_to("console_error"),
              (std::vector<std::string>{"console_error \"No spawn points found in Hollow\""}));
}

// A tank class "Heavy" with an AI and a default weapon.
struct TankData {
    // Indices into the data's tank list, as add_entry returned them.
    std::uint16_t heavy = 0;
    std::uint16_t boss = 0;
};
TankData add_tank_data(GameplayData& data) {
    TankEntry heavy;
    heavy.name = "Heavy";
    heavy.ai = 4;
    heavy.default_projectile = 7;
    TankEntry boss;
    boss.name = "BabyBoss";
    // Braced initialisers are evaluated left to right, so in a fresh Match Heavy gets index 0 and
    // BabyBoss index 1. The literal 0 in the expected spawn_tank calls relies on this order.
    return {add_entry(data.tanks, heavy), add_entry(data.tanks, boss)};
}

TEST(RespawnPlayer, MakesTheTankInTheGivenOrder) {
    Match m;
    m.add_teams();
    const TankData tanks = add_tank_data(m.host.data);
    m.host.groups = {{"GreenPlayerDropPoints", points({"1 2 3 1 0 0 0"})}};
    m.host.next_object_id = 50;
    const PlayerId bob = m.add_player("Bob", kGreenTeam);
    m.player(bob).tank_def = tanks.heavy;
    m.player(bob).ai_driving = true;
    // The list is optional. It is created here so that the new tank has somewhere to be entered
    // and the last check can dereference it.
    m.state.mission_objects.emplace();
    m.host.calls.clear();

    respawn_player(m.state, m.host, bob);

    // The comparison covers order as well as content: the point is picked before the tank exists,
    // and control is handed over last, once class, place, name and team are set. In the values, 50
    // is the id preset above, 2000 is Bob, 4 is the class's ai and 7 its default_projectile.
    EXPECT_EQ(m.host.calls, (std::vector<std::string>{
                                "mission_group_members \"GreenPlayerDropPoints\"",
                                "spawn_tank 0 1 2000 -> 50",
                                "game_data",
                                "set_object_secondary_def 50 4",
                                "set_object_transform 50 \"1 2 3 1 0 0 0\"",
                                "object_def_index 50",
                                "switch_object_def 50 7",
                                "set_tank_name 50 \"Bob\"",
                                "set_tank_team 50 \"Green\"",
                                "set_control_object 2000 50",
                            }));
    // The new id has to appear in three places that must agree: the player's record, the owner
    // table through which kills are credited, and the list of the mission's objects.
    EXPECT_EQ(m.player(bob).tank, 50u);
    EXPECT_EQ(m.state.object_owners.at(50), (ObjectOwner{kOwnerPlayer, bob}));
    EXPECT_EQ(*m.state.mission_objects, (std::vector<MissionObjectEntry>{ObjectId{50}}));
}

// Group and colour are decided separately, so they can differ: a campaign player starts from the
// Blue group in a Green tank. In a team scrum the team still gives the colour, but the point comes
// from the plain group.
TEST(RespawnPlayer, GroupAndColourFollowTheMode) {
    struct Case {
        const char* name;
        bool teams;
        bool scrum;
        bool campaign;
        bool practice;
        std::uint8_t team;
        // Set in rows that must not use the green group too, so that a wrong choice of it would
        // show up instead of falling back to Plain unnoticed.
        bool has_green_group;
        const char* group;  // the group the point came from
        const char* colour;
    };
    const Case kCases[] = {
        {"team battle, green group", true, false, false, false, kGreenTeam, true, "Green", "Green"},
        {"team battle, no green group", true, false, false, false, kGreenTeam, false, "Plain",
         "Green"},
        {"team scrum", true, true, false, false, kGreenTeam, true, "Plain", "Green"},
        {"battle, no team", false, false, false, false, kNoTeam, true, "Plain", "Red"},
        {"campaign", false, false, true, false, kNoTeam, true, "Blue", "Green"},
        {"target practice", false, false, false, true, kNoTeam, true, "Blue", "Red"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Match m;
        if (c.teams) {
            m.add_teams();
        }
        m.state.teams = c.teams;
        m.state.scrum = c.scrum;
        m.state.solo_campaign = c.campaign;
        m.state.target_practice = c.practice;
        const TankData tanks = add_tank_data(m.host.data);
        // The transforms are labels rather than coordinates, so the transform the tank ends up
        // with tells which group was used.
        m.host.groups = {{"PlayerDropPoints", points({"Plain"})},
                         {"BluePlayerDropPoints", points({"Blue"})}};
        if (c.has_green_group) {
            m.host.groups.emplace_back("GreenPlayerDropPoints", points({"Green"}));
        }
        const PlayerId bob = m.add_player("Bob", c.team);
        m.player(bob).tank_def = tanks.heavy;
        respawn_player(m.state, m.host, bob);
        const ObjectId tank = *m.player(bob).tank;
        EXPECT_EQ(m.host.transforms.at(tank), c.group);
        // The last call is the one that counts, since it leaves the tank with its final colour.
        EXPECT_EQ(m.host.calls_to("set_tank_team").back(),
                  "set_tank_team " + std::to_string(tank) + " \"" + c.colour + "\"");
    }
}

TEST(RespawnPlayer, BrainLevelDriverGetsTheBabyBossAndNoTankDefMeansNoTank) {
    Match m;
    const TankData tanks = add_tank_data(m.host.data);
    m.state.solo_campaign = true;
    m.state.campaign_rules = SoloLevelRules{};
    m.state.campaign_rules->level_type = LevelType::Brain;
    const PlayerId bob = m.add_player("Bob");
    m.player(bob).tank_def = tanks.heavy;
    respawn_player(m.state, m.host, bob);
    // The player's tank_def says Heavy, index 0, but on a Brain level the tank is made as
    // BabyBoss, index 1.
    EXPECT_EQ(m.host.def_a.at(*m.player(bob).tank), tanks.boss);

    // Ann joins the same Brain level without a tank_def. The BabyBoss does not stand in for the
    // missing choice, so nothing is spawned.
    const PlayerId ann = m.add_player("Ann");
    m.host.calls.clear();
    respawn_player(m.state, m.host, ann);
    EXPECT_TRUE(m.host.calls_to("spawn_tank").empty());
    EXPECT_FALSE(m.player(ann).tank.has_value());
}

// Left in the world, the first tank would still be entered under its owner:
// its kills would score for a player who drives another tank.
TEST(RespawnPlayer, SecondRespawnTakesTheOldTankOutSoItCannotScore) {
    Match m;
    m.state.teams = false;
    const TankData tanks = add_tank_data(m.host.data);
    m.host.groups = {{"PlayerDropPoints", points({"1 1 1 1 0 0 0"})}};
    m.state.mission_objects.emplace();
    const PlayerId bob = m.add_player("Bob");
    const PlayerId ann = m.add_player("Ann");
    m.give_tank(ann, 900);
    m.player(bob).tank_def = tanks.heavy;
    m.player(bob).score = 0.0;
    m.player(ann).score = 5.0;

    respawn_player(m.state, m.host, bob);
    const ObjectId first = *m.player(bob).tank;
    respawn_player(m.state, m.host, bob);
    const ObjectId second = *m.player(bob).tank;

    EXPECT_NE(first, second);
    // Exactly one error: the first respawn is silent, and the second reports the tank still held
    // and then goes on to make a new one.
    EXPECT_EQ(m.host.calls_to("console_error"),
              (std::vector<std::string>{"console_error \"Attempting to create a tank twice!\""}));
    EXPECT_FALSE(m.host.objects.contains(first));
    EXPECT_FALSE(m.state.object_owners.contains(first));
    // The old id must be gone from the mission's objects as well, leaving the second tank as the
    // sole entry.
    EXPECT_EQ(*m.state.mission_objects, (std::vector<MissionObjectEntry>{ObjectId{second}}));

    // A shot the old tank fired before it went reaches Ann.
    tank_destroyed(m.state, m.host, 900, 1, first);
    EXPECT_EQ(score_value(m.player(bob)), 0.0);
    EXPECT_EQ(m.player(bob).kills, std::nullopt);
}

TEST(EnsureGoal, MakesAMissingGoalAndMovesAnyGoalToADrawnPoint) {
    struct Case {
        const char* name;
        bool mission_goal;
        bool default_goal;
        bool expect_goal;
    };
    const Case kCases[] = {
        {"made from DefaultGoal", false, true, true},
        {"the mission's own", true, true, true},
        {"none to make", false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Match m;
        m.state.mission_objects.emplace();
        m.host.groups = {{"PlayerDropPoints", points({"5 5 5 1 0 0 0"})}};
        m.host.next_object_id = 70;
        if (c.default_goal) {
            add_entry(m.host.data.power_ups, test_match::named<PowerUpEntry>("Health"));
            // Added after Health, so its index is 1, which the expected spawn_powerup call shows.
            // The name is in lower case and still has to be found.
            add_entry(m.host.data.power_ups, test_match::named<PowerUpEntry>("defaultgoal"));
        }
        if (c.mission_goal) {
            m.host.objects.insert(33);
            m.host.object_names["Goal"] = 33;
        }
        const std::optional<ObjectId> goal = ensure_goal(m.state, m.host);
        // A fatal check, because the lines after it use the goal. A failing row therefore ends the
        // test and the later rows do not run.
        ASSERT_EQ(goal.has_value(), c.expect_goal);
        // The condition reads as (mission_goal or not default_goal), so one power-up is spawned
        // just in the first row: an existing goal is reused, and without a DefaultGoal entry there
        // is nothing to make.
        EXPECT_EQ(m.host.calls_to("spawn_powerup").size(),
                  c.mission_goal || !c.default_goal ? 0u : 1u);
        if (goal) {
            EXPECT_EQ(*goal, c.mission_goal ? 33u : 70u);
            EXPECT_EQ(m.host.transforms.at(*goal), "5 5 5 1 0 0 0");
        }
        if (!c.mission_goal && c.default_goal) {
            EXPECT_EQ(m.host.calls_to("spawn_powerup").front(), "spawn_powerup \"Goal\" 1 -> 70");
            EXPECT_EQ(*m.state.mission_objects, (std::vector<MissionObjectEntry>{ObjectId{70}}));
        }
    }
}

// Lives follow from the multiples of 10000 passed between the old and the new score. From 9500 to
// 20500 passes 10000 and 20000, so 1 life becomes 3; from 10000 to 19999 passes none, as 10000 was
// already reached, and nothing is sent. However many lives are won, the sound is sent once.
TEST(AwardExtraLives, OneLifePerTenThousandCrossed) {
    struct Case {
        double old_score;
        double new_score;
        std::optional<std::int32_t> lives_before;
        std::vector<std::string> sent;
        std::optional<std::int32_t> lives_after;
    };
    const std::string sound = "deliver_message 1 2000 sound \"SPExtra\"";
    // An unset count starts from zero, so 30000 gives 3. In the last row 1e15 would bring far more
    // lives than an int32 can hold, and the count stops at 2147483647 instead of wrapping.
    const Case kCases[] = {
        {0, 30000, std::nullopt, {sound, "deliver_message 1 2000 lives \"3\""}, 3},
        {9500, 20500, 1, {sound, "deliver_message 1 2000 lives \"3\""}, 3},
        {10000, 19999, 1, {}, 1},
        {0, 1e15, 2147483000, {sound, "deliver_message 1 2000 lives \"2147483647\""}, 2147483647},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.new_score);
        Match m;
        const PlayerId bob = m.add_player("Bob");
        m.player(bob).lives = c.lives_before;
        m.host.calls.clear();
        award_extra_lives(m.state, m.host, kTargetPlayer, bob, c.old_score, c.new_score);
        EXPECT_EQ(m.host.calls, c.sent);
        EXPECT_EQ(m.player(bob).lives, c.lives_after);
    }

    // A target that is no player still hears the sound, with no count.
    Match m;
    award_extra_lives(m.state, m.host, 0, 55, 0, 10000);
    EXPECT_EQ(m.host.calls, (std::vector<std::string>{"deliver_message 0 55 sound \"SPExtra\"",
                                                      "deliver_message 0 55 lives \"\""}));
    m.state.players[55].campaign_score = 12.5;
    // The kind of target matters as well as the id: the same 55 gives its campaign score as a
    // player and 0 as a target of another kind.
    EXPECT_EQ(campaign_score_of(m.state.players, kTargetPlayer, 55), 12.5);
    EXPECT_EQ(campaign_score_of(m.state.players, 0, 55), 0.0);
}

}  // namespace
}  // namespace kr::gameplay
