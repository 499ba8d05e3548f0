#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// The notices the rules send to every human player or to one.
namespace kr::gameplay {

struct HostHooks;

// Builds the ServerMessage once and sends it to every id of client_ids.
void broadcast_message(ServerState& state, HostHooks& host, const ScriptedMessageKind& kind,
                       const MessageText& text);
// A BottomPrint in its alternate form to every client.
void send_goal_message(ServerState& state, HostHooks& host, std::string_view text,
                       std::string_view time, std::string_view lines);
// A CenterPrint to the player; nothing without one.
void center_print_to_player(HostHooks& host, std::optional<PlayerId> target,
                            const MessageText& text, std::string_view time, std::string_view lines);
// The sound at the position for every client whose kind is not 3.
void play_pickup_sound(ServerState& state, HostHooks& host, std::uint16_t sound,
                       std::string_view position);

}  // namespace kr::gameplay
