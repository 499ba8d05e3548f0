/*
 * Plays the target practice from its start through thirty hits, and checks where balls are put
 * back. A Practice match prepares the settings, the mission and the tank classes;
 * host_target_practice then sets up the targets, and join_player adds the player afterwards. Hits
 * are reported through tank_destroyed, the same entry point that ordinary matches use, and the
 * results are read from the owner table and the host's world. The clock moves just when a test
 * advances it, so the delayed end of the practice can be checked to the millisecond.
 */
#include "gameplay/target_practice.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/match_helpers.h"
#include "gameplay/tank_destruction.h"
#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::add_entry;
using test_match::Match;
using test_match::named;

// The practice's four target classes (indices 0 to 3) and the player's tank
// class (4).
struct Practice : Match {
    // Members are initialised in the order they are declared, which gives these classes the
    // indices 0 to 4. Moving a line would break the literal class numbers expected by the first
    // test.
    std::uint16_t light = add_entry(host.data.tanks, named<TankEntry>("TargetLight"));
    std::uint16_t medium = add_entry(host.data.tanks, named<TankEntry>("TargetMedium"));
    std::uint16_t heavy = add_entry(host.data.tanks, named<TankEntry>("TargetHeavy"));
    std::uint16_t saucer = add_entry(host.data.tanks, named<TankEntry>("TargetSaucer"));
    std::uint16_t own = add_entry(host.data.tanks, named<TankEntry>("MediumTank"));
    PlayerId me = 0;
    ObjectId my_tank = 500;

    Practice() {
        host.set(SettingKey::player_name, "Pilot");
        host.set(SettingKey::player_tank, "MediumTank");
        // The practice looks for a mission by this title and loads the path it is filed under, as
        // the check of mission_name shows.
        host.missions["missions/target.ron"] = "Target Practice";
    }

    void join_player() {
        me = add_player("Pilot", kNoTeam, ConnectionKind::local_client);
        give_tank(me, my_tank);
        // The tank is handed over directly instead of being spawned, so its class has to be
        // entered by hand.
        host.def_a[my_tank] = own;
    }

    // The targets (tanks of nobody) still in the world, by class.
    std::vector<std::uint16_t> live_targets() const {
        std::vector<std::uint16_t> out;
        for (const auto& [object, owner] : state.object_owners) {
            // Both conditions are needed: the owner table can still list a target that hit has
            // erased from the world, and the player's own tank has an owner of another kind.
            if (owner.kind == kOwnerNone && host.objects.contains(object)) {
                out.push_back(host.def_a.at(object));
            }
        }
        return out;
    }

    ObjectId first_target_of(std::uint16_t tank_class) const {
        for (const auto& [object, owner] : state.object_owners) {
            if (owner.kind == kOwnerNone && host.objects.contains(object) &&
                host.def_a.at(object) == tank_class) {
                return object;
            }
        }
        // Zero means that no such target is left. hit does not check for it, so a test must know
        // that the class is present.
        return 0;
    }

    // The world reports the target destroyed by the player and drops it.
    void hit(ObjectId target) {
        // Reported while the target still exists, then erased. The replacement is made during the
        // report, so the number of live targets is right as soon as this returns.
        tank_destroyed(state, host, target, 1, my_tank);
        host.objects.erase(target);
    }

    std::size_t count(const std::vector<std::uint16_t>& classes, std::uint16_t c) const {
        return static_cast<std::size_t>(std::count(classes.begin(), classes.end(), c));
    }

    std::size_t done_commands() const {
        // Counted from the call log, so clearing the log sets the count back to zero.
        std::size_t n = 0;
        for (const std::string& call : host.calls_to("deliver_message")) {
            n += call.find("targetPracticeDone") != std::string::npos ? 1 : 0;
        }
        return n;
    }
};

