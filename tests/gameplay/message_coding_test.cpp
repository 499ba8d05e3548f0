/*
 * Pins the wire form of server messages and client commands: seeded random values must survive a
 * round trip, fixed values must give exact bytes, and malformed input must fail with a named
 * error. A message is a kind byte followed by its fields; a text starts with a varint whose low
 * two bits mark a literal, a number, a table reference or a new table entry. Messages on one
 * connection share a text table that grows in step on both ends, so they must be decoded in the
 * order they were encoded. Commands use no table.
 */
#include "gameplay/message_coding.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/splitmix.h"

namespace kr::gameplay {
namespace {

using Bytes = std::vector<std::uint8_t>;

MessageText P(std::string text) {
    return MessageText::plain(std::move(text));
}
MessageText T(std::string text) {
    return MessageText::tagged(std::move(text));
}

Bytes encode(const GameMessage& message, net::TextTable& table) {
    platform::BitWriter writer;
    encode_server_message(writer, table, message);
    return writer.finish_bits();
}
// Starts with an empty table, so the bytes do not depend on messages encoded earlier.
Bytes encode(const GameMessage& message) {
    net::TextTable table;
    return encode(message, table);
}
Bytes encode(const ClientCommand& command) {
    platform::BitWriter writer;
    encode_client_command(writer, command);
    return writer.finish_bits();
}

// Decodes against an empty table: a reference resolves only if the same message entered that text
// before it.
platform::WireResult<GameMessage> decode_message(const Bytes& bytes) {
    platform::BitReader reader(bytes);
    net::TextTable table;
    return decode_server_message(reader, table);
}
platform::WireResult<ClientCommand> decode_command(const Bytes& bytes) {
    platform::BitReader reader(bytes);
    return decode_client_command(reader);
}

// Random values over every variant. The texts mix canonical numbers (sent as
// numbers), near-numbers (sent as literals), byte 1, multi-byte UTF-8 and the
// empty text, each plain or tagged; a small pool makes tagged repeats common.
struct Gen {
    platform::SplitMix64 rng;

    // n must not be 0. The remainder favours small values slightly, which does not matter for test
    // data.
    std::uint64_t below(std::uint64_t n) { return rng.next() % n; }
    bool coin() { return (rng.next() & 1) != 0; }

    std::string plain() {
        // The numeric entries test the edges of the canonical rule: both signed 64-bit limits,
        // 2^64, which fits no 64-bit integer, and forms such as "042" that would come back as
        // other text if sent as numbers. "a\x01" is split from "b" because b is a hex digit and
        // would join the escape.
        static const char* const kPool[] = {
            "",
            "42",
            "-7",
            "0",
            "042",
            "+42",
            "-0",
            "9223372036854775807",
            "-9223372036854775808",
            "18446744073709551616",
            "1.5",
            "GreenTeam",
            "%1 has been eliminated by %2!",
            "a\x01"
            "b",
            "\xc3\xa9t\xc3\xa9",
            "\xe2\x82\xac",
        };
        if (coin()) {
            return kPool[below(std::size(kPool))];
        }
        std::string text;
        const std::uint64_t length = below(40);
        for (std::uint64_t i = 0; i < length; ++i) {
            // Gives bytes 1 to 127, which cannot form broken UTF-8; the decoder replaces bad
            // sequences, so such a text would not come back equal.
            text.push_back(static_cast<char>(1 + below(127)));
        }
        return text;
    }
    MessageText text() { return coin() ? T(plain()) : P(plain()); }
    std::vector<MessageText> texts() {
        std::vector<MessageText> list(below(5));
        for (MessageText& t : list) {
            t = text();
        }
        return list;
    }
    std::uint32_t u32() {
        // Half the values are 0 to 4 and fit one varint byte; the rest span all 32 bits, so longer
        // varints occur too.
        return coin() ? static_cast<std::uint32_t>(below(5))
                      : static_cast<std::uint32_t>(rng.next());
    }

    ScriptedMessageKind scripted(std::size_t which) {
        // An index without a case falls to default and yields MsgOther, so a new sub-kind needs
        // its own case to be generated. Braced lists evaluate left to right, which keeps the draws
        // for a seed in a fixed order.
        switch (which) {
            case 0:
                return MsgClientJoin{text(),  plain(), plain(), plain(), plain(),
                                     plain(), plain(), plain(), plain()};
            case 1:
                return MsgClientDrop{text(), plain()};
            case 2:
                return MsgClientKilled{text(), text()};
            case 3:
                return MsgClientScoreChanged{plain(), plain(), plain()};
            case 4:
                return MsgTeamScoreChanged{plain(), plain(), plain()};
            case 5:
                return MsgAddTeam{plain(), text(), plain(), plain()};
            case 6:
                return MsgLoadInfo{text()};
            case 7:
                return MsgLoadInfoDone{};
            case 8:
                return MsgConnectionError{text()};
            case 9:
                return MsgAdminForce{text()};
            default:
                return MsgOther{text(), texts()};
        }
    }

