/*
 * Sends chat lines through the relay and the client command handler and compares the recorded
 * sends with texts built by the same describe function. The helpers build the expected line or
 * flood notice for one receiver, and the fixture adds two players without a team and turns flood
 * protection on. The tests cover the flood limit, who receives a line, how a line is cut and
 * filtered, and what the server's console prints.
 */
#include "gameplay/chat.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/client_commands.h"
#include "gameplay/host_hooks.h"
#include "match_fixture.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;
using test_match::Match;

MessageText P(std::string text) {
    return MessageText::plain(std::move(text));
}
MessageText T(std::string text) {
    return MessageText::tagged(std::move(text));
}

// The first argument, the sender's name in a normal line, fills %1 and the second, the text, fills
// %2.
const MessageText kFormat = T("\x05%1: %2");

// What a receiver is sent for one line of `sender`.
std::string chat_to(PlayerId receiver, PlayerId sender, std::vector<MessageText> args) {
    return "send_to_player 1 " + std::to_string(receiver) + " " +
           RecordingHost::describe(
               ChatMessage{std::to_string(sender), P(""), "", kFormat, std::move(args)});
}

// The literal is split after \x04 because F is a hex digit and would otherwise become part of the
// escape.
std::string flood_notice_to(PlayerId player, const char* seconds) {
    return "send_to_player 1 " + std::to_string(player) + " " +
           RecordingHost::describe(
               ServerMessage{T("\x04"
                               "FLOOD PROTECTION:\x0f You must wait another %1 seconds."),
                             MsgOther{P(""), {P(seconds)}}});
}

struct ChatMatch : Match {
    // Members are initialised in this order, so Ann joins first and her copy of a line comes
    // before Bob's in the expected sends.
    PlayerId ann = add_player("Ann");
    PlayerId bob = add_player("Bob");

    ChatMatch() { host.set(SettingKey::flood_protection_enabled, "1"); }

    // Relays one line from Ann and returns what was sent for it.
    std::vector<std::string> say(const std::string& line) {
        // Clearing first makes the result cover this line alone, while the count, the gag and the
        // timers carry over from call to call.
        host.calls.clear();
        relay_chat(state, host, ann, kFormat, {P(line)});
        return host.calls_to("send_to_player");
    }
};

TEST(ChatFlood, FifthLineWithinTenSecondsGagsForTenSeconds) {
    ChatMatch m;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Setting the clock directly fires no timers, which is harmless here because the first of
        // them is due at 10,000 ms. Later steps use advance_to, where expiries have to run.
        m.host.now = 200 * i;
        EXPECT_EQ(m.say("hi"), (std::vector<std::string>{chat_to(m.ann, m.ann, {P("hi")}),
                                                         chat_to(m.bob, m.ann, {P("hi")})}));
    }
    EXPECT_EQ(m.player(m.ann).chat_count, 4u);

    // The fifth line, at 800 ms: gagged until 10,800 ms, and only Ann hears.
    m.host.now = 800;
    EXPECT_EQ(m.say("hi"), std::vector<std::string>{flood_notice_to(m.ann, "10")});
    EXPECT_TRUE(m.player(m.ann).gagged);
    // 10,800 - 5,000 = 5,800 ms left: 5 whole seconds.
    m.host.now = 5000;
    EXPECT_EQ(m.say("hi"), std::vector<std::string>{flood_notice_to(m.ann, "5")});
    // A line refused during the gag is not counted and does not prolong it: the gag still ends at
    // 10,800 ms.
    EXPECT_EQ(m.player(m.ann).chat_count, 4u);

    // The four counted lines expire at 10,000 to 10,600 ms, the gag at 10,800.
    m.host.advance_to(10799, m.state);
    EXPECT_EQ(m.player(m.ann).chat_count, 0u);
    // One millisecond is left, which rounds down to 0 seconds, yet the line is still refused.
    EXPECT_EQ(m.say("hi"), std::vector<std::string>{flood_notice_to(m.ann, "0")});
    m.host.advance_to(10800, m.state);
    EXPECT_FALSE(m.player(m.ann).gagged);
    EXPECT_EQ(m.say("back").size(), 2u);
    EXPECT_EQ(m.player(m.ann).chat_count, 1u);
}

