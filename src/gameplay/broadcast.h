#pragma once

#include <cstdint>

#include <optional>
#include <string_view>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// Sending the rules' notices to the clients of the match.
namespace kr::gameplay {

struct HostHooks;

// Builds the ServerMessage once and sends it to every id of client_ids, in
// list order.
void broadcast_message(ServerState& state, HostHooks& host, const ScriptedMessageKind& kind,
                       const MessageText& message);
// The same, skipping every occurrence of `skip`.
void broadcast_message_except(ServerState& state, HostHooks& host, PlayerId skip,
                              const ScriptedMessageKind& kind, const MessageText& message);
// A CenterPrint to one player; nothing without a target. A line count
// outside 1 to 3 goes as "1".
void center_print_to_player(HostHooks& host, std::optional<PlayerId> target,
                            const MessageText& text, std::string_view time, std::string_view lines);
// A BottomPrint to every client (the goal notice), in its alternate form,
// the line count clamped as for a CenterPrint.
void send_goal_message(ServerState& state, HostHooks& host, const MessageText& text,
                       std::string_view time, std::string_view lines);
// The power-up sound at the position (three numbers) for every client that
// hears power-up sounds.
void play_pickup_sound(ServerState& state, HostHooks& host, std::uint16_t sound,
                       std::string_view position);

}  // namespace kr::gameplay
