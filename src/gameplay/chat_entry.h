#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The line the player types a chat message into. While it is open every key
// event reaches it before the normal key handling does.
namespace kr::gameplay {

// Characters the typed text holds at most.
inline constexpr std::size_t kChatTextMaxChars = 120;

struct ChatEntry {
    std::string chat_text;
    bool chat_open = false;
    bool chat_team = false;
};

struct ChatPassOn {};
struct ChatHandled {};
struct ChatSend {
    std::string text;
};
struct ChatClose {};

// PassOn: the normal key handling gets the key. Handled: the line used it.
// Send: the player confirmed the line. Close: the player cancelled it.
using ChatKeyResult = std::variant<ChatPassOn, ChatHandled, ChatSend, ChatClose>;

// The key event's effect on the line. `key` is the engine's lower-case key
// name, `typed` the characters the event produced.
ChatKeyResult chat_line_key(ChatEntry& chat, std::string_view key, bool pressed,
                            const std::optional<std::string>& typed);

// What the chat commands do: open a closed line for all players or for the
// team, and close an open one.
void toggle_chat_line(ChatEntry& chat, bool team);
// Closed and emptied.
void close_chat_line(ChatEntry& chat);

// True for a confirmed text the engine treats as a vote command: "/vote"
// followed by Unicode white space or by nothing.
bool is_chat_vote_command(std::string_view text);

}  // namespace kr::gameplay
