/*
 * Builds, converts, compares, hashes and prints socket addresses of both IP families. Both share
 * one 16-byte array: a v4 address uses its first four bytes and a v6 address all of them. The hash
 * and the order take in family, IP, port, flow info and scope, while same_ip looks at family and
 * IP alone.
 */
#include "net/address.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/fnv1a.h"
#include "platform/ip_text.h"
#include "platform/splitmix.h"

namespace kr::net {

SocketAddress SocketAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                                std::uint16_t port) {
    return v4(std::array<std::uint8_t, 4>{a, b, c, d}, port);
}

SocketAddress SocketAddress::v4(const std::array<std::uint8_t, 4>& bytes, std::uint16_t port) {
    // The bytes past the fourth keep their default, the same for every address built here, so that
    // comparing the whole array works for v4 as well.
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
    // Fifteen zero bytes and a final 1 are ::1, the IPv6 loopback address.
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
    // Reads the last four bytes without a check, so the result has a meaning only where
    // is_v4_mapped holds. The port is kept; flow info and scope are not carried over.
    return v4(std::array<std::uint8_t, 4>{ip[12], ip[13], ip[14], ip[15]}, port);
}

bool SocketAddress::same_ip(const SocketAddress& other) const {
    // The port is left out, so two sockets of one host count as the same.
    return family == other.family && ip == other.ip;
}

std::size_t SocketAddressHash::operator()(const SocketAddress& address) const {
    // Every compared field, a word at a time: the server looks up the source
    // of each datagram it reads. Addresses come from strangers, but the
    // tables they key are bounded and expire, so a plain mix serves.
    std::uint64_t ip_low = 0;
    std::uint64_t ip_high = 0;
    // Copying into integers avoids any demand on the array's alignment. The words follow the
    // machine's byte order, so a hash is not comparable between machines.
    std::memcpy(&ip_low, address.ip.data(), sizeof ip_low);
    std::memcpy(&ip_high, address.ip.data() + sizeof ip_low, sizeof ip_high);
    // The port fills bits 8 to 23 and the flow info bits 24 to 55, so neither overlaps the other.
    const std::uint64_t rest = static_cast<std::uint64_t>(address.family) |
                               (static_cast<std::uint64_t>(address.port) << 8) |
                               (static_cast<std::uint64_t>(address.flow_info) << 24);
    // A multiplication carries changes only towards higher bits; the rotation brings them back
    // down before the next one. The state passes through each step, so swapped words give
    // different results.
    auto mix = [](std::uint64_t h, std::uint64_t value) {
        h ^= value * platform::kGoldenGamma;
        h = (h << 31 | h >> 33) * platform::kSplitMixFirstMultiplier;
        return h;
    };
    std::uint64_t h = mix(mix(mix(mix(platform::Fnv1a64::kOffsetBasis, ip_low), ip_high), rest),
                          address.scope_id);
    // Folds the high bits into the low ones, which a table that masks the hash would use alone.
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

bool operator<(const SocketAddress& a, const SocketAddress& b) {
    // Compares field by field, the first difference deciding: family, then IP bytes, then port,
    // flow info and scope.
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
    // The brackets keep the colons of the IPv6 text apart from the one before the port, as in
    // [::1]:80.
    return "[" + ip_text(address) + "]:" + port;
}

}  // namespace kr::net
