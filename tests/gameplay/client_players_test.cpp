/*
 * Checks the player and team lists behind the score board. Rows are kept as tab-separated text,
 * and the tests compare whole lines so that a shifted column shows up. Pings and statistics may
 * arrive before the row they belong to; the list keeps them by player id and fills them in when
 * the row is built. score_board_rows reads the rows back into BoardEntry values, and snapshot_rows
 * copies them in score order into a FinalRows.
 */
#include "gameplay/client_players.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

// The score comes before the team here, unlike in add_player_row, because it is what the tests
// vary most. The score total is fixed at "100", which is the last column of the rows built this
// way.
void join(PlayerList& list, const char* id, const char* score, const char* team = "RedTeam",
          const char* name = "Ann", const char* is_admin = "0", const char* is_super = "0") {
    add_player_row(list, id, name, team, score, "100", is_admin, is_super);
}

std::vector<std::string> lines(const std::vector<BoardRow>& rows) {
    std::vector<std::string> out;
    for (const BoardRow& row : rows) {
        out.push_back(row.line);
    }
    return out;
}

std::vector<std::string> keys(const std::vector<BoardRow>& rows) {
    std::vector<std::string> out;
    for (const BoardRow& row : rows) {
        out.push_back(row.key);
    }
    return out;
}

TEST(ClientPlayers, PlayerColumnsBeforeAndAfterTheFirstPing) {
    PlayerList list;
    add_player_row(list, "3", "<c:blue>Ann", "BlueTeam", "10", "25", "0", "0");
    // Columns are icon, name with admin tag, score, three statistics and score total. The blank
    // after "Ann" stays when there is no tag.
    EXPECT_EQ(lines(list.player_rows),
              std::vector<std::string>{"ui/icons/BlueDot\tAnn \t10\t0\t0\t0\t25"});
    ScoreBoardRows board = score_board_rows(list);
    ASSERT_EQ(board.players.size(), 1u);
    // Colour 2 is blue, 1 green and 0 red. The ping is nullopt while the rows have no ping column;
    // once the column exists, a player without a known ping gets an empty text instead.
    EXPECT_EQ(board.players[0], (BoardEntry{2, "Ann", "10", {{"0", "0", "0"}}, std::nullopt}));

    // The first ping list moves the score total to column 7.
    update_player_list(list, {{3, 48}, {9, 120}});
    EXPECT_EQ(lines(list.player_rows),
              std::vector<std::string>{"ui/icons/BlueDot\tAnn \t10\t0\t0\t0\t48\t25"});
    // With the ping column present the total has to be written to column 7, or it would overwrite
    // the ping.
    set_player_score_line(list, "3", "11", "26");
    EXPECT_EQ(lines(list.player_rows),
              std::vector<std::string>{"ui/icons/BlueDot\tAnn \t11\t0\t0\t0\t48\t26"});

    // Rows built later carry the ping kept for their id, or an empty one.
    add_player_row(list, "9", "Bob", "greenteam", "5", "5", "1", "0");
    add_player_row(list, "4", "Cy", "Red", "1", "2", "0", "0");
    EXPECT_EQ(lines(list.player_rows), (std::vector<std::string>{
                                           "ui/icons/BlueDot\tAnn \t11\t0\t0\t0\t48\t26",
                                           "ui/icons/GreenDot\tBob [Admin]\t5\t0\t0\t0\t120\t5",
                                           "ui/icons/RedDot\tCy \t1\t0\t0\t0\t\t2",
                                       }));
    board = score_board_rows(list);
    ASSERT_EQ(board.players.size(), 3u);
    EXPECT_EQ(board.players[0].ping, "48");
    EXPECT_EQ(board.players[1], (BoardEntry{1, "Bob [Admin]", "5", {{"0", "0", "0"}}, "120"}));
    EXPECT_EQ(board.players[2].ping, "");
    EXPECT_EQ(board.players[2].colour, 0);

    // A later ping list updates the column without a sort.
    update_player_list(list, {{4, 9999}});
    EXPECT_EQ(list.player_rows[2].line, "ui/icons/RedDot\tCy \t1\t0\t0\t0\t9999\t2");
}