TEST(TargetPractice, StartsTheServerWithNineTargetsInTeamGreen) {
    Practice p;
    // A bot and a rotation are put in beforehand to show that starting the practice empties both.
    p.state.bot_roster = {BotSlot{"GoldHeavyTank", "Bot", ""}};
    p.state.rotation = {"missions/kr1_5.ron"};

    const JoinDetails join = host_target_practice(p.state, p.host);

    EXPECT_EQ(join, (JoinDetails{"Pilot", "", "MediumTank"}));
    EXPECT_TRUE(flag_set(p.state.target_practice));
    EXPECT_FALSE(p.state.teams);
    EXPECT_TRUE(p.state.rotation.empty());
    EXPECT_TRUE(p.state.bot_roster.empty());
    EXPECT_EQ(p.state.mission_name, "missions/target.ron");
    std::vector<std::string> spawns = p.host.calls_to("spawn_tank");
    // Fatal on a mismatch, since the loop below indexes nine entries.
    ASSERT_EQ(spawns.size(), 9u);
    // Two light, two medium and five heavy targets, in the order they are spawned.
    const std::uint16_t order[] = {0, 0, 1, 1, 2, 2, 2, 2, 2};
    for (std::size_t i = 0; i < 9; ++i) {
        // The first 16 characters cover the class and the two owner values, here 0 0 for a tank of
        // nobody. The length fits because the class indices have one digit; what follows differs
        // from target to target and is left out.
        EXPECT_EQ(spawns[i].substr(0, 16), "spawn_tank " + std::to_string(order[i]) + " 0 0")
            << spawns[i];
    }
    EXPECT_EQ(p.host.calls_to("set_tank_team").size(), 9u);
    for (const std::string& call : p.host.calls_to("set_tank_team")) {
        EXPECT_NE(call.find("\"Green\""), std::string::npos) << call;
    }
    EXPECT_EQ(p.live_targets().size(), 9u);
    // The targets go with the mission.
    EXPECT_EQ(mission_object_ids(p.state.mission_objects).size(), 9u);
}

TEST(TargetPractice, HitsReplaceTargetsBringSaucersAndEndThePracticeOnce) {
    Practice p;
    host_target_practice(p.state, p.host);
    p.join_player();

    // Hits 1 to 4 each replace the target with one of its class.
    for (int i = 0; i < 4; ++i) {
        // Four of the five heavies' places are hit in turn, and a new heavy fills each one. Each
        // hit is worth 1 point and 1 kill.
        p.hit(p.first_target_of(p.heavy));
    }
    EXPECT_EQ(p.live_targets().size(), 9u);
    EXPECT_EQ(p.count(p.live_targets(), p.heavy), 5u);
    EXPECT_EQ(p.player(p.me).kills, 4u);
    EXPECT_EQ(score_value(p.player(p.me)), 4.0);

    // The fifth hit: the practice is done 1500 ms later.
    p.host.now = 10000;
    p.hit(p.first_target_of(p.light));
    p.host.advance_to(11499, p.state);
    EXPECT_EQ(p.done_commands(), 0u);
    p.host.advance_to(11500, p.state);
    EXPECT_EQ(p.done_commands(), 1u);
    EXPECT_EQ(p.host.calls.back(),
              "deliver_message 1 " + std::to_string(p.me) + " targetPracticeDone \"\"");

    // The player's own tank lost at five hits: the brain message, no score,
    // no replacement and no second end of the practice.
    p.host.calls.clear();
    // The kill count is still 5 at this moment, so this shows that the end is set off by a hit and
    // not by the count alone. The tank's owner entry remains, and the later hits are still
    // credited through it.
    tank_destroyed(p.state, p.host, p.my_tank, 0, 0);
    p.host.advance_by(5000, p.state);
    EXPECT_EQ(p.done_commands(), 0u);
    EXPECT_TRUE(p.host.calls_to("spawn_tank").empty());
    EXPECT_EQ(p.host.calls_to("send_to_player").back(),
              "send_to_player 1 " + std::to_string(p.me) +
                  " CenterPrint \"Your brain has been separated from your tank, press SPACE.\" "
                  "\"0\" \"1\"");
    EXPECT_EQ(p.player(p.me).kills, 5u);

    // Hits 6 to 9 are ordinary; the tenth brings a saucer besides the
    // replacement.
    for (int i = 6; i <= 9; ++i) {
        p.hit(p.first_target_of(p.medium));
    }
    EXPECT_EQ(p.count(p.live_targets(), p.saucer), 0u);
    p.hit(p.first_target_of(p.heavy));
    EXPECT_EQ(p.player(p.me).kills, 10u);
    EXPECT_EQ(p.count(p.live_targets(), p.saucer), 1u);
    // Nine regular targets and the saucer on top.
    EXPECT_EQ(p.live_targets().size(), 10u);

    // With the saucer still flying the twentieth hit brings no second one.
    for (int i = 11; i <= 20; ++i) {
        p.hit(p.first_target_of(p.heavy));
    }
    EXPECT_EQ(p.count(p.live_targets(), p.saucer), 1u);
    // A saucer destroyed is not replaced; the thirtieth hit brings the next.
    p.hit(p.first_target_of(p.saucer));
    EXPECT_EQ(p.count(p.live_targets(), p.saucer), 0u);
    EXPECT_EQ(p.live_targets().size(), 9u);
    for (int i = 22; i <= 30; ++i) {
        p.hit(p.first_target_of(p.light));
    }
    EXPECT_EQ(p.player(p.me).kills, 30u);
    EXPECT_EQ(p.count(p.live_targets(), p.saucer), 1u);
    EXPECT_EQ(p.done_commands(), 0u);
}

