#include "net/port_map_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

MapSocket::~MapSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Result<MapSocket> open_udp4() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return err(from_io_error(errno));
    }
    MapSocket socket(fd);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return err(from_io_error(errno));
    }
    return socket;
}

namespace {

Status set_timeout(const MapSocket& socket, int option, std::chrono::nanoseconds wait) {
    const auto us = std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(us / 1'000'000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    if (::setsockopt(socket.fd(), SOL_SOCKET, option, &tv, sizeof tv) != 0) {
        return err(from_io_error(errno));
    }
    return {};
}

}  // namespace

Status set_read_timeout(const MapSocket& socket, std::chrono::nanoseconds wait) {
    return set_timeout(socket, SO_RCVTIMEO, wait);
}

Status set_write_timeout(const MapSocket& socket, std::chrono::nanoseconds wait) {
    return set_timeout(socket, SO_SNDTIMEO, wait);
}

}  // namespace kr::net
