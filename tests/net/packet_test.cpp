#include "net/packet.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/counting_bytes.h"

namespace kr::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::counting_bytes;

// A datagram of the given size whose leading bytes are given.
Bytes datagram(std::size_t size, const Bytes& head) {
    Bytes out(size, 0);
    std::copy(head.begin(), head.begin() + std::min(head.size(), size), out.begin());
    return out;
}

const DataHeader kHeader{0x04030201, 0x0605, 0x0807, 0x0c0b0a09};

TEST(GamePacket, RoundTripsEveryKindAtItsSize) {
    struct Case {
        GamePacket packet;
        std::size_t size;
    };
    const Case cases[] = {
        {ConnectRequest{kProtocolVersion, 0x1122334455667788, 0x99}, 256},
        {Challenge{0x0102030405060708, 0xa1a2a3a4a5a6a7a8}, 17},
        {ChallengeResponse{11, 7, 8, 9, 0xffffffffffffffff, counting_bytes(10)}, 256},
        {Accept{42, 0xdeadbeef}, 13},
        {Reject{42, "full"}, 14},
        {Data{kHeader, counting_bytes(5)}, 18},
        {Close{kHeader, "bye"}, 17},
        {InfoQuery{kProtocolVersion, 0x5555}, 384},
        {InfoReply{kProtocolVersion, 0x5555, counting_bytes(20)}, 33},
        {AckOnly{kHeader}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.packet.index()));
        const Bytes bytes = encode_game_packet(c.packet);
        EXPECT_EQ(bytes.size(), c.size);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], packet_kind(c.packet));
        const auto back = decode_game_packet(bytes);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(*back, c.packet);
    }
}

// Every kind as bytes: fields in wire order, little-endian, then the zero
// padding of the requests. The field values are picked so that each byte
// tells which field and which byte of it it is.
TEST(GamePacket, LaysOutEveryKindByteForByte) {
    struct Case {
        const char* name;
        GamePacket packet;
        Bytes head;
        std::size_t size;  // head, then zeros up to this size
    };
    const Case cases[] = {
        {"ConnectRequest",
         ConnectRequest{11, 0x0807060504030201, 0x1817161514131211},
         {0, 'K', 'R', 'R',  'S',  11,   0,    1,    2,    3,    4,   5,
          6, 7,   8,   0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18},
         256},
        {"Challenge",
         Challenge{0x0807060504030201, 0x1817161514131211},
         {1, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18},
         17},
        {"ChallengeResponse",
         ChallengeResponse{0x0b0a,
                           0x0807060504030201,
                           0x1817161514131211,
                           0x2827262524232221,
                           0x3837363534333231,
                           {0xaa, 0xbb}},
         {2,    'K',  'R',  'R',  'S',  0x0a, 0x0b, 1,    2,    3,    4,    5,    6,    7,    8,
          0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
          0x28, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 2,    0,    0xaa, 0xbb},
         256},
        {"Accept",
         Accept{0x0807060504030201, 0x14131211},
         {3, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14},
         13},
        {"Reject", Reject{0x0807060504030201, "no"}, {4, 1, 2, 3, 4, 5, 6, 7, 8, 2, 'n', 'o'}, 12},
        {"Data",
         Data{kHeader, {0xee, 0xff}},
         {5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xee, 0xff},
         15},
        {"Close", Close{kHeader, "x"}, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 'x'}, 15},
        {"InfoQuery",
         InfoQuery{0x0b0a, 0x0807060504030201},
         {7, 'K', 'R', 'R', 'S', 0x0a, 0x0b, 1, 2, 3, 4, 5, 6, 7, 8},
         384},
        {"InfoReply",
         InfoReply{0x0b0a, 0x0807060504030201, {0xaa, 0xbb}},
         {8, 0x0a, 0x0b, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 0xaa, 0xbb},
         15},
        {"AckOnly", AckOnly{kHeader}, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected = c.head;
        expected.resize(c.size, 0);
        EXPECT_EQ(encode_game_packet(c.packet), expected);
        const auto back = decode_game_packet(expected);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(*back, c.packet);
    }
}