TEST(ChatFlood, ProtectionIsOnOnlyForASettingThatReadsAsOne) {
    const struct {
        const char* setting;
        bool on;
    } kCases[] = {{"1", true},     {"1.0", true}, {" 1", true}, {"2", false},
                  {"true", false}, {"", false},   {"0", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.setting);
        ChatMatch m;
        m.host.set(SettingKey::flood_protection_enabled, c.setting);
        for (int i = 0; i < 4; ++i) {
            m.say("hi");
        }
        // With protection on, the fifth line yields one notice to Ann; with it off, the line
        // reaches both players.
        EXPECT_EQ(m.say("hi").size(), c.on ? 1u : 2u);
        EXPECT_EQ(m.player(m.ann).chat_count, c.on ? 4u : 0u);
        // Five timers are one expiry for each of the four counted lines and one for the gag.
        // Without protection nothing is counted or timed.
        EXPECT_EQ(m.state.timers.size(), c.on ? 5u : 0u);
    }
}

TEST(ChatRelay, AnEmptyLineIsNeitherRelayedNorCounted) {
    ChatMatch m;
    // It is the format that is empty here; the argument "hi" does not save the line.
    relay_chat(m.state, m.host, m.ann, P(""), {P("hi")});
    relay_team_chat(m.state, m.host, m.ann, P(""), {P("hi")});
    EXPECT_TRUE(m.host.calls_to("send_to_player").empty());
    EXPECT_EQ(m.player(m.ann).chat_count, 0u);
}

TEST(ChatRelay, KeepsTenArgumentsAndPadsToTheChatForm) {
    ChatMatch m;
    std::vector<MessageText> twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve.push_back(P("a" + std::to_string(i)));
    }
    relay_chat(m.state, m.host, m.ann, kFormat, twelve);
    // The expected line keeps a1 to a10, so the last two arguments are dropped while the line
    // itself is still sent.
    twelve.resize(10);
    const auto sent = m.host.calls_to("send_to_player");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], chat_to(m.bob, m.ann, twelve));
}

TEST(ChatRelay, TeamLinesReachTheSendersTeamOnly) {
    ChatMatch m;
    m.add_teams();
    const PlayerId blue = m.add_player("Blue", kBlueTeam);
    const PlayerId green = m.add_player("Green", kGreenTeam);
    m.state.client_ids.push_back(4242);  // no record: counts as without a team
    const auto receivers = [&](PlayerId sender) {
        m.host.calls.clear();
        relay_team_chat(m.state, m.host, sender, kFormat, {P("go")});
        std::vector<std::string> ids;
        for (const std::string& line : m.host.calls_to("send_to_player")) {
            // "send_to_player 1 " is 17 characters long, so the receiver's id runs from there to
            // the next space.
            ids.push_back(line.substr(17, line.find(' ', 17) - 17));
        }
        return ids;
    };
    using Ids = std::vector<std::string>;
    const std::string ann = std::to_string(m.ann);
    const std::string bob = std::to_string(m.bob);
    EXPECT_EQ(receivers(m.ann), (Ids{ann, bob, "4242"}));
    EXPECT_EQ(receivers(blue), Ids{std::to_string(blue)});
    EXPECT_EQ(receivers(green), Ids{std::to_string(green)});
    // A sender without a record reaches the players without a team.
    EXPECT_EQ(receivers(999), (Ids{ann, bob, "4242"}));
}