TEST(ClientPlayers, AdminTagsAndMarkup) {
    struct Case {
        const char* name;
        const char* is_admin;
        const char* is_super;
        const char* column;
    };
    // The two flags are read as numbers: "0.5" is not zero and counts, "yes" reads as 0. Super
    // wins when both are set. Markup is removed from the name, but a '<' that is never closed
    // stays.
    const Case kCases[] = {
        {"Ann", "0", "0", "Ann "},        {"Ann", "1", "0", "Ann [Admin]"},
        {"Ann", "1", "1", "Ann [Super]"}, {"Ann", "0", "0.5", "Ann [Super]"},
        {"Ann", "yes", "", "Ann "},       {"<b>A<i>nn</i>", "0", "0", "Ann "},
        {"<c>Ann<", "0", "0", "Ann< "},   {"a<b", "0", "0", "a<b "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlayerList list;
        add_player_row(list, "1", c.name, "BlueTeam", "0", "0", c.is_admin, c.is_super);
        EXPECT_EQ(list.player_rows[0].line,
                  std::string("ui/icons/BlueDot\t") + c.column + "\t0\t0\t0\t0\t0");
    }
}

TEST(ClientPlayers, KeysMatchByNumber) {
    PlayerList list;
    join(list, "12", "1");
    // "012" and " 12" read as 12, so these joins replace the first row instead of adding to it.
    // The row keeps the key text it was first given.
    join(list, "012", "2", "RedTeam", "Bo");
    join(list, " 12", "3", "RedTeam", "Cy");
    ASSERT_EQ(list.player_rows.size(), 1u);
    EXPECT_EQ(list.player_rows[0].key, "12");
    EXPECT_EQ(list.player_rows[0].line, "ui/icons/RedDot\tCy \t3\t0\t0\t0\t100");

    set_player_score_line(list, "+12", "7", "8");
    EXPECT_EQ(list.player_rows[0].line, "ui/icons/RedDot\tCy \t7\t0\t0\t0\t8");
    // An unknown id adds no row and changes none.
    set_player_score_line(list, "13", "9", "9");
    EXPECT_EQ(lines(list.player_rows),
              std::vector<std::string>{"ui/icons/RedDot\tCy \t7\t0\t0\t0\t8"});

    remove_player_row(list, "5");
    EXPECT_EQ(list.player_rows.size(), 1u);
    remove_player_row(list, "0012");
    EXPECT_TRUE(list.player_rows.empty());
}

TEST(ClientPlayers, SortsByScoreKeepingTiesInOrder) {
    PlayerList list;
    join(list, "1", "5");
    join(list, "2", "12");
    join(list, "3", "x");
    join(list, "4", "5");
    join(list, "5", "-1");
    // The score "x" reads as 0 and lands between 5 and -1. Players 1 and 4 tie at 5 and stay in
    // joining order.
    EXPECT_EQ(keys(list.player_rows), (std::vector<std::string>{"2", "1", "4", "3", "5"}));
    // A raised score moves its row up past the ties only when greater.
    set_player_score_line(list, "4", "12", "0");
    // Player 4 passes player 1 but stops below player 2, who also has 12 and was there first.
    EXPECT_EQ(keys(list.player_rows), (std::vector<std::string>{"2", "4", "1", "3", "5"}));
}

TEST(ClientPlayers, GameStartZeroesScoresAndGroupsByTeamIcon) {
    PlayerList list;
    join(list, "1", "9", "RedTeam");
    join(list, "2", "8", "GreenTeam");
    join(list, "3", "7", "BlueTeam");
    join(list, "4", "6", "RedTeam");
    join(list, "5", "5", "bluETeam");
    add_team_row(list, "20", "Red Team", "3", "3");
    add_team_row(list, "21", "green team", "2", "2");
    add_team_row(list, "22", "Blue Team", "1", "1");
    reset_score_board(list);
    // Blue comes first, then green, then red. Within a colour the order from before the reset is
    // kept: 3 had 7 points and 5 had 5.
    EXPECT_EQ(keys(list.player_rows), (std::vector<std::string>{"3", "5", "2", "1", "4"}));
    EXPECT_EQ(keys(list.team_rows), (std::vector<std::string>{"22", "21", "20"}));
    for (const BoardRow& row : list.player_rows) {
        // The icon is taken from the row itself, so this checks the rest: the score is zeroed and
        // the total of 100 stays.
        EXPECT_EQ(row.line, row.line.substr(0, row.line.find('\t')) + "\tAnn \t0\t0\t0\t0\t100");
    }
    EXPECT_EQ(list.team_rows[0].line, "ui/icons/BlueDot\tBlue Team\t0\t1");
}

TEST(ClientPlayers, TeamRowsAndTheirScores) {
    PlayerList list;
    add_team_row(list, "1", "<c:x>Blue Team", "4", "10");
    add_team_row(list, "2", "GREEN TEAM", "6", "12");
    EXPECT_TRUE(list.has_teams);
    EXPECT_EQ(lines(list.team_rows), (std::vector<std::string>{
                                         "ui/icons/GreenDot\tGREEN TEAM\t6\t12",
                                         // The icon goes by the name as sent, markup included.
                                         "ui/icons/RedDot\tBlue Team\t4\t10",
                                     }));
    // "01" matches key "1", and the new score of 9 moves that row above the one with 6.
    set_team_score_line(list, "01", "9", "15");
    EXPECT_EQ(list.team_rows[0].line, "ui/icons/RedDot\tBlue Team\t9\t15");
    set_team_score_line(list, "3", "1", "1");
    EXPECT_EQ(list.team_rows.size(), 2u);
    const ScoreBoardRows board = score_board_rows(list);
    ASSERT_EQ(board.teams.size(), 2u);
    // Team entries carry neither statistics nor a ping.
    EXPECT_EQ(board.teams[1], (BoardEntry{1, "GREEN TEAM", "6", std::nullopt, std::nullopt}));
}

TEST(ClientPlayers, StatisticsFillTheirColumns) {
    PlayerList list;
    join(list, "1", "5");
    join(list, "2", "4");
    // An entry is the player id and three numbers. Player 7 has no row, which must do no harm.
    apply_player_stats(list, {{1, 3, 2, 1}, {7, 9, 9, 9}}, false);
    EXPECT_EQ(list.player_rows[0].line, "ui/icons/RedDot\tAnn \t5\t3\t2\t1\t100");
    EXPECT_EQ(list.player_rows[1].line, "ui/icons/RedDot\tAnn \t4\t0\t0\t0\t100");
    // Kept statistics reach a row that joins later.
    join(list, "7", "1");
    EXPECT_EQ(list.player_rows[2].line, "ui/icons/RedDot\tAnn \t1\t9\t9\t9\t100");
    // A reset forgets every player not in the new list.
    apply_player_stats(list, {{2, 1, 0, 0}}, true);
    EXPECT_EQ(lines(list.player_rows), (std::vector<std::string>{
                                           "ui/icons/RedDot\tAnn \t5\t0\t0\t0\t100",
                                           "ui/icons/RedDot\tAnn \t4\t1\t0\t0\t100",
                                           "ui/icons/RedDot\tAnn \t1\t0\t0\t0\t100",
                                       }));
    // A short row is left as it is.
    list.player_rows.push_back({"2", "ui/icons/RedDot\tOld\t3"});
    // Player 2 has kept statistics, so a row with this key is a target, but three columns leave no
    // place for them. The board then reports no statistics for it.
    apply_player_stats(list, {}, false);
    EXPECT_EQ(list.player_rows[3].line, "ui/icons/RedDot\tOld\t3");
    const ScoreBoardRows board = score_board_rows(list);
    EXPECT_EQ(board.players[3], (BoardEntry{0, "Old", "3", std::nullopt, std::nullopt}));
}

TEST(ClientPlayers, ClearingKeepsPingsAndTheColumn) {
    PlayerList list;
    join(list, "1", "5");
    add_team_row(list, "1", "Blue Team", "0", "0");
    update_player_list(list, {{1, 33}});
    clear_player_list(list);
    EXPECT_TRUE(list.player_rows.empty());
    EXPECT_TRUE(list.team_rows.empty());
    EXPECT_FALSE(list.has_teams);
    join(list, "1", "5");
    // The ping of 33 comes back with the player, and the ping column is still part of the layout
    // after the clear.
    EXPECT_EQ(list.player_rows[0].line, "ui/icons/RedDot\tAnn \t5\t0\t0\t0\t33\t100");
    EXPECT_EQ(score_board_rows(list).players[0].ping, "33");

    // Team rows without teams draw nothing.
    list.team_rows.push_back({"4", "ui/icons/BlueDot\tBlue\t1\t1"});
    EXPECT_TRUE(score_board_rows(list).teams.empty());
}

TEST(ClientPlayers, BoardNamesLoseControlsAndBlanks) {
    PlayerList list;
    // Written straight into the list to get bytes past add_player_row. The folder in front of
    // "GreenDot" does not matter for the colour.
    list.player_rows.push_back({"1", "x/GreenDot\t \x02 Ann\x7f  \t7\t1\t2\t3\t40"});
    const ScoreBoardRows board = score_board_rows(list);
    EXPECT_EQ(board.players[0], (BoardEntry{1, "Ann", "7", {{"1", "2", "3"}}, std::nullopt}));
}

TEST(ClientPlayers, SnapshotKeepsTheRowsSortedByScore) {
    PlayerList list;
    join(list, "1", "5");
    join(list, "2", "9");
    reset_score_board(list);
    // After the reset the order is 2, 1 with both at 0. A score of 3 lifts player 1 above player
    // 2.
    set_player_score_line(list, "1", "3", "3");
    // Appended without a sort, so the list itself is out of order and the snapshot has to sort: 8,
    // 3, 0.
    list.player_rows.push_back({"3", "ui/icons/RedDot\tZed \t8\t0\t0\t0\t8"});
    FinalRows final_rows;
    final_rows.team_rows.push_back({"9", "stale"});
    snapshot_rows(list, final_rows);
    EXPECT_EQ(keys(final_rows.player_rows), (std::vector<std::string>{"3", "1", "2"}));
    // The old team rows are replaced, not added to, even when the list has none.
    EXPECT_TRUE(final_rows.team_rows.empty());
}

}  // namespace
}  // namespace kr::gameplay
