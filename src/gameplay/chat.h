#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// The relay of chat lines from one player to the others, with the flood
// protection that gags a player who sends too many lines, and the console's
// server notice.
namespace kr::gameplay {

struct HostHooks;

// Lines a player may send within the flood window before the gag.
inline constexpr std::uint32_t kChatFloodLines = 4;
// How long a counted line weighs and how long a gag lasts.
inline constexpr std::uint32_t kChatFloodWindowMs = 10000;

// Sends the chat line (the format text and its arguments) to every client,
// the sender included, after the flood check. An empty format sends nothing.
// True when the line went out.
bool relay_chat(ServerState& state, HostHooks& host, PlayerId sender, const MessageText& format,
                const std::vector<MessageText>& args);
// The same, to the clients of the sender's team; a client or a sender without
// a record counts as without a team.
bool relay_team_chat(ServerState& state, HostHooks& host, PlayerId sender,
                     const MessageText& format, const std::vector<MessageText>& args);
// Whether the sender's line is refused. With server.flood_protection_enabled
// reading as exactly 1, each line passed counts for ten seconds; a fifth
// counted line gags the player for ten seconds, and every line while gagged
// is refused with a notice of the seconds left.
bool check_chat_flood(ServerState& state, HostHooks& host, PlayerId sender);
// The ChatMessage of one line for one receiver: the sender id, an empty
// voice and pitch, the format, then at most ten arguments. A line the form
// refuses is dropped.
void build_chat_message(HostHooks& host, PlayerId receiver, PlayerId sender,
                        const MessageText& format, const std::vector<MessageText>& args);

// The ServerMessage of the earlier game's three-part form: the message type
// (tagged; plain empty when empty), the text (tagged), the extra arguments
// (plain).
ServerMessage console_say(std::string_view type, std::string_view text,
                          const std::vector<std::string>& extra);

}  // namespace kr::gameplay
