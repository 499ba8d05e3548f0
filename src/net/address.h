#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kr::net {

enum class AddressFamily : std::uint8_t { V4 = 4, V6 = 6 };

// A UDP peer: an IPv4 or IPv6 address with its port. Two addresses are equal
// when family, IP and port agree and, for IPv6, flow information and scope id
// too; for IPv4 those two are always 0 and the IP bytes past the fourth are 0.
struct SocketAddress {
    AddressFamily family = AddressFamily::V4;
    std::array<std::uint8_t, 16> ip{};  // IPv4 in the first four bytes, network order
    std::uint16_t port = 0;
    std::uint32_t flow_info = 0;
    std::uint32_t scope_id = 0;

    static SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                            std::uint16_t port);
    static SocketAddress v4(const std::array<std::uint8_t, 4>& bytes, std::uint16_t port);
    static SocketAddress v6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port,
                            std::uint32_t flow_info = 0, std::uint32_t scope_id = 0);
    static SocketAddress loopback_v4(std::uint16_t port) { return v4(127, 0, 0, 1, port); }
    static SocketAddress loopback_v6(std::uint16_t port);

    bool is_v4() const { return family == AddressFamily::V4; }
    bool is_v6() const { return family == AddressFamily::V6; }

    // The 16-byte form: IPv6 as it is, IPv4 as ::ffff:a.b.c.d.
    std::array<std::uint8_t, 16> mapped_v6() const;
    // An IPv6 address of the ::ffff:a.b.c.d form.
    bool is_v4_mapped() const;
    // That address as the plain IPv4 address of its last four bytes, same port.
    SocketAddress unmapped() const;

    // Same family and IP; the port and the IPv6 extras are not compared.
    bool same_ip(const SocketAddress& other) const;

    bool operator==(const SocketAddress&) const = default;
};

struct SocketAddressHash {
    std::size_t operator()(const SocketAddress& address) const;
};

// Keeps maps keyed by address in one fixed order, where an order matters.
bool operator<(const SocketAddress& a, const SocketAddress& b);

// The IP alone: "127.0.0.1", "::1".
std::string ip_text(const SocketAddress& address);
// "127.0.0.1:28000", "[::1]:28000".
std::string address_text(const SocketAddress& address);

}  // namespace kr::net
