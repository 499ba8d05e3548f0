#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text forms of IP addresses: reading an address as people and programs
// write it, and writing one in its standard form, so that two spellings of
// one address always give one key. No name lookup and no system call: the
// result is the same on every platform.
namespace kr::platform {

struct IpAddress {
    bool v6 = false;
    // IPv4 in the first four bytes, network order; the rest zero.
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(const IpAddress&) const = default;
};

// An address with its port, as "a.b.c.d:port" or "[v6%zone]:port" wrote it.
struct SocketAddressText {
    IpAddress ip;
    std::uint16_t port = 0;
    // The IPv6 zone after "%", empty when none was written.
    std::string zone;

    bool operator==(const SocketAddressText&) const = default;
};

// An optional "+" and one or more ASCII digits (leading zeros allowed) whose
// value is at most `max`; none for anything else, a "-" included.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max);

// Four decimal parts 0 to 255 between dots; a part with a leading zero
// ("01") is refused, as it reads as octal elsewhere.
std::optional<IpAddress> parse_ipv4_text(std::string_view text);

// Eight groups of one to four hexadecimal digits (either case) between
// colons, one "::" standing for one or more zero groups, and the last two
// groups optionally written as an IPv4 address. No brackets, no zone.
std::optional<IpAddress> parse_ipv6_text(std::string_view text);

// "a.b.c.d:port" or "[v6]:port" with an optional "%zone" inside the
// brackets; the port is one or more digits (no sign), 0 to 65535. Nothing
// may come before or after.
std::optional<SocketAddressText> parse_socket_address_text(std::string_view text);

// Dotted decimal.
std::string ipv4_text(const std::array<std::uint8_t, 4>& bytes);

// The standard form (RFC 5952): lower-case hexadecimal without leading
// zeros, the longest run of two or more zero groups (the first of equal
// runs) written "::", a single zero group written "0"; an IPv4-mapped
// address as ::ffff:a.b.c.d.
std::string ipv6_text(const std::array<std::uint8_t, 16>& bytes);

// The standard form of either family.
std::string ip_address_text(const IpAddress& ip);

}  // namespace kr::platform
