/*
 * Edits the open chat line key by key and tells the caller through the result whether to send,
 * close or pass the key on. Sending and cancelling leave the line open and its text in place;
 * close_chat_line empties it, and toggle_chat_line relies on that to open with no text.
 */
#include "gameplay/chat_entry.h"

#include "gameplay/client_text.h"
#include "gameplay/script_text.h"
#include "platform/utf8.h"
#include "ron/unicode.h"

namespace kr::gameplay {

ChatKeyResult chat_line_key(ChatEntry& chat, std::string_view key, bool pressed,
                            const std::optional<std::string>& typed) {
    if (!pressed || !chat.chat_open) {
        return ChatPassOn{};
    }
    // These keep their normal function while the line is open.
    if (key == "up" || key == "f1" || key == "tab" || key == "down" || key == "tilde") {
        return ChatPassOn{};
    }
    if (key == "backspace") {
        const std::size_t n = count_chars(chat.chat_text);
        if (n > 0) {
            chat.chat_text = take_chars(chat.chat_text, n - 1);
        }
        return ChatHandled{};
    }
    if (key == "return" || key == "numpadenter") {
        return ChatSend{trim_blanks(chat.chat_text)};
    }
    if (key == "escape") {
        return ChatClose{};
    }
    if (typed && !typed->empty() && strip_control_chars(*typed) == *typed) {
        // With 118 characters held, a five-character input adds its first 2. The test also keeps
        // the unsigned subtraction from wrapping.
        const std::size_t n = count_chars(chat.chat_text);
        if (n < kChatTextMaxChars) {
            chat.chat_text += take_chars(*typed, kChatTextMaxChars - n);
        }
    }
    // Keys that add nothing are used up too, so typing does not set off the normal key handling.
    return ChatHandled{};
}

void toggle_chat_line(ChatEntry& chat, bool team) {
    if (chat.chat_open) {
        close_chat_line(chat);
        return;
    }
    chat.chat_open = true;
    chat.chat_team = team;
}

void close_chat_line(ChatEntry& chat) {
    chat.chat_open = false;
    chat.chat_text.clear();
}

bool is_chat_vote_command(std::string_view text) {
    constexpr std::string_view kVote = "/vote";
    if (!text.starts_with(kVote)) {
        return false;
    }
    // The size test comes first, so nothing is decoded past the end; "/vote yes" passes, "/votes"
    // does not.
    return text.size() == kVote.size() || is_white_space(decode_utf8(text, kVote.size()).cp);
}

}  // namespace kr::gameplay