    GameMessage message(std::size_t which) {
        switch (which) {
            case 0:
                return ServerMessage{text(),
                                     scripted(below(std::variant_size_v<ScriptedMessageKind>))};
            case 1:
                return ChatMessage{plain(), text(), plain(), text(), texts()};
            case 2:
                return CenterPrint{text(), plain(), plain(), coin()};
            case 3:
                return BottomPrint{text(), plain(), plain(), coin()};
            case 4:
                return ClearCenterPrint{};
            case 5:
                return ClearBottomPrint{};
            case 6:
                return SyncClock{plain(), plain(), coin()};
            case 7:
                return MissionStart{plain()};
            case 8:
                return MissionEnd{plain()};
            case 9:
                return MissionStartPhase1{plain(), plain(), plain()};
            case 10:
                return MissionStartPhase2{plain(), plain()};
            case 11:
                return MissionStartPhase3{plain(), plain()};
            case 12:
                return GameStart{};
            case 13:
                return GameEnd{plain()};
            case 14: {
                // Draws the values 0 to 10; the decoder refuses 11. Text given to a kind that
                // carries no value would not be written, so it could not come back equal.
                const auto kind = static_cast<HudKind>(below(11));
                // The last two kinds carry no value.
                return KRClient{{kind, kind >= HudKind::targetPracticeDone ? "" : plain()}};
            }
            case 15: {
                VoteStatus v{plain(), u32(), u32(), u32(), u32(), {}};
                // The first draw decides whether there is an own vote and the second which one, so
                // none, yes and no can all occur.
                if (coin()) {
                    v.own_vote = coin();
                }
                return v;
            }
            default: {
                MapList m;
                for (std::uint64_t n = below(4); n > 0; --n) {
                    m.entries.push_back({plain(), plain()});
                }
                return m;
            }
        }
    }

    ClientCommand command(std::size_t which) {
        // Drawn before the switch even for commands without arguments; moving this would change
        // the values a seed produces.
        std::vector<std::string> args(below(4));
        for (std::string& a : args) {
            a = plain();
        }
        switch (which) {
            case 0:
                // Stays within 1 to 3: the encoder clamps other phases, so they would not come
                // back equal.
                return MissionStartPhaseAck{static_cast<std::uint8_t>(1 + below(3)), plain()};
            case 1:
                return SpawnPlayer{};
            case 2:
                return MessageSent{plain()};
            case 3:
                return TeamMessageSent{plain()};
            case 4:
                return ObjectCommand{static_cast<ObjectCommandKind>(below(6)), args};
            case 5:
                return CallVote{plain()};
            case 6:
                return CastVote{coin()};
            default:
                return MapListRequest{};
        }
    }
};

TEST(MessageCoding, EveryMessageRoundTripsOnOneConnection) {
    // The fixed seed gives the same values on each run, so a reported index can be found again.
    Gen gen{platform::SplitMix64{20261217}};
    std::vector<GameMessage> sent;
    for (int round = 0; round < 60; ++round) {
        for (std::size_t which = 0; which < std::variant_size_v<GameMessage>; ++which) {
            sent.push_back(gen.message(which));
        }
    }
    // One stream, one table each way: later tagged texts are table references
    // that only resolve when everything before decoded in order.
    platform::BitWriter writer;
    net::TextTable send_table;
    for (const GameMessage& m : sent) {
        encode_server_message(writer, send_table, m);
    }
    const Bytes bytes = writer.finish_bits();
    platform::BitReader reader(bytes);
    net::TextTable receive_table;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i << " " << game_message_name(sent[i]));
        const auto got = decode_server_message(reader, receive_table);
        // Stops at the first failure, because the next message starts where this one ended and may
        // refer to its texts.
        ASSERT_TRUE(got.ok()) << platform::describe(got.error());
        EXPECT_EQ(*got, sent[i]);
    }
    // Nothing is left over, not even padding bits: the messages together fill whole bytes.
    EXPECT_EQ(reader.bits_available(), 0u);
    // The sender maps texts to indexes and the receiver lists texts by index; both must have
    // entered the same number.
    EXPECT_EQ(receive_table.texts.size(), send_table.index.size());
}