TEST(GamePacket, PadsAndCutsTheConnectPayload) {
    struct Case {
        std::size_t payload;
        std::size_t size;
        std::size_t length_field;
    };
    const Case cases[] = {{0, 256, 0}, {214, 256, 214}, {215, 256, 215}, {1000, 941, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        ChallengeResponse p;
        p.payload = counting_bytes(c.payload, 1);
        const Bytes bytes = encode_game_packet(p);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[39] | (bytes[40] << 8), static_cast<int>(c.length_field));
        if (c.size > 41 + c.length_field) {
            EXPECT_EQ(bytes.back(), 0);
        }
        const auto back = decode_game_packet(bytes);
        ASSERT_TRUE(back.ok());
        const Bytes expected(p.payload.begin(), p.payload.begin() + c.length_field);
        EXPECT_EQ(std::get<ChallengeResponse>(*back).payload, expected);
    }
}

TEST(GamePacket, CutsReasonsAtACharacterBoundary) {
    const std::string ascii(201, 'a');
    // The two-byte character takes bytes 200 and 201 of the reason.
    const std::string split = std::string(199, 'a') + "\xc3\xa9";
    struct Case {
        const char* name;
        std::string reason;
        std::size_t sent;
    };
    const Case cases[] = {
        {"ascii", ascii, 200}, {"split", split, 199}, {"exact", ascii.substr(0, 200), 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reject = decode_game_packet(encode_game_packet(Reject{1, c.reason}));
        ASSERT_TRUE(reject.ok());
        EXPECT_EQ(std::get<Reject>(*reject).reason, c.reason.substr(0, c.sent));
        const auto close = decode_game_packet(encode_game_packet(Close{kHeader, c.reason}));
        ASSERT_TRUE(close.ok());
        EXPECT_EQ(std::get<Close>(*close).reason, c.reason.substr(0, c.sent));
    }
}

TEST(GamePacket, KeepsInfoDatagramsWithin384Bytes) {
    const Bytes reply = encode_game_packet(InfoReply{kProtocolVersion, 3, counting_bytes(500)});
    EXPECT_EQ(reply.size(), 384u);
    const auto back = decode_game_packet(reply);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::get<InfoReply>(*back).record, counting_bytes(371));
    EXPECT_EQ(encode_game_packet(InfoQuery{kProtocolVersion, ~0ull}).size(), 384u);
}

TEST(GamePacket, TakesEveryByteAfterTheHeaderAsDataAndIgnoresPaddingElsewhere) {
    Bytes full = encode_game_packet(Data{kHeader, {}});
    full.resize(kMaxDatagram, 0xab);
    const auto data = decode_game_packet(full);
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(std::get<Data>(*data).payload, Bytes(kMaxDatagram - 13, 0xab));

    Bytes accept = encode_game_packet(Accept{5, 6});
    accept.insert(accept.end(), {1, 2, 3});
    const auto back = decode_game_packet(accept);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::get<Accept>(*back), (Accept{5, 6}));
}

TEST(GamePacket, ReplacesInvalidUtf8InReasons) {
    Bytes bytes = encode_game_packet(Reject{1, "a?b"});
    bytes[11] = 0xff;  // the "?"
    const auto back = decode_game_packet(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::get<Reject>(*back).reason,
              "a\xef\xbf\xbd"
              "b");
}

