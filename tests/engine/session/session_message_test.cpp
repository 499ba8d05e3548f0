/*
 * Pins down the byte format of session messages: exact bytes for small messages, a round trip
 * through the decoder, reused output buffers, and damaged input. The helpers give the writer and
 * the reader separate, fresh text tables, so a message has to be readable from its bytes alone.
 * The later tests separate input that makes the whole decode fail from input that is accepted with
 * an altered value.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/session/session_message.h"

namespace kr::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encode(const SessionMessage& message) {
    net::TextTable table;
    return encode_session_message(message, table);
}

SessionMessage round_trip(const SessionMessage& message) {
    const Bytes bytes = encode(message);
    net::TextTable table;
    auto decoded = decode_session_message(bytes, table);
    EXPECT_TRUE(decoded.ok());
    // EXPECT_TRUE has already recorded a failure; the default message keeps *decoded from being
    // read when it holds no value.
    return decoded.ok() ? *decoded : SessionMessage{};
}

TEST(SessionMessageTest, ShortMessagesHaveTheirExactBytes) {
    EXPECT_EQ(encode(session::MissionLoaded{}), Bytes{5});
    EXPECT_EQ(encode(session::LoadReset{}), Bytes{6});
    EXPECT_EQ(encode(session::Pings{}), (Bytes{10, 0}));
    // The kind, a one-byte length, "a", then one zero presence bit.
    EXPECT_EQ(encode(session::Sound{"a", std::nullopt}), (Bytes{8, 1, 'a', 0}));
    // Kind, length, 'a' and the presence flag make 4 bytes, then three values of 4 bytes each: 16.
    // As varints 1, 2 and 3 would take one byte each, so the size shows a fixed width.
    const Bytes placed = encode(session::Sound{"a", std::array<std::uint32_t, 3>{1, 2, 3}});
    EXPECT_EQ(placed.size(), 4u + 12u);
}

TEST(SessionMessageTest, ALongTextTakesATwoByteLength) {
    const Bytes bytes = encode(session::LoadDataAck{std::string(200, 'x')});
    ASSERT_GE(bytes.size(), 3u);
    // 200 is split into groups of seven bits: the low group 0x48 with the continuation bit gives
    // 0xC8, the rest is 1. With the kind byte that makes 1 + 2 + 200 = 203 bytes.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0xC8);
    EXPECT_EQ(bytes[2], 0x01);
    EXPECT_EQ(bytes.size(), 203u);
}

TEST(SessionMessageTest, EveryKindReadsBackAsWritten) {
    const std::vector<SessionMessage> messages = {
        session::Command{gameplay::MessageSent{"hello"}},
        session::LoadData{"7", {}, 0x1122334455667788ull, 41},
        session::LoadData{"8", {"a.ron", "b.ron"}, 1, 0},
        session::LoadDataAck{"7"},
        session::MissionInfo{"missions/dm1.mis", 0xfedcba9876543210ull},
        session::MissionLoaded{},
        session::LoadReset{},
        session::Sound{"boom", std::array<std::uint32_t, 3>{0x3f800000u, 0xffffffffu, 0}},
        session::ObjectEventMessage{123456, game::net_event::Fired{12, "#0000abcd"}},
        session::Pings{{{1, 20}, {2, 9999}}},
        session::PlayerRows{{{1, 2, 3, 4}, {5, 6, 7, 0xffffffffu}}},
        session::GameMods{{{"tracks", "1.2", 99}, {"", "", 0}}},
    };
    for (const auto& message : messages) {
        EXPECT_EQ(round_trip(message), message) << "kind " << int(session_message_kind(message));
    }
}

// A sender reuses one buffer for message after message: each one's bytes
// are those of a fresh encoding, whatever longer message the buffer held.
TEST(SessionMessageTest, AKeptBufferGivesTheBytesOfAFreshOne) {
    // The order matters: the event with the 300-character text comes first, so bytes left in the
    // buffer would show up in the shorter ones after it.
    const std::vector<session::ObjectEventMessage> events = {
        {123456, game::net_event::TankInfo{7, std::string(300, 'd'), "Bot", 2}},
        {1, game::net_event::Fired{12, "#0000abcd"}},
        {0, game::net_event::DryFired{3}},
    };
    Bytes kept;
    Bytes kept_event;
    for (const auto& event : events) {
        net::TextTable table;
        encode_session_message(event, table, kept);
        EXPECT_EQ(kept, encode(event)) << event.step;
        // The encoder for object events alone must agree with the general one byte for byte, the
        // leading kind byte included.
        encode_object_event_message(event.step, event.event, kept_event);
        EXPECT_EQ(kept_event, encode(event)) << event.step;
    }
}

TEST(SessionMessageTest, UnknownKindsFail) {
    // 7 falls in a gap between kinds in use, 6 being LoadReset and 8 Sound, so a plain range check
    // would not reject it.
    for (std::uint8_t kind : {7, 13, 255}) {
        net::TextTable table;
        const Bytes bytes{kind, 0, 0};
        auto decoded = decode_session_message(bytes, table);
        ASSERT_FALSE(decoded.ok()) << int(kind);
        EXPECT_EQ(decoded.error(), (platform::WireError{platform::WireError::UnknownKind{kind}}));
    }
}

TEST(SessionMessageTest, BrokenBodiesFailWhole) {
    const std::vector<Bytes> broken = {
        {},                // no kind
        {2, 1, 'p', 200},  // a file count past the bytes left
        {3, 5, 'a'},       // a text cut short
        {4, 0, 1, 2},      // a fingerprint cut short
        {10, 1, 0x80},     // a pair cut inside its first varint
        {9, 5, 18},        // an object event of an unknown kind
        {9, 5, 11},        // an object event cut before its tank
    };
    for (const auto& bytes : broken) {
        net::TextTable table;
        EXPECT_FALSE(decode_session_message(bytes, table).ok()) << bytes.size();
    }
}

TEST(SessionMessageTest, AU32AboveItsRangeKeepsTheLowBits) {
    // Pings with one pair: player 2^32 + 5 as a varint, then 1 ms.
    const Bytes bytes{10, 1, 0x85, 0x80, 0x80, 0x80, 0x10, 1};
    net::TextTable table;
    auto decoded = decode_session_message(bytes, table);
    ASSERT_TRUE(decoded.ok());
    const auto& pings = std::get<session::Pings>(*decoded);
    ASSERT_EQ(pings.pings.size(), 1u);
    // 0x85 supplies 5, the three 0x80 bytes supply zero bits, and 0x10 shifted left by 28 supplies
    // 2^32, which is dropped without an error.
    EXPECT_EQ(pings.pings[0].player, 5u);
    EXPECT_EQ(pings.pings[0].ms, 1u);
}

TEST(SessionMessageTest, InvalidUtf8BecomesReplacementCharacters) {
    const Bytes bytes{3, 2, 'a', 0xff};
    net::TextTable table;
    auto decoded = decode_session_message(bytes, table);
    ASSERT_TRUE(decoded.ok());
    // The length 2 counts the bytes as sent. The single 0xff becomes the three bytes of U+FFFD, so
    // the decoded text has four bytes.
    EXPECT_EQ(std::get<session::LoadDataAck>(*decoded).phase, "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kr::engine
