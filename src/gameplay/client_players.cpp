/*
 * Builds and edits the score board's TAB-separated rows, one set for players and one for teams,
 * and turns them into display entries. Join and team messages write whole lines through store_row,
 * while score, ping and statistics updates replace single columns by index. Those indexes depend
 * on has_ping_column, so code that touches the columns after the assists has to check it. Pings
 * and statistics are also kept by player id, so a row built later starts with the values already
 * received. Storing a row or changing its score re-sorts the set, so a row's position is not a
 * lasting handle.
 */
#include "gameplay/client_players.h"

#include <algorithm>

#include "gameplay/client_text.h"
#include "gameplay/script_text.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"

namespace kr::gameplay {
namespace {

// Highest score first; equal scores keep their order.
void sort_rows_by_score(std::vector<BoardRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) {
        return compare_rows_by_number(a.line, b.line, 2);
    });
}

// Text keys are compared as numbers so that they also match the integer ids under which pings and
// statistics are stored.
std::int32_t key_number(std::string_view key) {
    return parse_int_text(key);
}

std::vector<BoardRow>::iterator find_row(std::vector<BoardRow>& rows, std::string_view key) {
    const std::int32_t number = key_number(key);
    return std::find_if(rows.begin(), rows.end(),
                        [number](const BoardRow& row) { return key_number(row.key) == number; });
}

// A known key gets its whole line replaced, so a repeated join or team message does not create a
// second row.
void store_row(std::vector<BoardRow>& rows, std::string_view key, std::string line) {
    const auto row = find_row(rows, key);
    if (row != rows.end()) {
        row->line = std::move(line);
    } else {
        rows.push_back({std::string(key), std::move(line)});
    }
    sort_rows_by_score(rows);
}

void update_row_fields(std::vector<BoardRow>& rows, std::string_view key, std::string_view score,
                       std::string_view value, std::size_t column) {
    const auto row = find_row(rows, key);
    if (row == rows.end()) {
        return;
    }
    // The inner call writes the score into column 2, the outer one the second value into the given
    // column. Replacing a field does not move the others, so the column index holds for both.
    row->line = set_text_field(set_text_field(row->line, 2, score), column, value);
    sort_rows_by_score(rows);
}

bool reads_as_set(std::string_view flag) {
    return platform::parse_f32_text(flag) != 0.0f;
}

const std::array<std::uint32_t, 3>& stats_of(const PlayerList& list, std::int32_t id) {
    // Returned by reference, so the zero counts for an unknown id need static storage. A reference
    // to a stored entry is valid until that entry is erased from the map.
    static const std::array<std::uint32_t, 3> kNone = {0, 0, 0};
    const auto found = list.stats.find(id);
    return found != list.stats.end() ? found->second : kNone;
}

std::uint8_t icon_colour(std::string_view icon) {
    const std::string lower = to_ascii_lower(icon);
    const std::string_view view = lower;
    // Only the end is compared because the field holds a path: "ui/icons/GreenDot" gives 1. Red
    // and unknown icons both fall through to 0.
    if (view.ends_with("greendot")) {
        return 1;
    }
    if (view.ends_with("bluedot")) {
        return 2;
    }
    return 0;
}

BoardEntry board_entry(std::string_view line) {
    BoardEntry entry;
    entry.colour = icon_colour(text_field(line, 0));
    // A row without an admin tag still has the blank that add_player_row puts after the name;
    // trimming drops it from the display name.
    entry.name = std::string(ron::trim_white_space(strip_control_chars(text_field(line, 1))));
    entry.score = text_field(line, 2);
    return entry;
}

}  // namespace

void add_player_row(PlayerList& list, std::string_view client_id, std::string_view name,
                    std::string_view team, std::string_view score, std::string_view score_total,
                    std::string_view is_admin, std::string_view is_super_admin) {
    const char* dot = "RedDot";
    if (equals_ignore_ascii_case(team, "GreenTeam")) {
        dot = "GreenDot";
    } else if (equals_ignore_ascii_case(team, "BlueTeam")) {
        dot = "BlueDot";
    }
    const char* tag = "";
    // The super admin flag is tested first, so a player with both flags gets only the [Super] tag.
    if (reads_as_set(is_super_admin)) {
        tag = "[Super]";
    } else if (reads_as_set(is_admin)) {
        tag = "[Admin]";
    }
    const auto& counts = stats_of(list, key_number(client_id));

    std::string line = "ui/icons/";
    line += dot;
    line += '\t';
    line += strip_markup(strip_markup(name));
    line += ' ';
    line += tag;
    line += '\t';
    line += score;
    for (const std::uint32_t count : counts) {
        line += '\t';
        line += std::to_string(count);
    }
    // The TAB is written even when no ping is known for this player. The empty field keeps the
    // score total at column 7, where set_player_score_line writes it.
    if (list.has_ping_column) {
        line += '\t';
        const auto ping = list.pings.find(key_number(client_id));
        if (ping != list.pings.end()) {
            line += ping->second;
        }
    }
    line += '\t';
    line += score_total;
    store_row(list.player_rows, client_id, std::move(line));
}

void remove_player_row(PlayerList& list, std::string_view client_id) {
    const auto row = find_row(list.player_rows, client_id);
    if (row != list.player_rows.end()) {
        list.player_rows.erase(row);
    }
}

void set_player_score_line(PlayerList& list, std::string_view client_id, std::string_view score,
                           std::string_view score_total) {
    // These are the columns of the score total with and without the ping field; a wrong choice
    // would overwrite the ping or append a further field.
    update_row_fields(list.player_rows, client_id, score, score_total,
                      list.has_ping_column ? 7 : 6);
}