TEST(GamePacket, RefusesMalformedDatagrams) {
    const platform::WireError too_large{platform::WireError::TooLarge{}};
    const platform::WireError too_small{platform::WireError::TooSmall{}};
    const platform::WireError bad_magic{platform::WireError::BadMagic{}};
    auto truncated = [](std::uint64_t n) {
        return platform::WireError{platform::WireError::Truncated{n}};
    };

    // A valid datagram whose little-endian length field at `at` says `length`.
    auto with_length = [](Bytes bytes, std::size_t at, std::uint16_t length) {
        bytes[at] = static_cast<std::uint8_t>(length);
        bytes[at + 1] = static_cast<std::uint8_t>(length >> 8);
        return bytes;
    };
    const Bytes response_long = with_length(encode_game_packet(ChallengeResponse{}), 39, 901);
    // 300, in a 256-byte datagram.
    const Bytes response_short = with_length(encode_game_packet(ChallengeResponse{}), 39, 300);
    const Bytes reply_long = with_length(encode_game_packet(InfoReply{}), 11, 372);

    struct Case {
        const char* name;
        Bytes bytes;
        platform::WireError error;
    };
    const Case cases[] = {
        {"1201 bytes of Data", datagram(1201, {5}), too_large},
        {"1201 bytes of ConnectRequest", datagram(1201, {0, 'K', 'R', 'R', 'S'}), too_large},
        {"empty", {}, truncated(1)},
        {"kind 10", {10, 0, 0, 0}, platform::WireError{platform::WireError::UnknownKind{10}}},
        {"kind 255", {255}, platform::WireError{platform::WireError::UnknownKind{255}}},
        {"ConnectRequest of 255", datagram(255, {0, 'K', 'R', 'R', 'S'}), too_small},
        {"ConnectRequest bad magic", datagram(256, {0, 'K', 'R', 'R', 'T'}), bad_magic},
        {"ChallengeResponse of 255", datagram(255, {2, 'K', 'R', 'R', 'S'}), too_small},
        {"ChallengeResponse bad magic", datagram(256, {2, 'k', 'R', 'R', 'S'}), bad_magic},
        {"InfoQuery of 383", datagram(383, {7, 'K', 'R', 'R', 'S'}), too_small},
        {"InfoQuery bad magic", datagram(384, {7}), bad_magic},
        {"Challenge of 8", datagram(8, {1}), truncated(8)},
        {"Challenge without cookie", datagram(9, {1}), truncated(8)},
        {"Accept without token", datagram(12, {3}), truncated(4)},
        {"Reject of 8", datagram(8, {4}), truncated(8)},
        {"Reject without reason", datagram(9, {4}), truncated(1)},
        {"Reject reason of 201", datagram(210, {4, 0, 0, 0, 0, 0, 0, 0, 0, 201}), too_large},
        {"Reject reason cut short", datagram(12, {4, 0, 0, 0, 0, 0, 0, 0, 0, 5}), truncated(5)},
        {"Data header cut short", datagram(12, {5}), truncated(4)},
        {"Close without reason", datagram(13, {6}), truncated(1)},
        {"AckOnly header cut short", datagram(6, {9}), truncated(2)},
        {"InfoReply of 2", datagram(2, {8}), truncated(2)},
        {"InfoReply record of 372", reply_long, too_large},
        {"ChallengeResponse payload of 901", response_long, too_large},
        {"ChallengeResponse payload past the end", response_short, truncated(300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = decode_game_packet(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error) << describe(result.error());
    }
}

TEST(GamePacket, ChecksTheGameMagic) {
    const Bytes good = {'K', 'R', 'R', 'S', 0};
    PacketReader r(good);
    EXPECT_TRUE(has_game_magic(r).ok());
    EXPECT_EQ(r.position(), 4u);

    const Bytes wrong = {'K', 'R', 'M', 'S'};
    PacketReader w(wrong);
    const auto bad = has_game_magic(w);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), platform::WireError{platform::WireError::BadMagic{}});

    const Bytes shorter = {'K', 'R', 'R'};
    PacketReader s(shorter);
    const auto cut = has_game_magic(s);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), (platform::WireError{platform::WireError::Truncated{4}}));
}

// ---- payload sections ----

// Builds a payload stream bit by bit, to spell out what the encoder must
// make and the shapes it never makes.
struct Stream {
    platform::BitWriter w;
    Stream& bit(bool b) {
        w.write_bit(b);
        return *this;
    }
    Stream& bits(std::uint64_t v, std::uint32_t n) {
        w.write_bits(v, n);
        return *this;
    }
    Stream& varint(std::uint64_t v) {
        w.write_varint(v);
        return *this;
    }
    Stream& zeros(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            w.write_bits(0, 8);
        }
        return *this;
    }
    Bytes done() { return w.finish_bits(); }
};

DataPayload mixed_payload() {
    DataPayload p;
    p.chunks = {{100, false, counting_bytes(300)},
                {101, false, counting_bytes(300, 7)},
                {102, true, counting_bytes(3)}};
    p.messages = {{7, counting_bytes(1)}, {8, {}}, {10, counting_bytes(40)}};
    p.unreliable = {counting_bytes(200), {}, counting_bytes(1, 9)};
    return p;
}

