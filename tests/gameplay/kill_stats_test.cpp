#include "gameplay/kill_stats.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::Match;

// Team mates P1 and P2 (blue) and their opponent V (green), each with a tank.
struct Assists : ::testing::Test {
    Match m;
    PlayerId p1 = 0, p2 = 0, v = 0;

    void SetUp() override {
        m = Match{};
        m.add_teams();
        p1 = m.add_player("P1", kBlueTeam);
        p2 = m.add_player("P2", kBlueTeam);
        v = m.add_player("V", kGreenTeam);
        m.give_tank(p1, 101);
        m.give_tank(p2, 102);
        m.give_tank(v, 103);
        m.state.game_running = true;
    }

    void hand_over(std::vector<HostEvent> events, std::uint64_t now) {
        handle_host_event(m.state, m.host, events, now);
    }
};

TEST_F(Assists, CountOnlyWithinFiveSecondsOfTheKill) {
    struct Case {
        std::uint64_t kill_at;
        bool scrum;
        std::uint32_t assists;
        double points;
    };
    const Case kCases[] = {
        {5500, false, 1, 1.0},  // P1's hit is 4500 ms old
        {6000, false, 1, 1.0},  // exactly 5000 ms old still counts
        {6500, false, 0, 0.0},  // 5500 ms old
        {5500, true, 1, 0.0},   // a ball game counts the assist but gives no point
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kill_at);
        SetUp();
        m.state.scrum = c.scrum;
        m.player(p1).score = 0.0;
        hand_over({{kTankDamaged, 103, 101}}, 1000);
        hand_over({{kTankDamaged, 103, 102}}, 2000);
        hand_over({{kTankDestroyedByObject, 102, 103}}, c.kill_at);
        EXPECT_EQ(m.state.kill_stats[p2], (KillStats{1, 0, 0}));
        EXPECT_EQ(m.state.kill_stats[v], (KillStats{0, 1, 0}));
        EXPECT_EQ(m.state.kill_stats[p1].assists, c.assists);
        EXPECT_EQ(score_value(m.player(p1)), c.points);
        EXPECT_EQ(m.team(kBlueTeam).score, c.points);
        EXPECT_TRUE(m.state.damage_log.empty());
    }
}

TEST_F(Assists, SuicidesTeamKillsAndKillerlessDeathsCountOnlyTheDeath) {
    hand_over({{kTankDamaged, 103, 101}}, 1000);
    // V's own shot, then a team mate's kill of P1, then a fall.
    hand_over({{kTankDestroyedByObject, 103, 103}}, 1100);
    hand_over({{kTankDamaged, 101, 103}, {kTankDestroyedByObject, 102, 101}}, 1200);
    hand_over({{kTankDestroyed, 0, 102}}, 1300);
    EXPECT_EQ(m.state.kill_stats[v], (KillStats{0, 1, 0}));
    EXPECT_EQ(m.state.kill_stats[p1], (KillStats{0, 1, 0}));
    EXPECT_EQ(m.state.kill_stats[p2], (KillStats{0, 1, 0}));
    EXPECT_TRUE(m.state.stats_changed);
}

TEST_F(Assists, HitsAreKeptOncePerAttackerAndGamesStartEmpty) {
    hand_over({{kTankDamaged, 103, 101}, {kTankDamaged, 103, 102}}, 1000);
    hand_over({{kTankDamaged, 103, 101}}, 3000);
    // A hit by a tank that is no player's, or whose player left, is not kept.
    m.state.object_owners[104] = ObjectOwner{kOwnerNone, 0};
    m.host.objects.insert(104);
    hand_over({{kTankDamaged, 103, 104}}, 3100);
    EXPECT_EQ(m.state.damage_log.at(103), (std::vector<DamageHit>{{p2, 1000}, {p1, 3000}}));

    // The game ends and another starts: the first hand-over empties it all.
    m.state.kill_stats[p1].kills = 4;
    m.state.object_changes[103] = {"x"};
    m.state.game_running = false;
    hand_over({}, 4000);
    m.state.stats_changed = false;
    m.state.game_running = true;
    hand_over({}, 4032);
    EXPECT_TRUE(m.state.kill_stats.empty());
    EXPECT_TRUE(m.state.damage_log.empty());
    EXPECT_TRUE(m.state.object_changes.empty());
    EXPECT_TRUE(m.state.stats_changed);
    m.state.stats_changed = false;
    hand_over({}, 4064);
    EXPECT_FALSE(m.state.stats_changed);
}

}  // namespace
}  // namespace kr::gameplay