void set_team_score_line(PlayerList& list, std::string_view team, std::string_view score,
                         std::string_view score_total) {
    update_row_fields(list.team_rows, team, score, score_total, 3);
}

void add_team_row(PlayerList& list, std::string_view team, std::string_view display_name,
                  std::string_view score, std::string_view score_total) {
    list.has_teams = true;
    const char* dot = "RedDot";
    // The colour comes from the display name, spelled with a space here, unlike the "BlueTeam"
    // form that add_player_row compares. Any other name gets the red icon.
    if (equals_ignore_ascii_case(display_name, "Blue Team")) {
        dot = "BlueDot";
    } else if (equals_ignore_ascii_case(display_name, "Green Team")) {
        dot = "GreenDot";
    }
    std::string line = "ui/icons/";
    line += dot;
    line += '\t';
    line += strip_markup(display_name);
    line += '\t';
    line += score;
    line += '\t';
    line += score_total;
    store_row(list.team_rows, team, std::move(line));
}

void update_player_list(PlayerList& list, const std::vector<PlayerPing>& pings) {
    if (!list.has_ping_column) {
        list.has_ping_column = true;
        // Rows built before the first ping list make room for it, so the
        // score total moves from column 6 to 7.
        for (BoardRow& row : list.player_rows) {
            // This has to come before the loop below writes column 6, or the ping would replace
            // the score total. A TAB put in front of the total turns "2\t50" at the end of a line
            // into "2\t\t50": an empty ping, then 50.
            const auto ranges = split_fields(row.line);
            if (ranges.size() == 7) {
                row.line.insert(ranges[6].first, 1, '\t');
            }
        }
    }
    for (const PlayerPing& ping : pings) {
        const auto id = static_cast<std::int32_t>(ping.client_id);
        const std::string text = std::to_string(ping.ping_ms);
        // Stored even when the player has no row yet, so that add_player_row can fill in the ping
        // later.
        list.pings[id] = text;
        for (BoardRow& row : list.player_rows) {
            if (key_number(row.key) == id) {
                row.line = set_text_field(row.line, 6, text);
            }
        }
    }
}

void apply_player_stats(PlayerList& list, const std::vector<PlayerStatsRow>& rows, bool reset) {
    // With reset, players absent from the new list fall back to zero counts below; without it they
    // keep their earlier ones.
    if (reset) {
        list.stats.clear();
    }
    for (const PlayerStatsRow& row : rows) {
        list.stats[static_cast<std::int32_t>(row.player_id)] = {row.kills, row.deaths, row.assists};
    }
    // Goes through the player rows rather than the received list, so rows whose counts were just
    // cleared are refreshed too.
    for (BoardRow& row : list.player_rows) {
        // A row needs at least six fields to have the assists column 5; set_text_field would
        // otherwise lengthen a shorter line.
        if (split_fields(row.line).size() <= 5) {
            continue;
        }
        const auto& counts = stats_of(list, key_number(row.key));
        std::string line = row.line;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            line = set_text_field(line, 3 + i, std::to_string(counts[i]));
        }
        if (line != row.line) {
            row.line = std::move(line);
        }
    }
}

void apply_player_rows(PlayerList& list, std::span<const std::array<std::uint32_t, 4>> rows,
                       bool reset) {
    std::vector<PlayerStatsRow> stats;
    stats.reserve(rows.size());
    for (const auto& row : rows) {
        stats.push_back({row[0], row[1], row[2], row[3]});
    }
    apply_player_stats(list, stats, reset);
}

// As has_ping_column is not reset, rows added afterwards are still built with the ping field.
void clear_player_list(PlayerList& list) {
    list.player_rows.clear();
    list.team_rows.clear();
    list.has_teams = false;
}

void reset_score_board(PlayerList& list) {
    for (auto* rows : {&list.player_rows, &list.team_rows}) {
        for (BoardRow& row : *rows) {
            row.line = set_text_field(row.line, 2, "0");
        }
        // Comparing the icon paths gives blue, green, red. The later sorts by score are stable, so
        // this grouping holds among players whose scores are still equal.
        std::stable_sort(rows->begin(), rows->end(), [](const BoardRow& a, const BoardRow& b) {
            return compare_ignore_ascii_case(text_field(a.line, 0), text_field(b.line, 0)) < 0;
        });
    }
}

void snapshot_rows(const PlayerList& list, FinalRows& final_rows) {
    final_rows.player_rows = list.player_rows;
    final_rows.team_rows = list.team_rows;
    // Sorted again because the live list may still be in the icon order that reset_score_board
    // leaves.
    sort_rows_by_score(final_rows.player_rows);
    sort_rows_by_score(final_rows.team_rows);
}

ScoreBoardRows score_board_rows(const PlayerList& list) {
    ScoreBoardRows board;
    for (const BoardRow& row : list.player_rows) {
        BoardEntry entry = board_entry(row.line);
        // Seven fields is the size of a full player row without ping; shorter rows show name and
        // score alone.
        if (split_fields(row.line).size() > 6) {
            entry.stats = std::array<std::string, 3>{
                text_field(row.line, 3), text_field(row.line, 4), text_field(row.line, 5)};
            if (list.has_ping_column) {
                // A player without a known ping gets an empty text here, which differs from the
                // unset value used before the ping column exists.
                entry.ping = text_field(row.line, 6);
            }
        }
        board.players.push_back(std::move(entry));
    }
    if (list.has_teams) {
        for (const BoardRow& row : list.team_rows) {
            board.teams.push_back(board_entry(row.line));
        }
    }
    return board;
}

}  // namespace kr::gameplay
