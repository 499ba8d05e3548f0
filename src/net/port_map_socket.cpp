#include "net/port_map_socket.h"

#include <algorithm>

#include "platform/ip_text.h"

namespace kr::net {

std::string ipv4_dotted(const Ipv4& ip) {
    return platform::ipv4_text(ip);
}

std::optional<Ipv4> read_ipv4(std::string_view text) {
    const auto ip = platform::parse_ipv4_text(text);
    if (!ip || ip->v6) {
        return std::nullopt;
    }
    return Ipv4{ip->bytes[0], ip->bytes[1], ip->bytes[2], ip->bytes[3]};
}

platform::SocketEndpoint ipv4_endpoint(const Ipv4& ip, std::uint16_t port) {
    platform::SocketEndpoint endpoint;
    std::copy(ip.begin(), ip.end(), endpoint.ip.bytes.begin());
    endpoint.port = port;
    return endpoint;
}

Result<MapSocket> open_udp4() {
    auto socket = platform::open_socket(platform::SocketFamily::V4, platform::SocketKind::Datagram);
    if (!socket) {
        return err(from_socket_error(socket.error()));
    }
    if (auto bound = platform::bind_socket(*socket, platform::SocketEndpoint{}); !bound) {
        return err(from_socket_error(bound.error()));
    }
    return std::move(socket).value();
}

namespace {

// A wait of zero is raised to 1 µs so that it never means "no limit".
std::chrono::microseconds at_least_a_microsecond(std::chrono::nanoseconds wait) {
    return std::max(std::chrono::microseconds(1),
                    std::chrono::duration_cast<std::chrono::microseconds>(wait));
}

Status mapping_status(platform::SocketStatus status) {
    if (!status) {
        return err(from_socket_error(status.error()));
    }
    return {};
}

}  // namespace

Status set_read_timeout(const MapSocket& socket, std::chrono::nanoseconds wait) {
    return mapping_status(platform::set_receive_timeout(socket, at_least_a_microsecond(wait)));
}

Status set_write_timeout(const MapSocket& socket, std::chrono::nanoseconds wait) {
    return mapping_status(platform::set_send_timeout(socket, at_least_a_microsecond(wait)));
}

}  // namespace kr::net
