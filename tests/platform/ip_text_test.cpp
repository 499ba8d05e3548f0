/*
 * Checks the readers and writers of IP address text with tables of accepted and refused spellings,
 * then with generated addresses. IPv6 texts are parsed to bytes and written again, so one
 * comparison covers both directions. Socket addresses add a port and an optional zone to the same
 * address forms, and the system's inet_ntop serves as a second opinion on the IPv6 writer.
 */
#include "platform/ip_text.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace kr::platform {
namespace {

// A refused text becomes "(none)", which no expected address equals, so a failed parse shows up as
// an ordinary mismatch instead of reading an empty optional.
std::string v6_round(std::string_view text) {
    const std::optional<IpAddress> ip = parse_ipv6_text(text);
    return ip ? ipv6_text(ip->bytes) : "(none)";
}

TEST(IpText, WritesTheStandardIpv6Form) {
    struct Case {
        const char* text;
        const char* standard;
    };
    // The longest run of zero groups is shortened wherever it stands: in 2001:0:0:1:0:0:0:1 the
    // run of three wins over the earlier run of two. On reading, "::" may stand for a single
    // group, but that group is written back as 0, as the last row shows.
    const Case kCases[] = {
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        // A single zero group stays a 0.
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
        // Of two equal runs the first is shortened.
        {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
        {"2001:db8:0:0:1:0:0:0", "2001:db8:0:0:1::"},
        {"2001:DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"0:0:0:0:0:0:0:0", "::"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"1:0:0:0:0:0:0:0", "1::"},
        {"fe80::0abc", "fe80::abc"},
        {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
        {"::ffff:c000:0201", "::ffff:192.0.2.1"},
        // Only the mapped form keeps the dotted tail.
        {"::192.0.2.1", "::c000:201"},
        {"64:ff9b::192.0.2.1", "64:ff9b::c000:201"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"1::8", "1::8"},
        {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(v6_round(c.text), c.standard);
    }
}

TEST(IpText, RefusesWhatIsNoIpv6Address) {
    // Group counts decide several rows: 1:2:3:4:5:6:7::8 already has eight groups, leaving none
    // for "::", and seven groups with a dotted tail make nine, since the tail counts as two.
    const char* const kTexts[] = {
        "",
        ":",
        ":::",
        "1:2:3:4:5:6:7",
        "1:2:3:4:5:6:7:8:9",
        "1::2::3",
        ":1::2",
        "1::2:",
        "1:2:3:4:5:6:7::8",
        "12345::1",
        "g::1",
        "::1.2.3",
        "::1.2.3.4:5",
        "1.2.3.4::",
        "[::1]",
        "::1%eth0",
        "::01.2.3.4",
        " ::1",
        "::-1",
        "1:2:3:4:5:6:7:1.2.3.4",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_ipv6_text(text), std::nullopt);
    }
    // Six groups and an IPv4 tail fill the address.
    EXPECT_EQ(v6_round("1:2:3:4:5:6:1.2.3.4"), "1:2:3:4:5:6:102:304");
}

TEST(IpText, ReadsDottedIpv4Only) {
    const std::optional<IpAddress> ip = parse_ipv4_text("192.0.2.255");
    ASSERT_TRUE(ip);
    EXPECT_FALSE(ip->v6);
    EXPECT_EQ(ip_address_text(*ip), "192.0.2.255");
    EXPECT_EQ(ip_address_text(*parse_ipv4_text("0.0.0.0")), "0.0.0.0");
    const char* const kRefused[] = {"",         "1.2.3",     "1.2.3.4.5", "256.0.0.1",
                                    "01.2.3.4", "1.2.3.4 ",  "+1.2.3.4",  "1..3.4",
                                    "1.2.3.",   "0x1.2.3.4", "1.2.3.-4",  "1234.1.1.1"};
    for (const char* text : kRefused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_ipv4_text(text), std::nullopt);
    }
}

TEST(IpText, ReadsSocketAddresses) {
    struct Case {
        const char* text;
        const char* ip;  // nullptr: not a socket address
        std::uint16_t port;
        const char* zone;
    };
    // The port may have leading zeros, unlike the parts of an IPv4 address. Brackets are required
    // around IPv6 and refused around IPv4. The zone comes back without its percent sign, and an
    // empty one after the sign is refused.
    const Case kCases[] = {
        {"192.0.2.7:28000", "192.0.2.7", 28000, ""},
        {"192.0.2.7:0", "192.0.2.7", 0, ""},
        {"192.0.2.7:065535", "192.0.2.7", 65535, ""},
        {"[2001:db8:0:0:0:0:0:1]:28000", "2001:db8::1", 28000, ""},
        {"[fe80::1%3]:80", "fe80::1", 80, "3"},
        {"[fe80::1%eth0]:80", "fe80::1", 80, "eth0"},
        {"[::ffff:10.0.0.1]:1", "::ffff:10.0.0.1", 1, ""},
        {"192.0.2.7", nullptr, 0, ""},
        {"192.0.2.7:", nullptr, 0, ""},
        {"192.0.2.7:65536", nullptr, 0, ""},
        {"192.0.2.7:+80", nullptr, 0, ""},
        {"192.0.2.7:-80", nullptr, 0, ""},
        {"[192.0.2.7]:80", nullptr, 0, ""},
        {"[::1]", nullptr, 0, ""},
        {"[::1]:", nullptr, 0, ""},
        {"::1:80", nullptr, 0, ""},
        {"[::1%]:80", nullptr, 0, ""},
        {"[::1%a b]:80", nullptr, 0, ""},
        {"[::1] :80", nullptr, 0, ""},
        {"x[::1]:80", nullptr, 0, ""},
        {"myserver:28000", nullptr, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::optional<SocketAddressText> address = parse_socket_address_text(c.text);
        if (c.ip == nullptr) {
            EXPECT_EQ(address, std::nullopt);
            continue;
        }
        ASSERT_TRUE(address);
        EXPECT_EQ(ip_address_text(address->ip), c.ip);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->zone, c.zone);
    }
}

// The second argument is the largest value accepted, itself included. One leading plus and leading
// zeros are allowed. 18446744073709551616 is 2^64, which would wrap to 0 in 64 bits, so overflow
// has to be noticed while reading.
TEST(IpText, ReadsUnsignedDecimals) {
    EXPECT_EQ(parse_unsigned_decimal("0", 0), 0u);
    EXPECT_EQ(parse_unsigned_decimal("+255", 255), 255u);
    EXPECT_EQ(parse_unsigned_decimal("000255", 255), 255u);
    EXPECT_EQ(parse_unsigned_decimal("256", 255), std::nullopt);
    EXPECT_EQ(parse_unsigned_decimal("18446744073709551615", UINT64_MAX), UINT64_MAX);
    EXPECT_EQ(parse_unsigned_decimal("18446744073709551616", UINT64_MAX), std::nullopt);
    EXPECT_EQ(parse_unsigned_decimal("1", 0), std::nullopt);
    for (const char* text : {"", "+", "-", "-1", "++1", "+-1", " 1", "1 ", "1a", "0x1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_unsigned_decimal(text, 1000), std::nullopt);
    }
}

// Away from the embedded-IPv4 forms, the C library's writer gives the
// standard form as well; many addresses dense in zero groups compare the two
// and read each text back to its bytes.
TEST(IpText, AgreesWithTheSystemWriterAndReadsItsOwnText) {
    // The fixed seed gives the same addresses on every run, so a failure can be repeated.
    std::mt19937 random(20240611u);
    for (int n = 0; n < 20000; ++n) {
        std::array<std::uint8_t, 16> bytes{};
        for (std::size_t g = 0; g < 8; ++g) {
            const std::uint32_t pick = random() % 4;
            // Picks 0 and 1 give a zero group, 2 gives 1, and 3 draws a random group, so about
            // half the groups are zero and runs of differing lengths are common.
            const std::uint16_t value = pick < 2 ? 0 : pick == 2 ? 1 : random() & 0xffff;
            // The high byte goes first, the order inet_ntop expects: 0x0db8 is stored as 0x0d,
            // 0xb8.
            bytes[2 * g] = static_cast<std::uint8_t>(value >> 8);
            bytes[2 * g + 1] = static_cast<std::uint8_t>(value);
        }
        const std::string ours = ipv6_text(bytes);
        // Reading back comes before the skip below, so addresses with an embedded IPv4 form are
        // still checked this way.
        const std::optional<IpAddress> back = parse_ipv6_text(ours);
        ASSERT_TRUE(back) << ours;
        ASSERT_EQ(back->bytes, bytes) << ours;
        bool leading_zeros = true;
        // Ten zero bytes are the first five groups, the part that both embedded forms share.
        for (std::size_t i = 0; i < 10; ++i) {
            leading_zeros = leading_zeros && bytes[i] == 0;
        }
        if (leading_zeros) {
            // ::a.b.c.d and ::ffff:a.b.c.d: the library's choice differs.
            continue;
        }
        char system[INET6_ADDRSTRLEN] = {};
        ASSERT_NE(inet_ntop(AF_INET6, bytes.data(), system, sizeof system), nullptr);
        ASSERT_EQ(ours, system);
    }
}

}  // namespace
}  // namespace kr::platform
