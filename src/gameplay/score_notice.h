#pragma once

#include <optional>
#include <string_view>

#include "gameplay/server_state.h"

// The two operations every scoring rule shares.
namespace kr::gameplay {

struct HostHooks;

// Applies `delta` to the player's score and score total and `team_delta` to
// its team's, never letting a score fall below 0, and tells every client.
// Without a player only an empty score notice goes out.
void score_notice(ServerState& state, HostHooks& host, std::optional<PlayerId> player, double delta,
                  double team_delta);

// A centred plain text of `lines` lines for one player; nothing without a
// target.
void send_center_print(HostHooks& host, std::optional<PlayerId> target, std::string_view text,
                       char lines);

}  // namespace kr::gameplay