TEST(TargetPractice, ATargetLostWithoutAHitIsReplacedAndScoresNothing) {
    Practice p;
    host_target_practice(p.state, p.host);
    p.join_player();
    const ObjectId target = p.first_target_of(p.medium);
    p.host.calls.clear();
    // Killed by another target: no player's tank, so no hit.
    tank_destroyed(p.state, p.host, target, 1, p.first_target_of(p.heavy));
    p.host.objects.erase(target);
    EXPECT_FALSE(p.player(p.me).kills);
    // The practice began with two medium targets; one was lost and one replaced it. The erase
    // above keeps the lost one from being counted as a third.
    EXPECT_EQ(p.count(p.live_targets(), p.medium), 2u);
    for (const std::string& call : p.host.calls_to("send_to_player")) {
        EXPECT_EQ(call.find("MsgClientScoreChanged"), std::string::npos) << call;
    }
}

TEST(PracticeBall, AScrumBallGoesAboveANeutralSpawnPointAndAPracticeBallToItsStart) {
    Match m;
    FlagEntry practice = named<FlagEntry>("PracticeBall");
    practice.practice = true;
    const std::uint16_t practice_class = add_entry(m.host.data.flags, practice);
    const std::uint16_t plain = add_entry(m.host.data.flags, named<FlagEntry>("DefaultFlag"));
    add_entry(m.host.data.flags, named<FlagEntry>("PracticeBallData"));
    m.host.groups.push_back({"PlayerDropPoints", {GroupMember{std::string("10 20 30 1 0 0 0")}}});
    m.host.objects.insert({40, 41, 42});
    m.host.def_c[40] = plain;
    m.host.def_c[41] = practice_class;
    m.host.object_names["Goal"] = 42;

    reset_ball(m.state, m.host, 40);
    // The point's height of 30 is raised by 10 to 40, and its four rotation values are dropped.
    // The ball is then given to the object named Goal, 42.
    EXPECT_EQ(m.host.calls_to("set_object_transform").front(),
              "set_object_transform 40 \"10 20 40\"");
    EXPECT_EQ(m.host.calls_to("set_flag_owner").front(), "set_flag_owner 40 42");

    // Without a start the practice ball stays where it is.
    m.host.calls.clear();
    reset_ball(m.state, m.host, 41);
    // The ball is still taken from its carrier, although there is no place to move it to.
    EXPECT_EQ(m.host.calls_to("drop_carried_flag"),
              (std::vector<std::string>{"drop_carried_flag 41"}));
    EXPECT_TRUE(m.host.calls_to("set_object_transform").empty());
    m.host.groups.push_back({"PracticeBall", {GroupMember{std::string("1 2 3 0 0 1 0")}}});
    m.host.calls.clear();
    reset_ball(m.state, m.host, 41);
    // With a PracticeBall group the point is used as it stands, rotation included and without the
    // added height, and the ball is not handed to the goal.
    EXPECT_EQ(m.host.calls_to("set_object_transform"),
              (std::vector<std::string>{"set_object_transform 41 \"1 2 3 0 0 1 0\""}));
    EXPECT_TRUE(m.host.calls_to("set_flag_owner").empty());
}

}  // namespace
}  // namespace kr::gameplay
