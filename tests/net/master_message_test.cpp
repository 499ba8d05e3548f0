#include "net/master_message.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "net/packet.h"

namespace kr::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

SocketAddress v6_address(std::uint8_t seed, std::uint16_t port) {
    std::array<std::uint8_t, 16> ip{};
    for (std::size_t i = 0; i < ip.size(); ++i) {
        ip[i] = static_cast<std::uint8_t>(seed + i);
    }
    return SocketAddress::v6(ip, port);
}

// A master datagram: kind byte 16 + k, the magic, then the given bytes and
// zeros up to size.
Bytes master_bytes(std::uint8_t k, const Bytes& fields, std::size_t size = 0) {
    Bytes out(std::max(size, 5 + fields.size()), 0);
    const Bytes head = {static_cast<std::uint8_t>(16 + k), 'K', 'R', 'M', 'S'};
    std::copy(head.begin(), head.end(), out.begin());
    std::copy(fields.begin(), fields.end(), out.begin() + 5);
    return out;
}

TEST(MasterMessage, RoundTripsEveryKindAtItsSize) {
    const SocketAddress v4 = SocketAddress::v4(203, 0, 113, 9, 28000);
    const SocketAddress v6 = v6_address(0x20, 28001);
    struct Case {
        const char* name;
        MasterMessage message;
        std::size_t size;
    };
    const Case cases[] = {
        {"Heartbeat", Heartbeat{kMasterVersion, 1, 2, 3, true}, 64},
        {"MasterChallenge", MasterChallenge{~0ull, 0x0102030405060708}, 21},
        {"Registered v4", Registered{9, v4}, 20},
        {"Registered v6", Registered{9, v6}, 32},
        {"ListRequest", ListRequest{kMasterVersion, 77, 3}, 1200},
        {"ListReply", ListReply{77, 3, 4, {v4, v6}}, 16 + 7 + 19},
        {"ListReply empty", ListReply{77, 0, 0, {}}, 16},
        {"IntroRequest v6", IntroRequest{kMasterVersion, 0xabcdef, v6}, 64},
        {"Introduce v4", Introduce{v4}, 12},
        {"Introduce v6", Introduce{v6}, 24},
        {"Punch", Punch{0x1122334455667788}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode_net_message(c.message);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_TRUE(is_master_datagram(bytes));
        const auto back = decode_master_message(bytes);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(*back, c.message);
    }
}

TEST(MasterMessage, LaysOutAHeartbeatAsHeaderFieldsAndZeros) {
    const Bytes bytes = encode_net_message(Heartbeat{kMasterVersion, 0x0807060504030201,
                                                     0x1817161514131211, 0x2827262524232221, true});
    ASSERT_EQ(bytes.size(), 64u);
    const Bytes expected_head = {0x10, 'K',  'R',  'M',  'S',  1,    0,    1,    2,    3,    4,
                                 5,    6,    7,    8,    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                 0x18, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 1};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 32), expected_head);
    EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.end()), Bytes(32, 0));
}

// The other kinds as bytes after the kind byte and the magic; the values
// are picked so that each byte tells which field it belongs to.
TEST(MasterMessage, LaysOutEveryKindByteForByte) {
    const SocketAddress v4 = SocketAddress::v4(10, 20, 30, 40, 0x6d60);
    const SocketAddress v6 = v6_address(0xa0, 0x0201);
    const Bytes v4_bytes = {4, 10, 20, 30, 40, 0x60, 0x6d};
    const Bytes v6_bytes = {6,    0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8,
                            0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf, 0x01, 0x02};
    const Bytes echo = {1, 2, 3, 4, 5, 6, 7, 8};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts) {
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    struct Case {
        const char* name;
        MasterMessage message;
        Bytes fields;
        std::size_t size;  // header and fields, then zeros up to this size
    };
    const Case cases[] = {
        {"MasterChallenge", MasterChallenge{0x0807060504030201, 0x1817161514131211},
         cat({echo, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}}), 21},
        {"Registered v4", Registered{0x0807060504030201, v4}, cat({echo, v4_bytes}), 20},
        {"Registered v6", Registered{0x0807060504030201, v6}, cat({echo, v6_bytes}), 32},
        {"ListRequest", ListRequest{0x0b0a, 0x0807060504030201, 0x33},
         cat({{0x0a, 0x0b}, echo, {0x33}}), 1200},
        {"ListReply", ListReply{0x0807060504030201, 2, 5, {v4, v6}},
         cat({echo, {2, 5, 2}, v4_bytes, v6_bytes}), 42},
        {"IntroRequest", IntroRequest{0x0b0a, 0x1817161514131211, v4},
         cat({{0x0a, 0x0b, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}, v4_bytes}), 64},
        {"Introduce v6", Introduce{v6}, v6_bytes, 24},
        {"Punch", Punch{0x0807060504030201}, echo, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected = master_bytes(static_cast<std::uint8_t>(c.message.index()), c.fields);
        ASSERT_LE(expected.size(), c.size);
        expected.resize(c.size, 0);
        EXPECT_EQ(encode_net_message(c.message), expected);
        const auto back = decode_master_message(expected);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(*back, c.message);
    }
}

