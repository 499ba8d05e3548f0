/*
 * Checks what follows when a tank is destroyed: scores, kills and deaths, the notices sent to
 * clients, and how the victim gets a new tank. score_notice is tested alone first, since the
 * destruction tests rely on its clamping and its messages. The score table then runs through
 * combinations of mode and cause, and the remaining tests compare the exact messages and the
 * timing of respawns. Tanks are entered under their owners beforehand, because tank_destroyed
 * receives object ids and finds the players through the owner table.
 */
#include "gameplay/tank_destruction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/score_notice.h"
#include "gameplay/timed_event.h"
#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;
using test_match::add_entry;
using test_match::Match;

// Gives the log line for one client. A message to everybody is expected as one such line per
// client, in the order the players joined.
std::string to_all(PlayerId client, const GameMessage& message) {
    return "send_to_player 1 " + std::to_string(client) + " " + RecordingHost::describe(message);
}

TEST(ScoreNotice, ClampsAtZeroAndTellsPlayerThenTeam) {
    Match m;
    m.add_teams();
    const PlayerId bob = m.add_player("Bob", kGreenTeam);
    m.player(bob).score = 0.5;
    m.player(bob).score_total = 4.0;
    m.team(kGreenTeam).score = 0.25;
    m.team(kGreenTeam).score_total = 1.0;
    m.host.calls.clear();

    // The first amount is for the player, the second for the player's team. A score stops at zero,
    // and the total moves by what was really taken: Bob falls from 0.5 to 0, so his total loses
    // 0.5 and goes from 4 to 3.5. Green falls from 0.25 to 0, so its total goes from 1 to 0.75.
    score_notice(m.state, m.host, bob, -1.0, -1.0);

    EXPECT_EQ(score_value(m.player(bob)), 0.0);
    EXPECT_EQ(m.player(bob).score_total, 3.5);
    EXPECT_EQ(m.team(kGreenTeam).score, 0.0);
    EXPECT_EQ(m.team(kGreenTeam).score_total, 0.75);
    EXPECT_EQ(m.host.calls,
              (std::vector<std::string>{
                  to_all(bob, ServerMessage{{}, MsgClientScoreChanged{"0", "3.5", "2000"}}),
                  to_all(bob, ServerMessage{{}, MsgTeamScoreChanged{"0", "0.75", "11"}}),
              }));
}

TEST(ScoreNotice, WithoutAPlayerOrScoresOnlyTheNoticeGoesOut) {
    Match m;
    m.add_teams();
    // A scoreless connection still receives messages, which makes this player both the listener
    // for the first notice and the subject of the second.
    const PlayerId viewer = m.add_player("Viewer", kBlueTeam, ConnectionKind::scoreless);
    m.host.calls.clear();
    // Without a player there is no team to find either, so the team amount of 2 goes nowhere and a
    // single notice with empty fields is sent.
    score_notice(m.state, m.host, std::nullopt, 2.0, 2.0);
    EXPECT_EQ(
        m.host.calls,
        (std::vector<std::string>{to_all(viewer, ServerMessage{{}, MsgClientScoreChanged{}})}));

    // A record that keeps no scores still moves its team.
    m.host.calls.clear();
    score_notice(m.state, m.host, viewer, 2.0, 3.0);
    EXPECT_EQ(m.team(kBlueTeam).score, 3.0);
    // The score fields are empty strings because the record keeps none, while the id is still
    // filled in. The team gets its own amount of 3, not the player's 2.
    EXPECT_EQ(m.host.calls,
              (std::vector<std::string>{
                  to_all(viewer, ServerMessage{{}, MsgClientScoreChanged{"", "", "2000"}}),
                  to_all(viewer, ServerMessage{{}, MsgTeamScoreChanged{"3", "3", "10"}}),
              }));
}

