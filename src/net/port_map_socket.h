#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "net/address.h"
#include "net/port_map_error.h"
#include "platform/result.h"
#include "platform/socket.h"

namespace kr::net {

// An IPv4 address of the mapping layer, network order.
using Ipv4 = std::array<std::uint8_t, 4>;

std::string ipv4_dotted(const Ipv4& ip);
// A dotted-decimal address, nothing for any other text.
std::optional<Ipv4> read_ipv4(std::string_view text);

// One blocking socket of the mapping thread, closed when it goes out of
// scope whatever the exchange gave.
using MapSocket = platform::Socket;

// The address of `ip` and `port` as a socket names it.
platform::SocketEndpoint ipv4_endpoint(const Ipv4& ip, std::uint16_t port);

// A UDP socket on the IPv4 wildcard address and a free port.
Result<MapSocket> open_udp4();
// Sets the receive (or send) time-out; a wait of zero is raised to 1 µs so
// that it never means "no limit".
Status set_read_timeout(const MapSocket& socket, std::chrono::nanoseconds wait);
Status set_write_timeout(const MapSocket& socket, std::chrono::nanoseconds wait);

}  // namespace kr::net
