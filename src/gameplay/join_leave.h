#pragma once

#include <map>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// Joining and leaving the match.
namespace kr::gameplay {

// The join notice of a player that is in `players`.
ScriptedMessageKind client_join_message(const std::map<PlayerId, MatchPlayer>& players,
                                        PlayerId id);

}  // namespace kr::gameplay
