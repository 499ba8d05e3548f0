#pragma once

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// Notices to every client of the match.
namespace kr::gameplay {

struct HostHooks;

// Builds the ServerMessage of the sub-kind once and sends it to every id of
// client_ids, in list order.
void broadcast_message(ServerState& state, HostHooks& host, const ScriptedMessageKind& kind,
                       const MessageText& message);

}  // namespace kr::gameplay