TEST(ChatCommand, LinesAreCutInCharactersAndKeepOnlyColourCodes) {
    std::string e20;
    for (int i = 0; i < 20; ++i) {
        e20 += "\xc3\xa9";
    }
    // Every colour code the message area draws, each before a letter.
    const std::string coloured{'\x02', 'a', '\x03', 'b', '\x04', 'c', '\x05', 'd',
                               '\x06', 'e', '\x07', 'f', '\x0b', 'g', '\x0c', 'h',
                               '\x0e', 'i', '\x10', 'j', '\x11', 'k'};
    // A limit that is empty, not a number or negative lets no characters through, but the message
    // still goes out with the name alone. The literals are split wherever a letter after an escape
    // could be read as a hex digit.
    const struct {
        const char* limit;
        std::string line;
        std::string relayed;
    } kCases[] = {
        {"20", std::string(20, 'a'), std::string(20, 'a')},
        {"20", std::string(25, 'a'), std::string(20, 'a')},
        // Twenty two-byte characters are twenty, not forty.
        {"20", e20, e20},
        {"20", e20 + "x", e20},
        {"", "hello", ""},
        {"abc", "hello", ""},
        {"-5", "hello", ""},
        {"20", "short", "short"},
        // The colour codes the message area draws stay; a tag marker, a
        // line break, TAB, DEL, 0x0F and a C1 control go.
        {"120", coloured, coloured},
        {"120",
         "\x01"
         "1 a\nb\rc\td\x7f"
         "e\x0f"
         "f\x1b"
         "g\x08"
         "h\xc2\x85"
         "i",
         "1 abcdefghi"},
        // Dropped before the cut: the limit counts what is shown.
        {"3",
         "\x01\x01\x01"
         "abcd",
         "abc"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.limit) + " " + c.line);
        // The plain fixture with a single player gives exactly one send for each line.
        Match m;
        const PlayerId ann = m.add_player("Ann");
        m.host.set(SettingKey::max_chat_len, c.limit);
        handle_client_command(m.state, m.host, ann, MessageSent{c.line});
        const auto sent = m.host.calls_to("send_to_player");
        ASSERT_EQ(sent.size(), 1u);
        // An empty line, the last argument, does not travel.
        std::vector<MessageText> args{T("Ann")};
        if (!c.relayed.empty()) {
            args.push_back(P(c.relayed));
        }
        EXPECT_EQ(sent[0], chat_to(ann, ann, args));
    }
}

TEST(ChatLines, ARelayedLineIsPrintedForTheServersOperatorAndAGaggedOneIsNot) {
    ChatMatch m;
    m.host.set(SettingKey::max_chat_len, "120");
    // The colour code \x03 is one that the relay keeps for players, yet the console print leaves
    // it out: "hi all".
    handle_client_command(m.state, m.host, m.ann,
                          MessageSent{"hi \x03"
                                      "all"});
    handle_client_command(m.state, m.host, m.bob, TeamMessageSent{"go"});
    EXPECT_EQ(m.host.calls_to("console_print"),
              (std::vector<std::string>{R"(console_print "Chat Ann: hi all")",
                                        R"(console_print "Team chat Bob: go")"}));
    // Setting the flag by hand is enough to silence her; no flood and no timer are needed.
    m.player(m.ann).gagged = true;
    m.host.calls.clear();
    handle_client_command(m.state, m.host, m.ann, MessageSent{"spam"});
    EXPECT_TRUE(m.host.calls_to("console_print").empty());
}

TEST(ConsoleSay, BuildsTheAdminNoticeOfTheThreePartForm) {
    // The text is taken as tagged, so its leading colour code stays in the notice.
    EXPECT_EQ(console_say("MsgAdminForce", "\x03Server: hi", {}),
              (ServerMessage{T("\x03Server: hi"), MsgAdminForce{P("")}}));
    // Without a type the extras travel with the text.
    EXPECT_EQ(console_say("", "x", {"a", "b"}),
              (ServerMessage{T("x"), MsgOther{P(""), {P("a"), P("b")}}}));
}

}  // namespace
}  // namespace kr::gameplay