TEST(MessageCoding, EveryCommandRoundTrips) {
    Gen gen{platform::SplitMix64{7}};
    for (int round = 0; round < 60; ++round) {
        for (std::size_t which = 0; which < std::variant_size_v<ClientCommand>; ++which) {
            const ClientCommand command = gen.command(which);
            SCOPED_TRACE(testing::Message() << round << " " << which);
            const auto got = decode_command(encode(command));
            ASSERT_TRUE(got.ok()) << platform::describe(got.error());
            EXPECT_EQ(*got, command);
        }
    }
}

// Cutting a message anywhere leaves a read short: nothing comes back.
TEST(MessageCoding, EveryStrictPrefixFails) {
    Gen gen{platform::SplitMix64{99}};
    for (std::size_t which = 0; which < std::variant_size_v<GameMessage>; ++which) {
        const Bytes bytes = encode(gen.message(which));
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(testing::Message() << which << " cut at " << n);
            // Only failure is checked, since the error depends on the cut: a map list of five
            // entries cut to 0x14 0x05 0x00 is refused for its count, not as truncated.
            EXPECT_FALSE(decode_message(Bytes(bytes.begin(), bytes.begin() + n)).ok());
        }
    }
    for (std::size_t which = 0; which < std::variant_size_v<ClientCommand>; ++which) {
        const Bytes bytes = encode(gen.command(which));
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(testing::Message() << which << " cut at " << n);
            EXPECT_FALSE(decode_command(Bytes(bytes.begin(), bytes.begin() + n)).ok());
        }
    }
}

TEST(MessageCoding, TaggedTextGoesAsTableIndexTheSecondTime) {
    // The bytes begin with kind 0x00 and sub-kind 0x07, then comes the message text. Its header is
    // 1 << 2 | 3, also 0x07, so the two equal bytes mean different things.
    const GameMessage message = ServerMessage{T("x"), MsgLoadInfoDone{}};
    net::TextTable send_table;
    // Tag 3 with length 1, then the byte; afterwards tag 2 with index 0.
    EXPECT_EQ(encode(message, send_table), (Bytes{0x00, 0x07, 0x07, 0x78}));
    EXPECT_EQ(encode(message, send_table), (Bytes{0x00, 0x07, 0x02}));

    net::TextTable receive_table;
    // Each message has its own reader, but both share one table: 0x02 refers to entry 0, which
    // exists only because the first message was decoded into it.
    for (const Bytes& bytes : {Bytes{0x00, 0x07, 0x07, 0x78}, Bytes{0x00, 0x07, 0x02}}) {
        platform::BitReader reader(bytes);
        const auto got = decode_server_message(reader, receive_table);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, message);
    }
}

// No receiver takes more than 8192 entries, so a sender whose table is full
// sends a new tagged text as a plain one rather than break the connection;
// texts already in the table still go as references.
TEST(MessageCoding, FullSendTableSendsNewTaggedTextsPlain) {
    net::TextTable send_table;
    for (std::size_t i = 0; i < net::kMaxTableTexts; ++i) {
        send_table.index.emplace("t" + std::to_string(i), i);
    }
    // "x" is tagged yet goes out with tag 0 and length 1, header 0x04, and takes no table entry.
    EXPECT_EQ(encode(ServerMessage{T("x"), MsgLoadInfoDone{}}, send_table),
              (Bytes{0x00, 0x07, 0x04, 0x78}));
    // "t1" has index 1, so its header is 1 << 2 | 2 = 0x06.
    EXPECT_EQ(encode(ServerMessage{T("t1"), MsgLoadInfoDone{}}, send_table),
              (Bytes{0x00, 0x07, 0x06}));
}

