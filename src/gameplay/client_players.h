#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The client's own view of who plays and how they score: one TAB-separated
// text row per player and per team under a numeric key, as the earlier
// game's score board kept them, built from the server's join, drop, score and
// team messages and the host's ping and statistics lists, and turned into
// display entries for the score board each frame.
namespace kr::gameplay {

struct BoardRow {
    // A client id or a team id in decimal; keys match by their number.
    std::string key;
    // Player: icon, name with tag, score, kills, deaths, assists, [ping,]
    // score total. Team: icon, name, score, score total.
    std::string line;
    bool operator==(const BoardRow&) const = default;
};

struct PlayerList {
    std::vector<BoardRow> player_rows;
    std::vector<BoardRow> team_rows;
    std::map<std::int32_t, std::string> pings;
    // Kills, deaths and assists per player id.
    std::map<std::int32_t, std::array<std::uint32_t, 3>> stats;
    bool has_teams = false;
    // Once the first ping list arrived player rows carry a ping column at 6,
    // for the life of the list.
    bool has_ping_column = false;
};

// The rows as they stood when the last game ended.
struct FinalRows {
    std::vector<BoardRow> player_rows;
    std::vector<BoardRow> team_rows;
    // Kept at the next game's start (keep_results_rows): the board has
    // started that game from nothing since.
    bool next_game_started = false;
};

struct BoardEntry {
    // 1 green, 2 blue, 0 any other team.
    std::uint8_t colour = 0;
    std::string name;
    std::string score;
    // Kills, deaths and assists.
    std::optional<std::array<std::string, 3>> stats;
    std::optional<std::string> ping;
    bool operator==(const BoardEntry&) const = default;
};

struct ScoreBoardRows {
    std::vector<BoardEntry> players;
    std::vector<BoardEntry> teams;
};

struct PlayerPing {
    std::uint32_t client_id = 0;
    std::uint32_t ping_ms = 0;
};

struct PlayerStatsRow {
    std::uint32_t player_id = 0;
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
    std::uint32_t assists = 0;
};

// Every argument is the message's text in its script form.
void add_player_row(PlayerList& list, std::string_view client_id, std::string_view name,
                    std::string_view team, std::string_view score, std::string_view score_total,
                    std::string_view is_admin, std::string_view is_super_admin);
void remove_player_row(PlayerList& list, std::string_view client_id);
// A score change for a key without a row adds none.
void set_player_score_line(PlayerList& list, std::string_view client_id, std::string_view score,
                           std::string_view score_total);
void set_team_score_line(PlayerList& list, std::string_view team, std::string_view score,
                         std::string_view score_total);
void add_team_row(PlayerList& list, std::string_view team, std::string_view display_name,
                  std::string_view score, std::string_view score_total);

void update_player_list(PlayerList& list, const std::vector<PlayerPing>& pings);
void apply_player_stats(PlayerList& list, const std::vector<PlayerStatsRow>& rows, bool reset);
// The same from the server's rows: player id, kills, deaths, assists.
void apply_player_rows(PlayerList& list, std::span<const std::array<std::uint32_t, 4>> rows,
                       bool reset);

// Drops every row and the teams; pings, statistics and the ping column stay.
void clear_player_list(PlayerList& list);
// At a game's start: every score "0", rows grouped by team icon.
void reset_score_board(PlayerList& list);
void snapshot_rows(const PlayerList& list, FinalRows& final_rows);

// Team entries only while the list has teams.
ScoreBoardRows score_board_rows(const PlayerList& list);

}  // namespace kr::gameplay
