// Each header of the library stands on its own.
#include "net/address.h"
#include "net/bytes.h"
#include "net/connection.h"
#include "net/disconnect.h"
#include "net/master_message.h"
#include "net/packet.h"
#include "net/random.h"
#include "net/reliable.h"
#include "net/server.h"
#include "net/transport.h"
#include "support/memory_network.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::net {
namespace {

TEST(NetAddress, MapsIpv4IntoIpv6AndBack) {
    const SocketAddress a = SocketAddress::v4(192, 168, 1, 37, 28000);
    // The same port goes into the mapped form because the equality check below compares whole
    // addresses, not just the IP part.
    const SocketAddress mapped = SocketAddress::v6(a.mapped_v6(), 28000);
    EXPECT_TRUE(mapped.is_v4_mapped());
    EXPECT_EQ(mapped.unmapped(), a);
    EXPECT_EQ(address_text(a), "192.168.1.37:28000");
    EXPECT_EQ(address_text(SocketAddress::loopback_v6(5)), "[::1]:5");
    // The ports differ here, 28000 against 1, so this holds only if the port is left out of the
    // comparison.
    EXPECT_TRUE(a.same_ip(SocketAddress::v4(192, 168, 1, 37, 1)));
    // Only the last argument differs, so it has to take part in equality.
    EXPECT_NE(SocketAddress::v6({}, 1, 0, 1), SocketAddress::v6({}, 1, 0, 2));
}

TEST(NetBytes, CutsTextsAtCharacterBoundaries) {
    EXPECT_EQ(cut_utf8("abc", 2), "ab");
    // The bytes c3 a9 form one character. A limit of 2 falls inside it, so the cut backs up to 1
    // byte; a limit of 3 keeps it whole.
    EXPECT_EQ(cut_utf8("a\xc3\xa9", 2), "a");
    EXPECT_EQ(cut_utf8("a\xc3\xa9", 3), "a\xc3\xa9");
    PacketWriter w;
    w.u16(0x1234);
    w.text8("hello", 3);
    PacketReader r(w.bytes);
    EXPECT_EQ(*r.read_u16(), 0x1234);
    EXPECT_EQ(*r.read_text8(), "hel");
    // Both fields are used up by now. The error carries the 4 bytes the read needed, not the 0
    // that were left.
    auto end = r.read_u32();
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error(), (platform::WireError{platform::WireError::Truncated{4}}));
}

TEST(NetBytes, ReadsFieldListsByTheirWidths) {
    // Low byte first: 1 byte for the bool, 2 for the u16 and 4 for the u32 use seven of the eight,
    // leaving 0x09.
    const std::vector<std::uint8_t> bytes = {0x02, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x09};
    PacketReader r(bytes);
    bool flag = false;
    std::uint16_t half = 0;
    std::uint32_t word = 0;
    // Starts nonzero so that a failed read which cleared its target would show.
    std::uint64_t wide = 7;
    ASSERT_TRUE(r.read(flag, half, word).ok());
    EXPECT_TRUE(flag);  // any nonzero byte
    EXPECT_EQ(half, 0x1234);
    EXPECT_EQ(word, 0x12345678u);
    // One byte left: the u64 fails as truncated and is left as it was.
    auto tail = r.read(wide);
    ASSERT_FALSE(tail.ok());
    EXPECT_EQ(tail.error(), (platform::WireError{platform::WireError::Truncated{8}}));
    EXPECT_EQ(wide, 7u);
    EXPECT_EQ(r.remaining(), 1u);
}

TEST(NetBytes, TextReadsCheckTheCountThenTheLengthAndMoveNothingOnFailure) {
    const platform::WireError truncated1{platform::WireError::Truncated{1}};
    const platform::WireError truncated3{platform::WireError::Truncated{3}};
    const platform::WireError too_large{platform::WireError::TooLarge{}};
    // Parentheses matter: this is one element of value 200, the count byte, where braces would
    // give two elements. The resize then appends 200 text bytes.
    std::vector<std::uint8_t> long_text(1, 200);
    long_text.resize(201, 'x');
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool short_text;
        // Empty means the read must succeed, and only then is the text compared.
        std::optional<platform::WireError> error;
        std::string text;
        std::size_t left;
    };
    // A lone 201 separates the two readers: text8 reports 201 missing bytes, while short text
    // rejects the count first. Either way the count byte stays unread, so 1 is left. The
    // replacement literal is split because a hex escape would otherwise swallow the following "a".
    const Case kCases[] = {
        {"no count", {}, false, truncated1, "", 0},
        {"text shorter than its count", {3, 'a', 'b'}, false, truncated3, "", 3},
        {"invalid UTF-8 replaced",
         {2, 0xff, 'a', 9},
         false,
         std::nullopt,
         "\xef\xbf\xbd"
         "a",
         1},
        {"plain text8 takes any count",
         {201},
         false,
         platform::WireError{platform::WireError::Truncated{201}},
         "",
         1},
        {"short text count over 200, before its bytes", {201}, true, too_large, "", 1},
        {"short text of 200", long_text, true, std::nullopt, std::string(200, 'x'), 0},
        {"short text, no count", {}, true, truncated1, "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PacketReader r(c.bytes);
        auto text = c.short_text ? r.read_short_text() : r.read_text8();
        if (c.error) {
            ASSERT_FALSE(text.ok());
            EXPECT_EQ(text.error(), *c.error);
        } else {
            ASSERT_TRUE(text.ok()) << describe(text.error());
            EXPECT_EQ(*text, c.text);
        }
        // Checked after success and failure alike, since a failed read must not move the reader.
        EXPECT_EQ(r.remaining(), c.left);
    }
}

TEST(NetRandom, SplitMixMatchesItsReferenceOutputs) {
    // The first outputs of splitmix64 seeded with 0 (from its published code).
    SplitMix64 g{0};
    // Each call advances the state, so these two checks depend on their order.
    EXPECT_EQ(g.next(), 0xe220a8397b1dcdafull);
    EXPECT_EQ(g.next(), 0x6e789e6aa1b965f4ull);
    const double u = g.next_unit();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
}

}  // namespace
}  // namespace kr::net