TEST(DataPayload, RoundTripsSectionsInAnyCombination) {
    const DataPayload mixed = mixed_payload();
    DataPayload wrapping;
    wrapping.chunks = {{65534, false, {1}}, {65535, false, {2}}, {0, true, {3}}, {5, false, {}}};
    wrapping.messages = {{65535, {4}}, {0, {5}}};
    DataPayload only_unreliable;
    only_unreliable.unreliable = {counting_bytes(1100)};
    DataPayload only_chunks;
    only_chunks.chunks = {{9, true, {}}};
    DataPayload only_messages;
    only_messages.messages = {{0, counting_bytes(2)}};
    // Each takes only its length's byte.
    DataPayload empty_unreliable;
    empty_unreliable.unreliable.assign(6, {});

    struct Case {
        const char* name;
        DataPayload payload;
    };
    const Case cases[] = {{"empty", {}},
                          {"mixed", mixed},
                          {"wrapping ids", wrapping},
                          {"only unreliable", only_unreliable},
                          {"only chunks", only_chunks},
                          {"only messages", only_messages},
                          {"empty unreliable messages", empty_unreliable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode_data_payload(c.payload);
        const auto back = decode_data_payload(bytes);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(*back, c.payload);
    }
}

// Hand-worked bit streams, bit 0 of each byte first.
TEST(DataPayload, LaysOutSectionsBitForBit) {
    DataPayload chunk;
    chunk.chunks = {{0x0102, true, {0xaa}}};
    DataPayload unreliable;
    unreliable.unreliable = {{0xab}};
    struct Case {
        const char* name;
        DataPayload payload;
        Bytes bytes;
    };
    const Case cases[] = {
        // Three absent sections.
        {"empty", {}, {0x00}},
        // present, count 1, id 0x0102 in 16 bits, last flag, length 1, 0xaa,
        // then two absent sections and two pad bits.
        {"one chunk", chunk, {0x03, 0x04, 0x02, 0x06, 0xa8, 0x02}},
        // absent, absent, present, count 1, length 1, 0xab, five pad bits.
        {"one unreliable", unreliable, {0x0c, 0x08, 0x58, 0x05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode_data_payload(c.payload), c.bytes);
        const auto back = decode_data_payload(c.bytes);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(*back, c.payload);
    }
}

TEST(DataPayload, CodesIdsAsGapsFromTheFirst) {
    struct Case {
        std::vector<std::uint16_t> ids;
        std::vector<std::uint64_t> gaps;
    };
    const Case cases[] = {{{7, 8, 10}, {0, 1}}, {{65535, 0}, {0}}, {{3, 2}, {65534}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.front());
        DataPayload p;
        for (const std::uint16_t id : c.ids) {
            p.messages.push_back({id, {}});
        }
        // No chunks; the messages: count, first id, its empty length, then a
        // gap and an empty length each; no unreliable.
        Stream expected;
        expected.bit(false).bit(true).varint(c.ids.size()).bits(c.ids.front(), 16).varint(0);
        for (const std::uint64_t gap : c.gaps) {
            expected.varint(gap).varint(0);
        }
        EXPECT_EQ(encode_data_payload(p), expected.bit(false).done());
    }
}

// Item bytes start at every bit offset the sections can leave them at, and
// runs of every length up to past two words: the encoder's bytes are the bit
// stream's, and the datagram form is the kind byte and header before them.
TEST(DataPayload, PacksItemBytesAtEveryBitOffsetAsTheBitStreamDoes) {
    const DataHeader header{0xdeadbeef, 0x1234, 0x5678, 0x9abcdef0};
    for (std::size_t length = 0; length <= 19; ++length) {
        const Bytes item = counting_bytes(length, static_cast<std::uint8_t>(0xf0 + length));
        for (std::uint32_t lead = 0; lead < 8; ++lead) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", lead " << lead);
            // Each chunk ahead adds its one-bit last flag (and whole bytes),
            // so lead chunks leave the later items' bytes at a new offset.
            DataPayload p;
            Stream expected;
            expected.bit(lead > 0);
            if (lead > 0) {
                expected.varint(lead);
                for (std::uint32_t i = 0; i < lead; ++i) {
                    const auto id = static_cast<std::uint16_t>(40 + i);
                    p.chunks.push_back({id, i % 2 == 0, item});
                    if (i == 0) {
                        expected.bits(id, 16);
                    } else {
                        expected.varint(0);
                    }
                    expected.bit(i % 2 == 0).varint(length);
                    for (const std::uint8_t b : item) {
                        expected.bits(b, 8);
                    }
                }
            }
            p.messages = {{9, item}};
            expected.bit(true).varint(1).bits(9, 16).varint(length);
            for (const std::uint8_t b : item) {
                expected.bits(b, 8);
            }
            p.unreliable = {item, item};
            expected.bit(true).varint(2);
            for (int copy = 0; copy < 2; ++copy) {
                expected.varint(length);
                for (const std::uint8_t b : item) {
                    expected.bits(b, 8);
                }
            }
            const Bytes bytes = encode_data_payload(p);
            EXPECT_EQ(bytes, expected.done());

            Bytes datagram = {1, 2, 3};
            encode_data_datagram(header, p, datagram);
            EXPECT_EQ(datagram, encode_game_packet(Data{header, bytes}));
        }
    }
}

