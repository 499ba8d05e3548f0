#pragma once

#include <string>
#include <vector>

#include "gameplay/messages.h"
#include "gameplay/object_registry.h"
#include "gameplay/script_forms.h"
#include "gameplay/server_state.h"

// The rules' scripted server messages go through their script argument form,
// so that a message built from typed fields and one built from a ready list
// of arguments come out in the same canonical form.
namespace kr::gameplay {

struct HostHooks;

// Argument 0 is the sub-kind's tag text, argument 1 the message, the rest
// the sub-kind's arguments, read as the "ServerMessage" script form: a named
// sub-kind is taken only when its tag is a tagged name and its fields give
// back exactly the arguments; anything else travels as Other with every
// argument (trailing empty ones dropped). Always gives a ServerMessage.
GameMessage build_server_message(std::vector<MessageText> args);

// The canonical ServerMessage of a sub-kind with its message text.
GameMessage build_scripted_message(const ScriptedMessageKind& kind, const MessageText& message);

// A number as a script argument: a finite whole value as its full decimal
// integer, any other as format_script_number writes it.
std::string format_script_value(double value);

// Whether the object is the live tank of a player still in the match. The
// host is asked about the object only when the rules track it.
bool is_player_tank_object(const ServerState& state, HostHooks& host, ObjectId object);

}  // namespace kr::gameplay
