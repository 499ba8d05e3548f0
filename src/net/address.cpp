#include "net/address.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/ip_text.h"

namespace kr::net {

SocketAddress SocketAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                                std::uint16_t port) {
    return v4(std::array<std::uint8_t, 4>{a, b, c, d}, port);
}

SocketAddress SocketAddress::v4(const std::array<std::uint8_t, 4>& bytes, std::uint16_t port) {
    SocketAddress address;
    address.family = AddressFamily::V4;
    std::copy(bytes.begin(), bytes.end(), address.ip.begin());
    address.port = port;
    return address;
}

SocketAddress SocketAddress::v6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port,
                                std::uint32_t flow_info, std::uint32_t scope_id) {
    SocketAddress address;
    address.family = AddressFamily::V6;
    address.ip = bytes;
    address.port = port;
    address.flow_info = flow_info;
    address.scope_id = scope_id;
    return address;
}

SocketAddress SocketAddress::loopback_v6(std::uint16_t port) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = 1;
    return v6(bytes, port);
}

std::array<std::uint8_t, 16> SocketAddress::mapped_v6() const {
    if (is_v6()) {
        return ip;
    }
    std::array<std::uint8_t, 16> bytes{};
    bytes[10] = 0xff;
    bytes[11] = 0xff;
    std::copy(ip.begin(), ip.begin() + 4, bytes.begin() + 12);
    return bytes;
}

bool SocketAddress::is_v4_mapped() const {
    if (!is_v6()) {
        return false;
    }
    for (int i = 0; i < 10; ++i) {
        if (ip[i] != 0) {
            return false;
        }
    }
    return ip[10] == 0xff && ip[11] == 0xff;
}

SocketAddress SocketAddress::unmapped() const {
    return v4(std::array<std::uint8_t, 4>{ip[12], ip[13], ip[14], ip[15]}, port);
}

bool SocketAddress::same_ip(const SocketAddress& other) const {
    return family == other.family && ip == other.ip;
}

std::size_t SocketAddressHash::operator()(const SocketAddress& address) const {
    // FNV-1a over every compared field; addresses come from strangers, but
    // the tables they key are bounded and expire, so a plain hash serves.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            h ^= (value >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    };
    mix(static_cast<std::uint8_t>(address.family), 1);
    for (std::uint8_t b : address.ip) {
        mix(b, 1);
    }
    mix(address.port, 2);
    mix(address.flow_info, 4);
    mix(address.scope_id, 4);
    return static_cast<std::size_t>(h);
}

bool operator<(const SocketAddress& a, const SocketAddress& b) {
    return std::tie(a.family, a.ip, a.port, a.flow_info, a.scope_id) <
           std::tie(b.family, b.ip, b.port, b.flow_info, b.scope_id);
}

std::string ip_text(const SocketAddress& address) {
    // The same writer as the ban list's keys, so that a peer's text and a
    // stored key of the same address compare equal.
    if (address.is_v4()) {
        return platform::ipv4_text({address.ip[0], address.ip[1], address.ip[2], address.ip[3]});
    }
    return platform::ipv6_text(address.ip);
}

std::string address_text(const SocketAddress& address) {
    const std::string port = std::to_string(address.port);
    if (address.is_v4()) {
        return ip_text(address) + ":" + port;
    }
    return "[" + ip_text(address) + "]:" + port;
}

}  // namespace kr::net