TEST(SendCenterPrint, SendsAPlainTextOnlyToAPresentTarget) {
    RecordingHost host;
    // An absent target makes the call do nothing, so callers need not check first. The log below
    // holds just the second call.
    send_center_print(host, std::nullopt, "x", '1');
    send_center_print(host, 2001, "Hello", '2');
    EXPECT_EQ(host.calls, (std::vector<std::string>{"send_to_player 1 2001 CenterPrint \"Hello\" "
                                                    "\"0\" \"2\""}));
}

// Killer K, victim V and V's team mate M, each with score 10 and each team
// with score 10, so that every change shows.
enum class Cause { Opponent, TeamMate, NoKiller, OwnTank };

// One line of the score table. The amounts are changes from the starting score, not final scores.
struct Row {
    const char* name;
    bool teams;
    bool scrum;
    Cause cause;
    double killer;  // change of the killer's score (K, or M for a team kill)
    // When killer and victim share a team, this and victim_team describe the same record, so -1 in
    // both means the team lost 1, not 2.
    double killer_team;
    double victim;
    double victim_team;
    std::uint32_t kills;  // the killer's kills afterwards
};

// The kills follow the statistics: a kill of one's own tank or of a team
// mate is no kill and earns nothing, so neither ever nets points.
const Row kScoreTable[] = {
    {"Scrum, by a player", false, true, Cause::Opponent, 0, 0, 0, 0, 1},
    {"Scrum, no killer", false, true, Cause::NoKiller, 0, 0, 0, 0, 0},
    {"Team Scrum, by an opponent", true, true, Cause::Opponent, 0, 0, 0, 0, 1},
    {"Team Scrum, team kill", true, true, Cause::TeamMate, 0, 0, 0, 0, 0},
    {"Battlemode, by a player", false, false, Cause::Opponent, +2, 0, -1, 0, 1},
    {"Battlemode, no killer", false, false, Cause::NoKiller, 0, 0, -1, 0, 0},
    {"Battlemode, own tank", false, false, Cause::OwnTank, -1, 0, -1, 0, 0},
    {"Team Battlemode, by an opponent", true, false, Cause::Opponent, +2, +2, -1, 0, 1},
    {"Team Battlemode, team kill", true, false, Cause::TeamMate, 0, -1, -1, -1, 0},
    {"Team Battlemode, no killer", true, false, Cause::NoKiller, 0, 0, -1, 0, 0},
    {"Team Battlemode, own tank", true, false, Cause::OwnTank, -1, -1, -1, -1, 0},
};