TEST(MessageCoding, WritesTheGoldenBytes) {
    struct MessageCase {
        const char* name;
        GameMessage message;
        Bytes bytes;
    };
    // Fixed bytes catch a change made alike in encoder and decoder, which a round trip would miss.
    // Numbers are zig-zagged, shifted by two and tagged: "35" gives 70, then 70 << 2 | 1 = 281, as
    // a varint 0x99 0x02. The flag of a centre print or clock has no byte of its own but selects
    // the kind byte, 0x06 or 0x12 for the clock. The last vote byte is 0 for none, 1 for no and 2
    // for yes.
    const MessageCase kMessages[] = {
        {"clear centre print", ClearCenterPrint{}, {0x04}},
        // Tag 1 (number) over zig-zag 10.
        {"mission start 5", MissionStart{"5"}, {0x07, 0x29}},
        {"load info done", ServerMessage{P("x"), MsgLoadInfoDone{}}, {0x00, 0x07, 0x04, 0x78}},
        {"lower-case centre print", CenterPrint{P(""), "1", "1", true}, {0x10, 0x00, 0x09, 0x09}},
        {"upper-case sync clock", SyncClock{"35", "1", false}, {0x06, 0x99, 0x02, 0x09}},
        {"lower-case sync clock", SyncClock{"35", "1", true}, {0x12, 0x99, 0x02, 0x09}},
        {"hud value", KRClient{{HudKind::lives, "3"}}, {0x0e, 0x07, 0x19}},
        {"hud without value", KRClient{{HudKind::soloGameOver, ""}}, {0x0e, 0x0a}},
        {"vote yes", VoteStatus{"", 1, 2, 3, 4, true}, {0x13, 0x00, 1, 2, 3, 4, 2}},
        {"vote no", VoteStatus{"", 0, 0, 0, 0, false}, {0x13, 0x00, 0, 0, 0, 0, 1}},
        {"no vote", VoteStatus{}, {0x13, 0x00, 0, 0, 0, 0, 0}},
        {"map list", MapList{{{"a", ""}}}, {0x14, 0x01, 0x04, 0x61, 0x00}},
    };
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.message), c.bytes);
        const auto got = decode_message(c.bytes);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, c.message);
    }

    struct CommandCase {
        const char* name;
        ClientCommand command;
        Bytes bytes;
    };
    // Some fields are folded into the kind byte: a cast vote is 0x16 or 0x15 with nothing after
    // it, and phase 3 is 0x02, the phase less one. An object command writes its argument count
    // before the arguments.
    const CommandCase kCommands[] = {
        {"message sent", MessageSent{"hi"}, {0x04, 0x08, 0x68, 0x69}},
        {"cast yes", CastVote{true}, {0x16}},
        {"cast no", CastVote{false}, {0x15}},
        {"map list", MapListRequest{}, {0x17}},
        {"spawn", SpawnPlayer{}, {0x03}},
        {"phase 3 ack", MissionStartPhaseAck{3, "5"}, {0x02, 0x29}},
        {"toggle AI", ObjectCommand{ObjectCommandKind::TogglePlayerAI, {"1"}}, {0x0d, 0x01, 0x09}},
    };
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.command), c.bytes);
        const auto got = decode_command(c.bytes);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, c.command);
    }
}

TEST(MessageCoding, OnlyCanonicalIntegersTravelAsNumbers) {
    struct Case {
        const char* text;
        bool number;
    };
    // A number is rebuilt from its value, so a text may travel as one only if printing that value
    // gives the same characters; "042" would return as "42".
    const Case kCases[] = {{"42", true},   {"-7", true},  {"0", true}, {"042", false},
                           {"+42", false}, {"-0", false}, {"", false}, {"4 2", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Bytes bytes = encode(GameEnd{c.text});
        ASSERT_GE(bytes.size(), 2u);
        // Varints put the low bits first, so the tag sits in the first byte after the kind however
        // long the number is: 1 for a number, 0 for a literal.
        EXPECT_EQ(bytes[1] & 3, c.number ? 1 : 0);
        const auto got = decode_message(bytes);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, GameMessage(GameEnd{c.text}));
    }
}

TEST(MessageCoding, PhaseAckClampsThePhase) {
    // Phase 0 is raised to 1 and sent as byte 0; phase 9 is lowered to 3 and sent as byte 2.
    // Unclamped, 9 would give byte 8, which is the kind of another command.
    EXPECT_EQ(encode(MissionStartPhaseAck{0, "1"}), (Bytes{0x00, 0x09}));
    EXPECT_EQ(encode(MissionStartPhaseAck{9, "1"}), (Bytes{0x02, 0x09}));
    const auto got = decode_command(encode(MissionStartPhaseAck{0, "1"}));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, ClientCommand(MissionStartPhaseAck{1, "1"}));
}

TEST(MessageCoding, VoteStatusReadsLeniently) {
    platform::BitWriter writer;
    // Built by hand because a VoteStatus count cannot hold 5000000000. 19 is the kind byte of a
    // vote status.
    writer.write_bits(19, 8);
    net::write_text_as_number(writer, "m");
    writer.write_varint(5000000000u);
    writer.write_varint(1);
    writer.write_varint(2);
    writer.write_varint(3);
    writer.write_bits(7, 8);
    const auto got = decode_message(writer.finish_bits());
    ASSERT_TRUE(got.ok());
    // A count past 32 bits saturates; an own-vote byte that is not 0 or 2 is a no.
    EXPECT_EQ(*got, GameMessage(VoteStatus{"m", 4294967295u, 1, 2, 3, false}));
}