TEST(DataPayload, RefusesMalformedSections) {
    const platform::WireError section_count{platform::WireError::Invalid{"section count"}};
    const platform::WireError truncated{platform::WireError::Truncated{}};

    Bytes trailing = encode_data_payload(mixed_payload());
    trailing.push_back(0);

    struct Case {
        const char* name;
        Bytes bytes;
        platform::WireError error;
    };
    const Case cases[] = {
        {"empty", {}, truncated},
        {"count of 0", Stream().bit(true).varint(0).zeros(4).done(), section_count},
        // 15 bits follow the count: room for one item of 9 bits, not two.
        {"count over bits / 9", Stream().bit(true).varint(2).bits(0, 15).done(), section_count},
        {"count at bits / 9", Stream().bit(true).varint(1).bits(0, 15).done(), truncated},
        {"gap of 65535",
         Stream()
             .bit(false)
             .bit(true)
             .varint(2)
             .bits(1, 16)
             .varint(0)
             .varint(65535)
             .varint(0)
             .bit(false)
             .done(),
         platform::WireError{platform::WireError::Invalid{"id delta"}}},
        {"item of 1201 bytes",
         Stream().bit(false).bit(false).bit(true).varint(1).varint(1201).zeros(1201).done(),
         platform::WireError{platform::WireError::TooLarge{}}},
        {"item past the end",
         Stream().bit(false).bit(false).bit(true).varint(1).varint(5).zeros(4).done(), truncated},
        {"one extra zero byte", trailing,
         platform::WireError{platform::WireError::Invalid{"trailing bytes"}}},
        {"bare zero bytes", Bytes{0, 0},
         platform::WireError{platform::WireError::Invalid{"trailing bytes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = decode_data_payload(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error) << describe(result.error());
    }
}

// ---- keyed hash and password proof ----

TEST(SipHash, MatchesTheReferenceVectors) {
    // The published SipHash-2-4 outputs for key 00..0f and message 00..(n-1).
    const std::uint64_t k0 = 0x0706050403020100ull;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ull;
    struct Case {
        std::size_t n;
        std::uint64_t hash;
    };
    const Case cases[] = {{0, 0x726fdb47dd0e0e31ull},  {1, 0x74f839c593dc67fdull},
                          {2, 0x0d6c8009d9a94f5aull},  {3, 0x85676696d7fb7e2dull},
                          {7, 0xab0200f58b01d137ull},  {8, 0x93f5f5799a932462ull},
                          {15, 0xa129ca6149be45e5ull}, {63, 0x958a324ceb064572ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(sip_hash_24(k0, k1, counting_bytes(c.n)), c.hash);
    }
}

TEST(PasswordProof, HashesCookieThenNonceUnderTheDigestKey) {
    EXPECT_EQ(password_proof(0, 1, 2), 0u);

    const std::uint64_t digest = 0x0123456789abcdefull;
    const std::uint64_t cookie = 0x1111222233334444ull;
    const std::uint64_t nonce = 0x5555666677778888ull;
    PacketWriter message;
    message.u64(cookie);
    message.u64(nonce);
    const std::uint64_t k1 = kDefaultProofConstant ^ 0x89abcdef01234567ull;
    const std::uint64_t proof = password_proof(digest, cookie, nonce);
    EXPECT_EQ(proof, sip_hash_24(digest, k1, message.bytes) | 1);
    EXPECT_EQ(proof & 1, 1u);

    EXPECT_NE(password_proof(digest, cookie, nonce, kDefaultProofConstant ^ 1), proof);
    EXPECT_NE(password_proof(digest, nonce, cookie), proof);
    EXPECT_NE(password_proof(digest + 1, cookie, nonce), proof);
}

}  // namespace
}  // namespace kr::net
