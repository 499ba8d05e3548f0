#pragma once

#include "net/address.h"

namespace kr::net {

// An address nothing on the internet reaches: IPv4 10/8, 127/8, 172.16/12,
// 192.168/16, 169.254/16, 100.64/10, 0.0.0.0 and 255.255.255.255; IPv6 ::1,
// ::, fe80::/10 and fc00::/7.
bool is_private_address(const SocketAddress& address);
// 127/8 and ::1.
bool is_loopback_address(const SocketAddress& address);

}  // namespace kr::net
