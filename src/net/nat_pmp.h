#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "net/port_map_error.h"
#include "net/port_map_socket.h"
#include "platform/result.h"

namespace kr::net {

// The router's NAT-PMP service (RFC 6886): its IPv4 address and port.
struct NatPmpRouter {
    Ipv4 ip{};
    std::uint16_t port = 5351;
};

struct NatPmpMapping {
    std::uint16_t external_port = 0;
    std::uint32_t lifetime_seconds = 0;
};

// This machine's IPv4 address on the route toward `ip`. Connecting a
// datagram socket sends nothing; it only makes the system pick the route.
Result<Ipv4> local_ipv4_toward(const Ipv4& ip);
// The router's probable address: this machine's address with the last
// octet 1. A loopback or wildcard local address means there is no network.
Result<Ipv4> guess_gateway();

// One exchange: the request goes out at once and again after 250 ms, 500 ms,
// 1 s ... until an answer to its opcode arrives or the time-out is spent.
Result<std::vector<std::uint8_t>> natpmp_request(const NatPmpRouter& router,
                                                 std::span<const std::uint8_t> request,
                                                 std::chrono::nanoseconds timeout);
// The router's result code first, then the answer's length.
Status natpmp_check_response(std::span<const std::uint8_t> answer, std::size_t min_length);
// Whether a datagram from the router answers a request of this opcode:
// version 0, the opcode plus 128, and room for the result code.
bool natpmp_answers(std::span<const std::uint8_t> datagram, std::uint8_t opcode);
// What an answer says: the router's public address, or the mapping it made
// of `internal_port`.
Result<Ipv4> natpmp_read_external_address(std::span<const std::uint8_t> answer);
Result<NatPmpMapping> natpmp_read_mapping(std::span<const std::uint8_t> answer,
                                          std::uint16_t internal_port);
Result<Ipv4> natpmp_external_address(const NatPmpRouter& router, std::chrono::nanoseconds timeout);
// Asks for a UDP mapping; lifetime 0 with suggested port 0 deletes one.
Result<NatPmpMapping> natpmp_map(const NatPmpRouter& router, std::uint16_t internal_port,
                                 std::uint16_t suggested_external_port,
                                 std::uint32_t lifetime_seconds, std::chrono::nanoseconds timeout);

}  // namespace kr::net
