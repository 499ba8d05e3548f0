#pragma once

#include <string>
#include <string_view>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// Every command a client sends to the match, handed to its rule.
namespace kr::gameplay {

struct HostHooks;

void handle_client_command(ServerState& state, HostHooks& host, PlayerId player,
                           const ClientCommand& command);

// The chat line cut to server.max_chat_len characters once it reaches that
// many; empty when the setting is no number or negative.
std::string chat_line_within_limit(HostHooks& host, std::string_view text);

// Cuts the line to server.max_chat_len characters and relays it to everybody
// or, for a team line, to the sender's team.
void handle_chat_command(ServerState& state, HostHooks& host, PlayerId player,
                         std::string_view text, bool team);

// Respawns a player whose tank was destroyed; in a campaign a player without
// lives is told the game is over instead.
void handle_spawn_request(ServerState& state, HostHooks& host, PlayerId player);

// A developer's switch between driving the tank and letting its AI drive.
void toggle_player_ai(ServerState& state, HostHooks& host, PlayerId player);

}  // namespace kr::gameplay