// Plays each row in a fresh match, with Vic and Mat on blue and Kat on green when there are teams.
// Vic's tank 100 is the one destroyed; the cause decides which tank is named as the killer.
TEST(TankDestroyed, ScoreTableRowByRow) {
    for (const Row& row : kScoreTable) {
        SCOPED_TRACE(row.name);
        Match m;
        m.state.teams = row.teams;
        m.state.scrum = row.scrum;
        if (row.teams) {
            m.add_teams();
        }
        const std::uint8_t blue = row.teams ? kBlueTeam : kNoTeam;
        const std::uint8_t green = row.teams ? kGreenTeam : kNoTeam;
        const PlayerId v = m.add_player("Vic", blue);
        const PlayerId k = m.add_player("Kat", green);
        const PlayerId mate = m.add_player("Mat", blue);
        m.give_tank(v, 100);
        m.give_tank(k, 200);
        m.give_tank(mate, 300);
        for (const PlayerId id : {v, k, mate}) {
            // Well above zero, because at 0 the clamp in score_notice would hide a loss of 1.
            m.player(id).score = 10.0;
            m.player(id).score_total = 10.0;
        }
        if (row.teams) {
            for (const std::uint8_t t : {kBlueTeam, kGreenTeam}) {
                m.team(t).score = 10.0;
            }
        }

        PlayerId killer = k;
        std::uint32_t has_killer = 1;
        ObjectId killer_tank = 200;
        if (row.cause == Cause::TeamMate) {
            killer = mate;
            killer_tank = 300;
        } else if (row.cause == Cause::OwnTank) {
            killer = v;
            killer_tank = 100;
        } else if (row.cause == Cause::NoKiller) {
            // The killer's tank stays 200 here, so the row also shows that the flag decides: a
            // tank id alone credits nobody. Kat remains the one checked as killer and must come
            // out unchanged.
            has_killer = 0;
        }
        tank_destroyed(m.state, m.host, 100, has_killer, killer_tank);

        const double victim_change = score_value(m.player(v)).value() - 10.0;
        if (killer != v) {
            EXPECT_EQ(score_value(m.player(killer)).value() - 10.0, row.killer);
        }
        // For a kill of one's own tank, killer and victim are one player. The change is compared
        // once with the killer column: the loss is 1 in total, not 1 for each role.
        EXPECT_EQ(victim_change, row.cause == Cause::OwnTank ? row.killer : row.victim);
        EXPECT_EQ(m.player(v).score_total.value() - 10.0, victim_change);
        if (row.teams) {
            // Blue for a team kill, an own tank or no killer, so in those rows both checks below
            // read the blue team.
            const std::uint8_t killer_team = row.cause == Cause::Opponent ? kGreenTeam : kBlueTeam;
            EXPECT_EQ(m.team(killer_team).score - 10.0, row.killer_team);
            EXPECT_EQ(m.team(kBlueTeam).score - 10.0, row.victim_team);
        }
        // A death is counted in every row, also in scrum, where no score changes.
        EXPECT_EQ(m.player(v).deaths, 1u);
        if (row.cause != Cause::NoKiller) {
            // Kills stay unset until the first one is credited, so unset is read as 0.
            EXPECT_EQ(m.player(killer).kills.value_or(0), row.kills);
        }
    }
}

TEST(TankDestroyed, NoticesAndTheWayBackForAHuman) {
    Match m;
    m.state.teams = false;
    const PlayerId v = m.add_player("Vic");
    const PlayerId k = m.add_player("Kat");
    m.give_tank(v, 100);
    m.give_tank(k, 200);
    m.player(v).score = 0.0;
    m.player(k).score = 0.0;
    m.host.calls.clear();

    tank_destroyed(m.state, m.host, 100, 1, 200);

    // The order is fixed: the elimination text, the killer's new score, then the victim's. Vic's
    // loss of 1 is clamped at 0, yet his notice still goes out.
    const GameMessage killed =
        ServerMessage{MessageText::tagged("%1 has been eliminated by %2!"),
                      MsgClientKilled{MessageText::tagged("Vic"), MessageText::tagged("Kat")}};
    const GameMessage kat_score = ServerMessage{{}, MsgClientScoreChanged{"2", "2", "2001"}};
    const GameMessage vic_score = ServerMessage{{}, MsgClientScoreChanged{"0", "0", "2000"}};
    std::vector<std::string> expected = {"object_exists 200"};
    // Each message reaches both clients before the next one starts.
    for (const GameMessage* message : {&killed, &kat_score, &vic_score}) {
        expected.push_back(to_all(v, *message));
        expected.push_back(to_all(k, *message));
    }
    // Sent to the victim alone, after the public messages. No spawn_tank call is in the list, so a
    // human driver gets no new tank at this point.
    expected.push_back("send_to_player 1 2000 CenterPrint \"" + std::string(kBrainSeparatedText) +
                       "\" \"0\" \"1\"");
    EXPECT_EQ(m.host.calls, expected);
}

