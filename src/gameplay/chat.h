#pragma once

#include <string_view>
#include <vector>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// The chat relay's entry points. Chat and its flood protection come with the
// chat and vote work; until then a line reaches nobody.
namespace kr::gameplay {

struct HostHooks;

// Sends the chat line to every client after the flood check.
void relay_chat(ServerState& state, HostHooks& host, PlayerId sender, const MessageText& format,
                const std::vector<MessageText>& args);
// Sends the chat line to the clients of the sender's team after the flood
// check.
void relay_team_chat(ServerState& state, HostHooks& host, PlayerId sender,
                     const MessageText& format, const std::vector<MessageText>& args);
// Whether the sender's line may be relayed; mutes a player who floods.
bool check_chat_flood(ServerState& state, HostHooks& host, PlayerId sender);

}  // namespace kr::gameplay
