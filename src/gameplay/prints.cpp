/*
 * Applies the server's prints, team line, vote and game-end messages to one client's play record.
 * The team line takes two steps: set_team_text stores it, then start_play_hud files it as a
 * delayed action and empties the store, so it shows once. refresh_player_list and
 * keep_results_rows both snapshot the board into final_rows; the next_game_started flag they leave
 * behind tells results_rows whether to read that snapshot or the live board.
 */
#include "gameplay/prints.h"

#include <limits>

#include "gameplay/script_text.h"
#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

constexpr std::string_view kCentred = "<just:center>";
constexpr std::uint32_t kTeamLineDelayMs = 10;

}  // namespace

void show_center_print(ClientPlay& client, std::string_view message, std::string_view time,
                       std::string_view /*lines*/, std::uint64_t now) {
    show_print(client, PrintWhich::center, message, time, now);
}

void show_bottom_print(ClientPlay& client, std::string_view message, std::string_view time,
                       std::string_view /*lines*/, std::uint64_t now) {
    show_print(client, PrintWhich::bottom, std::string(kCentred) + std::string(message), time, now);
}

void set_team_text(ClientPlay& client, std::string_view join_text, std::string_view team,
                   bool solo) {
    // Cleared before the early return, so a join without a team line leaves none from an earlier
    // join.
    client.team_text.clear();
    if (solo || count_chars(join_text) <= 3) {
        return;
    }
    client.team_text = std::string(join_text);
    if (equals_ignore_ascii_case(team, "BlueTeam")) {
        client.team_text += "  You are on the BLUE team.";
    } else if (equals_ignore_ascii_case(team, "GreenTeam")) {
        client.team_text += "  You are on the GREEN team.";
    }
}

void start_play_hud(ClientPlay& client, bool solo, std::uint64_t now) {
    client.hud.score_visible = solo;
    client.hud.lives_visible = solo;
    if (count_chars(client.team_text) >= 4) {
        schedule_client_action(client, now, kTeamLineDelayMs, ShowTeamLine{client.team_text});
    }
    client.team_text.clear();
}

void set_vote_status(ClientPlay& client, std::string_view mission, std::uint32_t yes_votes,
                     std::uint32_t no_votes, std::uint32_t voters, std::uint32_t seconds_left,
                     std::optional<bool> own_vote, std::uint64_t now) {
    if (mission.empty()) {
        client.vote_state.reset();
        return;
    }
    // Built from nothing and then put in place whole, so no field of an earlier vote carries over.
    VoteState vote;
    vote.mission = std::string(mission);
    // Widened before multiplying, since a 32-bit product would wrap from 4294968 seconds on.
    const std::uint64_t left_ms = static_cast<std::uint64_t>(seconds_left) * 1000u;
    constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
    // Tests for overflow before adding, as a wrapped sum would put the end in the past. 30 seconds
    // left at 5000 ms gives 35000.
    vote.ends_at_ms = now > kLast - left_ms ? kLast : now + left_ms;
    vote.yes_votes = yes_votes;
    vote.no_votes = no_votes;
    vote.voters = voters;
    vote.own_vote = own_vote;
    client.vote_state = std::move(vote);
}

// final_rows is not touched, so rows kept for the results outlast the emptied player list.
void clear_client_hud(ClientPlay& client) {
    client.lagging = false;
    clear_player_list(client.player_list);
    client.vote_state.reset();
    client.map_list.clear();
    hide_print(client, PrintWhich::center);
    hide_print(client, PrintWhich::bottom);
}

void refresh_player_list(ClientPlay& client) {
    snapshot_rows(client.player_list, client.final_rows);
    client.final_rows.next_game_started = false;
}

void keep_results_rows(ClientPlay& client) {
    snapshot_rows(client.player_list, client.final_rows);
    client.final_rows.next_game_started = true;
}

FinalRows results_rows(const ClientPlay& client) {
    if (client.final_rows.next_game_started) {
        return client.final_rows;
    }
    return {client.player_list.player_rows, client.player_list.team_rows, false};
}

}  // namespace kr::gameplay
