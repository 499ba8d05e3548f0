/*
 * Wraps the system's stream-socket calls so that failures come back as error values instead of
 * errno or Winsock codes. A server listens and then accepts in a loop, which another thread ends
 * through shut_down_socket; on Windows that call reuses connect_within to make the waking
 * connection. connect_within starts a connect, waits for it with a poll and then reads its outcome
 * from the socket.
 */
#include "platform/stream_socket.h"

#include "platform/socket_os.h"

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kr::platform {

SocketStatus listen_socket(const Socket& socket, int backlog) {
    if (::listen(socket.native(), backlog) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketResult<Socket> accept_socket(const Socket& listener) {
#ifdef _WIN32
    // Winsock sockets are not inherited unless asked: an accepted socket
    // takes the listener's flags.
    Socket accepted(::accept(listener.native(), nullptr, nullptr));
#else
    // The flag is set as the socket is made, so no fork and exec on another thread can slip in
    // before it.
    Socket accepted(::accept4(listener.native(), nullptr, nullptr, SOCK_CLOEXEC));
#endif
    if (!accepted.is_open()) {
        return err(last_socket_error());
    }
    return accepted;
}

void shut_down_socket(const Socket& socket) {
#ifdef _WIN32
    ::shutdown(socket.native(), SD_BOTH);
    // A shutdown leaves a thread waiting in accept on a listener waiting:
    // a connection of its own ends the wait.
    BOOL listening = FALSE;
    int length = sizeof listening;
    // Only a listening socket goes on from here; for a connected one the shutdown above is enough.
    if (::getsockopt(socket.native(), SOL_SOCKET, SO_ACCEPTCONN,
                     reinterpret_cast<char*>(&listening), &length) != 0 ||
        !listening) {
        return;
    }
    auto at = local_endpoint(socket);
    if (!at) {
        return;
    }
    if (at->ip == IpAddress{at->ip.v6, {}}) {
        // Bound to every address: its loopback reaches it.
        if (at->ip.v6) {
            at->ip.bytes[15] = 1;
        } else {
            at->ip.bytes[0] = 127;
            at->ip.bytes[3] = 1;
        }
    }
    // The time limit keeps a listener that takes no more connections from holding up the caller,
    // and the result does not matter.
    if (auto waker = open_socket(family_of(*at), SocketKind::Stream, Blocking::No)) {
        (void)connect_within(*waker, *at, std::chrono::seconds(1));
    }
#else
    ::shutdown(socket.native(), SHUT_RDWR);
#endif
}

SocketStatus connect_within(const Socket& socket, const SocketEndpoint& to,
                            std::chrono::milliseconds limit) {
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(to, storage));
    if (::connect(socket.native(), reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
        return {};
    }
#ifdef _WIN32
    // A non-blocking connect under way is a would-block to Winsock.
    if (failure_of(last_socket_code()) != SocketFailure::WouldBlock) {
        return err(last_socket_error());
    }
    WSAPOLLFD waiting{socket.native(), POLLWRNORM, 0};
    const auto ready = ::WSAPoll(
        &waiting, 1,
        static_cast<int>(std::clamp<std::int64_t>(limit.count(), 1, std::int64_t{1} << 30)));
#else
    // EINPROGRESS means the connect goes on in the background; any other code is final.
    if (errno != EINPROGRESS) {
        return err(last_socket_error());
    }
    pollfd waiting{socket.native(), POLLOUT, 0};
    // The clamp turns a limit of 0 or less into 1 ms, as a negative timeout would make poll wait
    // without end, and keeps large limits within an int.
    const int ready =
        ::poll(&waiting, 1, static_cast<int>(std::clamp<std::int64_t>(limit.count(), 1, 1 << 30)));
#endif
    if (ready < 0) {
        return err(last_socket_error());
    }
    if (ready == 0) {
        return err(socket_error(
#ifdef _WIN32
            WSAETIMEDOUT
#else
            ETIMEDOUT
#endif
            ));
    }
    // Readiness only says that the attempt is over, refused or made; SO_ERROR tells which.
    int failure = 0;
    socklen_t failure_length = sizeof failure;
    if (::getsockopt(socket.native(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure),
                     &failure_length) != 0) {
        return err(last_socket_error());
    }
    if (failure != 0) {
        return err(socket_error(failure));
    }
    return {};
}

SocketStatus send_all(const Socket& socket, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto sent = send_bytes(socket, bytes.subspan(done));
        if (!sent) {
            if (sent.error().kind == SocketFailure::Interrupted) {
                continue;
            }
            return err(std::move(sent).error());
        }
        // A send may take only part of the bytes, so the next one starts after those already
        // taken.
        done += *sent;
    }
    return {};
}

}  // namespace kr::platform