TEST(MessageCoding, RefusesBadMessages) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Kind 15 is a gap between used kinds, while kind 21, sub-kind 11 and hud kind 11 are the
    // first values past the used ones. The counts 5 and 9 ask for more texts than the remaining
    // bytes could hold, so they are refused as counts.
    const Case kCases[] = {
        {"kind 15", {15}, "server message kind"},
        {"kind 21", {21}, "server message kind"},
        {"kind 255", {255}, "server message kind"},
        {"sub-kind 11", {0x00, 0x0b, 0x04, 0x78}, "message kind"},
        {"hud kind 11", {0x0e, 0x0b}, "hud kind"},
        {"map list count past the data", {0x14, 0x05, 0x00}, "count"},
        {"text list count past the data", {0x00, 0x0a, 0x00, 0x00, 0x09}, "count"},
        {"new entry in a plain field", {0x07, 0x07, 0x78}, "tagged text"},
        {"reference in a plain field", {0x07, 0x02}, "unknown text"},
        {"reference to nothing", {0x00, 0x07, 0x02}, "unknown text"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = decode_message(c.bytes);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().invalid_text(), c.error);
    }
    // Kind 9 needs more than the one number given here; running out of data is reported apart from
    // the invalid-value errors.
    EXPECT_TRUE(decode_message({0x09, 0x09}).error().is_truncated());
}

// The sub-kind is judged only after `message`: a tagged message has entered
// the table by then, and stays there for the next message.
TEST(MessageCoding, BadSubKindFailsAfterTheMessageText) {
    net::TextTable table;
    const Bytes bytes{0x00, 0x0b, 0x07, 0x78};
    platform::BitReader reader(bytes);
    const auto got = decode_server_message(reader, table);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().invalid_text(), "message kind");
    EXPECT_EQ(table.texts, std::vector<std::string>{"x"});
}

TEST(MessageCoding, RefusesBadCommands) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Kinds 6, 7, 14 and 19 lie between used values, and 24 comes right after 23, the map list
    // request. The last case announces three arguments with one byte left.
    const Case kCases[] = {
        {"kind 6", {6}, "client command kind"},
        {"kind 7", {7}, "client command kind"},
        {"kind 14", {14}, "client command kind"},
        {"kind 19", {19}, "client command kind"},
        {"kind 24", {24}, "client command kind"},
        {"kind 255", {255}, "client command kind"},
        // Accepted in a message-text field of a GameMessage, never in a command.
        {"new entry", {0x04, 0x0b, 0x68, 0x69}, "tagged text"},
        {"reference", {0x04, 0x02}, "unknown text"},
        {"argument count past the data", {0x08, 0x03, 0x09}, "count"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = decode_command(c.bytes);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().invalid_text(), c.error);
    }
    // The same new-entry bytes are a chat line's message text.
    const auto chat = decode_message({0x01, 0x00, 0x00, 0x00, 0x0b, 0x68, 0x69, 0x00});
    ASSERT_TRUE(chat.ok());
    // The header 0x0b is 2 << 2 | 3, a new entry of two bytes; the final 0x00 is an argument count
    // of zero.
    EXPECT_EQ(*chat, GameMessage(ChatMessage{"", P(""), "", T("hi"), {}}));
}

TEST(MessageCoding, ReplacesBrokenUtf8) {
    // The byte 0xff, sent with length 1, becomes the three bytes of U+FFFD, so a decoded text can
    // be longer than the length on the wire.
    const auto got = decode_message({0x07, 0x04, 0xff});
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, GameMessage(MissionStart{"\xef\xbf\xbd"}));
}

TEST(Messages, ScriptArgsDropByteOneFromPlainTextsOnly) {
    // Byte 1 is removed from the plain text, giving "ab", and kept in the tagged one. An empty
    // text keeps its place in the list.
    EXPECT_EQ(script_args_from_texts({P("a\x01"
                                        "b"),
                                      T("a\x01"
                                        "b"),
                                      P("")}),
              (std::vector<MessageText>{P("ab"),
                                        T("a\x01"
                                          "b"),
                                        P("")}));
    EXPECT_TRUE(script_args_from_texts({}).empty());
}

TEST(Messages, MapEntriesTakeTextsInPairs) {
    // An odd text at the end still makes an entry, with an empty title.
    EXPECT_EQ(map_entries_from_texts({"m1", "One", "m2"}),
              (std::vector<MapListEntry>{{"m1", "One"}, {"m2", ""}}));
    EXPECT_EQ(map_entries_from_texts({"m1", "One"}), (std::vector<MapListEntry>{{"m1", "One"}}));
    EXPECT_TRUE(map_entries_from_texts({}).empty());
}

}  // namespace
}  // namespace kr::gameplay