TEST(TankDestroyed, GoneKillerAndNoKillerLeaveEmptyNames) {
    Match m;
    m.state.teams = false;
    const PlayerId v = m.add_player("Vic");
    m.give_tank(v, 100);
    // Tank 200 still exists but its owner left.
    m.state.object_owners[200] = ObjectOwner{kOwnerPlayer, 2999};
    m.host.objects.insert(200);
    m.host.calls.clear();
    tank_destroyed(m.state, m.host, 100, 1, 200);
    // Index 0 is the object_exists question about the killer's tank. The wording with a killer is
    // kept, and just the name is left empty.
    EXPECT_EQ(m.host.calls[1],
              to_all(v, ServerMessage{MessageText::tagged("%1 has been eliminated by %2!"),
                                      MsgClientKilled{MessageText::tagged("Vic"), {}}}));
    // The +2 of a killer without a record goes out as an empty notice.
    EXPECT_EQ(m.host.calls[2], to_all(v, ServerMessage{{}, MsgClientScoreChanged{}}));

    // has_killer other than 1, or an unknown killer, is no killer.
    for (const std::uint32_t has_killer : {0u, 2u}) {
        m.host.calls.clear();
        tank_destroyed(m.state, m.host, 100, has_killer, 200);
        EXPECT_EQ(m.host.calls[0],
                  to_all(v, ServerMessage{MessageText::tagged("%1 has been eliminated!"),
                                          MsgClientKilled{MessageText::tagged("Vic"), {}}}));
    }
}

TEST(TankDestroyed, BotsComeBackAtOnceAndSelfDrivingPlayersByTimer) {
    Match m;
    m.state.teams = false;
    TankEntry heavy;
    heavy.name = "Heavy";
    const std::uint16_t heavy_def = add_entry(m.host.data.tanks, heavy);
    const PlayerId bot = m.add_player("Bot", kNoTeam, ConnectionKind::bot);
    m.player(bot).bot_ai = "BotAI";
    m.player(bot).bot_def = heavy_def;  // a bot's tank kind
    m.state.bot_tanks.emplace();
    m.give_tank(bot, 100);
    m.host.next_object_id = 150;
    // The replacement is made inside this call, which is why no time is advanced and no timer may
    // be left behind. It uses bot_def for the class, as the 0 in the spawn call shows.
    tank_destroyed(m.state, m.host, 100, 0, 0);
    EXPECT_EQ(m.host.calls_to("spawn_tank"),
              (std::vector<std::string>{"spawn_tank 0 1 2000 -> 150"}));
    EXPECT_TRUE(m.state.timers.empty());
    EXPECT_TRUE(m.host.calls_to("send_to_player").empty());  // no client, no brain notice

    // A self-driving game: the tank is forgotten and comes back 4 s later.
    m.state.local_ai_driving = true;
    const PlayerId human = m.add_player("Hum");
    m.player(human).tank_def = 0;
    m.give_tank(human, 200);
    // Needed before the timer fires: a missing group would log an error and break the
    // console_error check below.
    m.host.groups = {{"PlayerDropPoints", {std::string("9 9 9 1 0 0 0")}}};
    m.host.next_object_id = 300;
    m.host.calls.clear();
    tank_destroyed(m.state, m.host, 200, 0, 0);
    EXPECT_FALSE(m.player(human).tank.has_value());
    // One millisecond short of the delay, so that 3999 and 4000 together pin the respawn to
    // exactly 4 seconds.
    m.host.advance_to(3999, m.state);
    EXPECT_TRUE(m.host.calls_to("spawn_tank").empty());
    m.host.advance_to(4000, m.state);
    EXPECT_EQ(m.host.calls_to("spawn_tank"),
              (std::vector<std::string>{"spawn_tank 0 1 2001 -> 300"}));
    EXPECT_EQ(m.player(human).tank, 300u);
    // No complaint about creating a tank twice, because the old tank was taken off the player's
    // record before the respawn ran.
    EXPECT_TRUE(m.host.calls_to("console_error").empty());

    // A Respawn for a player who left does nothing.
    schedule_timed_event(m.state, m.host, 0, encode_timed_event(TimedEventKind::Respawn, 0, 2999));
    m.host.run_due(m.state);
    EXPECT_EQ(m.host.calls_to("spawn_tank").size(), 1u);
}

}  // namespace
}  // namespace kr::gameplay
