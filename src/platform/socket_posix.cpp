/*
 * Opens, closes, reads, writes and configures sockets through plain POSIX calls. Where a function
 * returns a result, a failed call is reported at once through last_socket_error(), since errno
 * holds the cause only until another call changes it. Most option setters hand their value to
 * set_option, whose type parameter fixes the size the kernel is told.
 */
#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/socket_os.h"

// The socket calls of the POSIX systems.
namespace kr::platform {

SocketFailure failure_of(int code) {
    // Many systems give these two codes the same number, which would be a duplicate label inside
    // the switch below.
    if (code == EAGAIN || code == EWOULDBLOCK) {
        return SocketFailure::WouldBlock;
    }
    switch (code) {
        case ETIMEDOUT:
            return SocketFailure::TimedOut;
        case ECONNREFUSED:
            return SocketFailure::Refused;
        case ECONNRESET:
            return SocketFailure::Reset;
        case EINTR:
            return SocketFailure::Interrupted;
        default:
            return SocketFailure::Other;
    }
}

std::string socket_reason_text(int code) {
    return std::error_code(code, std::system_category()).message();
}

int last_socket_code() {
    return errno;
}

SocketStatus set_timeout(const Socket& socket, int option, std::chrono::microseconds wait) {
    // A zero timeval means no time limit, so zero and negative waits become one microsecond. A
    // wait of 1,500,000 gives tv_sec 1 and tv_usec 500,000, keeping tv_usec below a million.
    const auto us = std::max<std::int64_t>(wait.count(), 1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(us / 1'000'000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    return set_option(socket, SOL_SOCKET, option, tv);
}

SocketStatus claim_port(const Socket& socket) {
    // No POSIX system shares a port nobody offered.
    (void)socket;
    return {};
}

void Socket::close() {
    // Resetting the handle makes a second close do nothing; otherwise it could close an unrelated
    // descriptor that had been given the same number.
    if (handle_ != kNoSocket) {
        ::close(handle_);
        handle_ = kNoSocket;
    }
}

SocketResult<Socket> open_socket(SocketFamily family, SocketKind kind, Blocking blocking) {
    const int domain = family == SocketFamily::V4 ? AF_INET : AF_INET6;
    const int type = kind == SocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM;
    // Set in the socket call itself, so no other thread can fork and exec before close-on-exec
    // applies.
    const int flags = SOCK_CLOEXEC | (blocking == Blocking::No ? SOCK_NONBLOCK : 0);
    Socket socket(::socket(domain, type | flags, 0));
    if (!socket.is_open()) {
        return err(last_socket_error());
    }
    return socket;
}

SocketResult<std::size_t> send_bytes(const Socket& socket, std::span<const std::uint8_t> bytes) {
    // A peer that went away must give an error, not end the process.
    const ssize_t sent = ::send(socket.native(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        return err(last_socket_error());
    }
    // May be less than bytes.size() on a stream, so the caller has to send the rest.
    return static_cast<std::size_t>(sent);
}

SocketResult<std::size_t> receive_bytes(const Socket& socket, std::span<std::uint8_t> buffer) {
    // Zero is no error: a stream's peer has finished sending, or a datagram was empty.
    const ssize_t got = ::recv(socket.native(), buffer.data(), buffer.size(), 0);
    if (got < 0) {
        return err(last_socket_error());
    }
    return static_cast<std::size_t>(got);
}

SocketStatus set_non_blocking(const Socket& socket, bool on) {
    // The present flags are read first so that only O_NONBLOCK changes.
    const int flags = ::fcntl(socket.native(), F_GETFL);
    if (flags < 0 ||
        ::fcntl(socket.native(), F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketStatus set_v6_only(const Socket& socket, bool on) {
    const int value = on ? 1 : 0;
    return set_option(socket, IPPROTO_IPV6, IPV6_V6ONLY, value);
}

bool carries_ipv4(const Socket& socket) {
    // Starts as IPv6-only, and a failed query, as on an IPv4 socket, also answers false.
    int only = 1;
    socklen_t length = sizeof only;
    return ::getsockopt(socket.native(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char*>(&only),
                        &length) == 0 &&
           only == 0;
}

SocketStatus set_quick_rebind(const Socket& socket) {
    return set_option(socket, SOL_SOCKET, SO_REUSEADDR, int{1});
}

SocketStatus set_broadcast(const Socket& socket) {
    return set_option(socket, SOL_SOCKET, SO_BROADCAST, int{1});
}

SocketStatus stamp_arrivals(const Socket& socket) {
#ifdef __linux__
    // The kernel delivers the stamp as control data, which recvmsg can read but the plain recv in
    // receive_bytes does not return.
    return set_option(socket, SOL_SOCKET, SO_TIMESTAMPNS, int{1});
#else
    (void)socket;
    return {};
#endif
}

SocketStatus set_multicast_ttl(const Socket& socket, std::uint8_t hops) {
    return set_option(socket, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<unsigned char>(hops));
}

}  // namespace kr::platform
