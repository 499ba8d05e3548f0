/*
 * Feeds key events to the chat input line and checks both the text it holds and the kind of
 * result, which tells the caller whether the key was used, passed on, or confirmed the line. The
 * line only takes keys while it is open, and toggling opens or closes it. Confirming returns the
 * text without changing the line. The last test covers how a sent text is recognised as a vote
 * command.
 */
#include "gameplay/chat_entry.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

ChatEntry open_line(std::string text) {
    return ChatEntry{std::move(text), true, false};
}

TEST(ChatEntry, TypingStopsAtOneHundredTwentyCharacters) {
    ChatEntry chat = open_line(std::string(119, 'a'));
    // One place is left, so only the first of the three typed characters is taken; the rest are
    // dropped without an error.
    EXPECT_TRUE(std::holds_alternative<ChatHandled>(chat_line_key(chat, "x", true, "xyz")));
    EXPECT_EQ(chat.chat_text, std::string(119, 'a') + "x");
    chat_line_key(chat, "x", true, "x");
    EXPECT_EQ(chat.chat_text, std::string(119, 'a') + "x");
    // The limit counts characters: a two-byte letter is one.
    ChatEntry wide = open_line("");
    for (int i = 0; i < 121; ++i) {
        chat_line_key(wide, "e", true, "\xC3\xA9");
    }
    // Of the 121 letters 120 fit, at two bytes each.
    EXPECT_EQ(wide.chat_text.size(), 240u);
}

TEST(ChatEntry, KeysWhileTheLineIsOpen) {
    struct Case {
        const char* key;
        std::optional<std::string> typed;
        const char* before;
        const char* after;
        std::size_t result;  // index in ChatKeyResult
    };
    // Index 1 means the key was used up, even if nothing changed, and 2 means send. One control
    // character rejects the whole typed text: "ab" followed by DEL adds nothing. The key name
    // decides before the text does, so a tab character passes on from the tab key but is swallowed
    // from "i". Backspace removes a whole two-byte letter.
    const Case kCases[] = {
        {"backspace", std::nullopt, "", "", 1},
        {"backspace", std::nullopt, "a\xC3\xA9", "a", 1},
        {"left", std::nullopt, "hi", "hi", 1},
        {"shift", std::string(), "hi", "hi", 1},
        {"tab", std::string("\t"), "hi", "hi", 0},
        {"i", std::string("\t"), "hi", "hi", 1},
        {"v", std::string("ab\x7f"), "hi", "hi", 1},
        {"v", std::string("a\xC2\x85"), "hi", "hi", 1},
        {"a", std::string("a"), "hi", "hia", 1},
        {"up", std::string(), "hi", "hi", 0},
        {"down", std::string(), "hi", "hi", 0},
        {"f1", std::string(), "hi", "hi", 0},
        {"tilde", std::string("~"), "hi", "hi", 0},
        {"escape", std::nullopt, "hi", "hi", 3},
        {"return", std::nullopt, "hi", "hi", 2},
        {"numpadenter", std::nullopt, "hi", "hi", 2},
        // Names compare exactly.
        {"Escape", std::nullopt, "hi", "hi", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        ChatEntry chat = open_line(c.before);
        const ChatKeyResult got = chat_line_key(chat, c.key, true, c.typed);
        EXPECT_EQ(got.index(), c.result);
        EXPECT_EQ(chat.chat_text, c.after);
    }
}

TEST(ChatEntry, ConfirmSendsTheTrimmedText) {
    ChatEntry chat = open_line("  hi  ");
    const ChatKeyResult got = chat_line_key(chat, "return", true, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<ChatSend>(got));
    EXPECT_EQ(std::get<ChatSend>(got).text, "hi");
    // Trimming applies to the sent copy only; the line keeps its blanks. A line of blanks still
    // sends, with an empty text.
    EXPECT_EQ(chat.chat_text, "  hi  ");
    ChatEntry blanks = open_line("   ");
    EXPECT_EQ(std::get<ChatSend>(chat_line_key(blanks, "return", true, std::nullopt)).text, "");
}

TEST(ChatEntry, PassesOnReleasesAndEveryKeyWhileClosed) {
    ChatEntry closed;
    EXPECT_TRUE(std::holds_alternative<ChatPassOn>(chat_line_key(closed, "a", true, "a")));
    EXPECT_TRUE(std::holds_alternative<ChatPassOn>(chat_line_key(closed, "escape", true, {})));
    EXPECT_EQ(closed.chat_text, "");
    ChatEntry open = open_line("hi");
    // A release passes on even while the line is open, so letting go of return sends nothing.
    EXPECT_TRUE(std::holds_alternative<ChatPassOn>(chat_line_key(open, "a", false, "a")));
    EXPECT_TRUE(std::holds_alternative<ChatPassOn>(chat_line_key(open, "return", false, {})));
    EXPECT_EQ(open.chat_text, "hi");
}

TEST(ChatEntry, ChatCommandsOpenAndClose) {
    ChatEntry chat;
    toggle_chat_line(chat, true);
    EXPECT_TRUE(chat.chat_open);
    EXPECT_TRUE(chat.chat_team);
    chat_line_key(chat, "a", true, "abc");
    // The team flag matters only when opening. An open team line is closed by the command for all
    // players, not switched over, and its text is lost; the next command opens it for all.
    toggle_chat_line(chat, false);
    EXPECT_FALSE(chat.chat_open);
    EXPECT_EQ(chat.chat_text, "");
    toggle_chat_line(chat, false);
    EXPECT_TRUE(chat.chat_open);
    EXPECT_FALSE(chat.chat_team);
}

TEST(ChatEntry, RecognisesAVoteCommand) {
    struct Case {
        const char* text;
        bool vote;
    };
    // The command has to start the text, in lower case, and end there or be followed by white
    // space. That includes the three-byte ideographic space, but not a two-byte letter.
    const Case kCases[] = {{"/vote", true},         {"/vote yes", true},
                           {"/voteyes", false},     {" /vote", false},
                           {"/Vote", false},        {"", false},
                           {"/vote\tx", true},      {"/vote\xE3\x80\x80x", true},
                           {"/vote\xC3\xA9", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_chat_vote_command(c.text), c.vote);
    }
}

}  // namespace
}  // namespace kr::gameplay