TEST(MasterMessage, CodesAddressesInNetworkOrderWithALittleEndianPort) {
    const Bytes bytes = encode_net_message(Introduce{SocketAddress::v4(10, 1, 2, 3, 0x6d60)});
    EXPECT_EQ(bytes, (Bytes{0x16, 'K', 'R', 'M', 'S', 4, 10, 1, 2, 3, 0x60, 0x6d}));

    // Flow information and scope id do not travel.
    std::array<std::uint8_t, 16> ip{};
    ip[0] = 0xfe;
    ip[1] = 0x80;
    ip[15] = 1;
    const auto back =
        decode_master_message(encode_net_message(Introduce{SocketAddress::v6(ip, 5, 7, 3)}));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::get<Introduce>(*back).client, SocketAddress::v6(ip, 5, 0, 0));
}

TEST(MasterMessage, CarriesAtMostSixtyAddresses) {
    std::vector<SocketAddress> many;
    for (int i = 0; i < 75; ++i) {
        many.push_back(v6_address(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(i)));
    }
    const Bytes sixty = encode_net_message(
        ListReply{1, 0, 1, std::vector<SocketAddress>(many.begin(), many.begin() + 60)});
    EXPECT_EQ(sixty.size(), 1156u);

    const Bytes cut = encode_net_message(ListReply{1, 0, 1, many});
    EXPECT_EQ(cut, sixty);
    EXPECT_EQ(cut[15], 60);
    const auto back = decode_master_message(cut);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::get<ListReply>(*back).addresses,
              std::vector<SocketAddress>(many.begin(), many.begin() + 60));
}

TEST(MasterMessage, TakesAnyNonzeroClosingByteAsClosing) {
    Bytes bytes = encode_net_message(Heartbeat{});
    bytes[31] = 0x80;
    const auto back = decode_master_message(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(std::get<Heartbeat>(*back).closing);
}

TEST(MasterMessage, RefusesMalformedDatagrams) {
    const platform::WireError bad_magic{platform::WireError::BadMagic{}};
    const platform::WireError too_small{platform::WireError::TooSmall{}};
    auto truncated = [](std::uint64_t n) {
        return platform::WireError{platform::WireError::Truncated{n}};
    };
    const Bytes echo(8, 0);

    Bytes oversize = encode_net_message(ListRequest{});
    oversize.push_back(0);
    Bytes list_61 = master_bytes(4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 61});
    list_61.resize(1200, 0);

    struct Case {
        const char* name;
        Bytes bytes;
        platform::WireError error;
    };
    const Case cases[] = {
        {"1201 bytes", oversize, platform::WireError{platform::WireError::TooLarge{}}},
        {"four bytes", {0x13, 'K', 'R', 'M'}, bad_magic},
        {"first byte 15", {15, 'K', 'R', 'M', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, bad_magic},
        {"first byte 24", {24, 'K', 'R', 'M', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, bad_magic},
        {"game magic", {0x17, 'K', 'R', 'R', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, bad_magic},
        {"ListRequest of 5", master_bytes(3, {}), too_small},
        {"ListRequest of 1199", master_bytes(3, {}, 1199), too_small},
        {"Heartbeat of 63", master_bytes(0, {}, 63), too_small},
        {"IntroRequest of 63", master_bytes(5, {}, 63), too_small},
        {"MasterChallenge without cookie", master_bytes(1, echo), truncated(8)},
        {"Registered family 5", master_bytes(2, {0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 6}),
         platform::WireError{platform::WireError::Invalid{"address family"}}},
        {"Registered without address", master_bytes(2, echo), truncated(1)},
        {"Registered IPv4 without port",
         master_bytes(2, {0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4, 5}), truncated(2)},
        {"Registered IPv6 cut short", master_bytes(2, {0, 0, 0, 0, 0, 0, 0, 0, 6, 1, 2, 3, 4}),
         truncated(16)},
        {"ListReply count 61", list_61, platform::WireError{platform::WireError::TooLarge{}}},
        {"ListReply short of its addresses",
         master_bytes(4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 1, 2, 3, 4, 0, 0}), truncated(1)},
        {"Punch cut short", master_bytes(7, {1, 2, 3}), truncated(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = decode_master_message(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error) << describe(result.error());
    }
}

TEST(MasterMessage, TellsMasterDatagramsFromGameDatagrams) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool master;
    };
    const Case cases[] = {
        {"ListRequest header alone", {0x13, 'K', 'R', 'M', 'S'}, true},
        {"Punch kind", {0x17, 'K', 'R', 'M', 'S'}, true},
        {"four bytes", {0x13, 'K', 'R', 'M'}, false},
        {"kind 24", {0x18, 'K', 'R', 'M', 'S'}, false},
        {"kind 0x90", {0x90, 'K', 'R', 'M', 'S'}, false},
        {"game InfoQuery", encode_game_packet(InfoQuery{}), false},
        {"game ConnectRequest", encode_game_packet(ConnectRequest{}), false},
        {"game AckOnly", encode_game_packet(AckOnly{}), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_master_datagram(c.bytes), c.master);
    }
    // And no master message decodes as a game datagram.
    const auto as_game = decode_game_packet(encode_net_message(Punch{1}));
    ASSERT_FALSE(as_game.ok());
    EXPECT_EQ(as_game.error(), (platform::WireError{platform::WireError::UnknownKind{0x17}}));
}

}  // namespace
}  // namespace kr::net
