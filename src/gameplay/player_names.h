#pragma once

#include <map>
#include <string>
#include <string_view>

#include "gameplay/server_state.h"

// The room check of a connecting client, the players' names and the server
// information's player summary.
namespace kr::gameplay {

struct HostHooks;

// The earlier game's colour-code bytes, removed wherever names are compared
// or listed.
inline constexpr std::string_view kNameColourBytes = "\x07\x0b\x0c\x0e\x10\x11";

// Whether server.replace_bots is on (its script integer is not 0).
bool replace_bots_on(HostHooks& host);

// "" accepts the client; otherwise the connection reason ("CR_SERVERFULL").
// The client in the host's own process ("local") is always accepted.
std::string check_connect_request(ServerState& state, HostHooks& host, std::string_view address);

// Cleans the requested name, falls back to "Loser" and makes it unique among
// the connected clients with ".1", ".2" ... The player's own previous name
// never counts as taken.
void set_player_name(ServerState& state, PlayerId player, std::string_view requested);

// Whether no connected client bears the name (case counts; bots are not
// compared).
bool player_name_free(const ServerState& state, std::string_view name);

// The name without the colour-code bytes; "" for a missing or unnamed player.
std::string player_clean_name(const std::map<PlayerId, MatchPlayer>& players, PlayerId player);

// "B" or "G" from the player's team colour; "" without a team.
std::string player_team_letter(const ServerState& state, PlayerId player);

// In a network game: every client, then every bot, as team letter, TAB and
// name, joined with TABs.
void refresh_player_summary(ServerState& state);

}  // namespace kr::gameplay
