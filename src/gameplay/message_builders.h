#pragma once

#include "gameplay/messages.h"

// The server's messages built from their descriptions.
namespace kr::gameplay {

// The ServerMessage of a scripted sub-kind with its message text.
GameMessage build_scripted_message(const ScriptedMessageKind& kind, const MessageText& message);

}  // namespace kr::gameplay
