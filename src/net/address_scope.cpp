/*
 * Sorts addresses into private and loopback by testing their leading bytes against fixed prefixes,
 * masking the second or first byte where a prefix ends inside it; the private test reuses the
 * loopback test for IPv6.
 */
#include "net/address_scope.h"

#include <algorithm>

namespace kr::net {

bool is_private_address(const SocketAddress& address) {
    const auto& ip = address.ip;
    if (address.is_v4()) {
        const bool zero = ip[0] == 0 && ip[1] == 0 && ip[2] == 0 && ip[3] == 0;
        const bool all = ip[0] == 255 && ip[1] == 255 && ip[2] == 255 && ip[3] == 255;
        // The masks keep just the prefix bits of the second byte: 172.31.x.x gives 31 & 0xF0 = 16
        // and matches, 172.32.x.x gives 32 and does not.
        return zero || all || ip[0] == 10 || ip[0] == 127 ||
               (ip[0] == 172 && (ip[1] & 0xF0) == 16) || (ip[0] == 192 && ip[1] == 168) ||
               (ip[0] == 169 && ip[1] == 254) || (ip[0] == 100 && (ip[1] & 0xC0) == 64);
    }
    const bool unspecified =
        std::all_of(ip.begin(), ip.end(), [](std::uint8_t b) { return b == 0; });
    return unspecified || is_loopback_address(address) ||
           (ip[0] == 0xFE && (ip[1] & 0xC0) == 0x80) || (ip[0] & 0xFE) == 0xFC;
}

bool is_loopback_address(const SocketAddress& address) {
    if (address.is_v4()) {
        return address.ip[0] == 127;
    }
    for (std::size_t i = 0; i < 15; ++i) {
        if (address.ip[i] != 0) {
            return false;
        }
    }
    return address.ip[15] == 1;
}

}  // namespace kr::net
