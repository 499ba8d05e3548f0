#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/messages.h"

// The script form of the gameplay traffic: a tag (or command name) followed
// by argument texts, as the earlier game's scripts saw it. The engine keys its
// per-tag counters by it, the client reads a message's texts by position, and
// the server builds its scripted notices through it so that a message made
// from arguments and one made from typed fields agree. Everything here is a
// pure function of its inputs.
namespace kr::gameplay {

// A ServerMessage carries this many arguments after its text.
inline constexpr std::size_t kServerMessageArgs = 15;

struct ScriptForm {
    std::string tag;
    std::vector<MessageText> args;
    bool operator==(const ScriptForm&) const = default;
};

// A plain text with no bytes; a tagged text is never empty.
bool is_empty_script_arg(const MessageText& arg);
// Drops the empty arguments at the end of the list, as many as there are.
void trim_script_args(std::vector<MessageText>& args);

// The tag and arguments of a message. ServerMessage forms are padded with
// empty arguments to 15, ChatMessage forms to 14.
ScriptForm message_to_script(const GameMessage& message);

// The message of a script form, matched on the tag in any letter case, or
// none. A form is taken only when the message's own form gives back the same
// arguments (trailing empty ones aside), so the two conversions are exact
// inverses on what this accepts; a "ServerMessage" form is never refused.
std::optional<GameMessage> script_to_message(std::string_view tag,
                                             const std::vector<MessageText>& args);

// The argument texts the client's message handling reads by position:
// trailing empty arguments dropped, 0x01 bytes gone from plain texts, and in
// each tagged text "%1" to "%9" replaced by the arguments that follow it.
std::vector<std::string> message_to_script_call(const GameMessage& message);

// The script arguments of a sub-kind, in its field order: a text field as
// plain, a MessageText field with its own state; Other gives its args.
std::vector<MessageText> scripted_kind_args(const ScriptedMessageKind& kind);

// The name of a named sub-kind ("MsgClientJoin" ...); "" for Other.
const char* scripted_kind_name(const ScriptedMessageKind& kind);

struct HudScript {
    const char* name = "";
    std::vector<std::string> values;
};

// The command's name and its value, when its kind carries one.
HudScript hud_to_script(const HudCommand& command);
// The command of that exact name (case matters); the value is the first
// text, further texts are ignored.
std::optional<HudCommand> hud_from_script(std::string_view name,
                                          const std::vector<std::string>& values);

// The text at the position with its state dropped; "" past the end.
std::string script_arg_text(const std::vector<MessageText>& args, std::size_t index);
// The text at the position as an unsigned decimal with an optional "+"; 0
// for anything else or for a value beyond 32 bits.
std::uint32_t script_arg_u32(const std::vector<MessageText>& args, std::size_t index);

struct ClientCommandScript {
    const char* name = "";
    std::vector<std::string> args;
};

// The command's name and its arguments, all plain.
ClientCommandScript client_command_to_script(const ClientCommand& command);
// The texts the command carries, to be cleaned in place before the rules see
// a remote client's command; the vote's yes flag is not a text.
std::vector<std::string*> client_command_args(ClientCommand& command);

}  // namespace kr::gameplay
