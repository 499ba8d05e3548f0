/*
 * Changes a player's score and its team's, then broadcasts the results. Each side is clamped
 * against its own score, and both records are updated before the messages are built, so clients
 * receive the new values. A separate helper sends a centre print to one player.
 */
#include "gameplay/score_notice.h"

#include <string>

#include "gameplay/broadcast.h"
#include "gameplay/host_hooks.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

// The change actually applied so that the score does not go below zero.
double clamped_change(double old_score, double delta) {
    // With a score of 30 and a delta of -50, 30 is below 50 and the change becomes -30, ending at
    // 0. A delta of -20 passes unchanged.
    return old_score < -delta ? -old_score : delta;
}

}  // namespace

void score_notice(ServerState& state, HostHooks& host, std::optional<PlayerId> player, double delta,
                  double team_delta) {
    // Without a player no score moves, but the clients still get a score message with its fields
    // left at their defaults.
    if (!player) {
        broadcast_message(state, host, MsgClientScoreChanged{}, MessageText{});
        return;
    }
    MatchPlayer* record = nullptr;
    if (const auto found = state.players.find(*player); found != state.players.end()) {
        record = &found->second;
    }
    if (record != nullptr && keeps_scores(*record)) {
        const double old_score = score_value(*record).value_or(0.0);
        const double change = clamped_change(old_score, delta);
        record->score = old_score + change;
        // The total takes the clamped change as well, so it loses no more than the score did.
        record->score_total = record->score_total.value_or(0.0) + change;
    }
    // A record that keeps no scores still moves its team's.
    Team* team = record != nullptr ? team_with_index(state, record->team) : nullptr;
    if (team != nullptr) {
        const double change = clamped_change(team->score, team_delta);
        team->score += change;
        team->score_total += change;
    }

    MsgClientScoreChanged changed;
    if (record != nullptr) {
        if (const std::optional<double> score = score_value(*record)) {
            changed.score = platform::format_f64(*score);
        }
        if (keeps_scores(*record) && record->score_total) {
            changed.score_total = platform::format_f64(*record->score_total);
        }
    }
    // A player without a record is still announced, with its id and no scores filled in.
    changed.client_id = std::to_string(*player);
    broadcast_message(state, host, changed, MessageText{});
    if (team != nullptr) {
        broadcast_message(
            state, host,
            MsgTeamScoreChanged{platform::format_f64(team->score),
                                platform::format_f64(team->score_total), std::to_string(team->id)},
            MessageText{});
    }
}

void send_center_print(HostHooks& host, std::optional<PlayerId> target, std::string_view text,
                       char lines) {
    if (!target) {
        return;
    }
    // `lines` is a character, not a number: '2' becomes the text "2".
    host.send_to_player(
        kTargetPlayer, *target,
        CenterPrint{MessageText::plain(std::string(text)), "0", std::string(1, lines), false});
}

}  // namespace kr::gameplay
