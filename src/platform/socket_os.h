#pragma once

// The system's socket headers, for the socket files of this folder only:
// everything above them reaches sockets through platform/socket.h and its
// neighbours.
#ifdef _WIN32
// Winsock's headers go before windows.h, which would pull in the old ones.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#endif

#include <chrono>
#include <string>

#include "platform/socket.h"

namespace kr::platform {

// The code the last socket call of this thread left, and what it came to,
// without the reason text.
int last_socket_code();
SocketFailure failure_of(int code);
// The system's sentence for a socket error code.
std::string socket_reason_text(int code);

// The code a socket call gives for an address family it does not know.
#ifdef _WIN32
inline constexpr int kFamilyNotSupported = WSAEAFNOSUPPORT;
#else
inline constexpr int kFamilyNotSupported = EAFNOSUPPORT;
#endif

// Sets a socket option of any plain type; Winsock takes the value as
// characters, which POSIX accepts too.
template <typename T>
SocketStatus set_option(const Socket& socket, int level, int option, const T& value) {
    if (::setsockopt(socket.native(), level, option, reinterpret_cast<const char*>(&value),
                     sizeof value) != 0) {
        return err(last_socket_error());
    }
    return {};
}

// Sets SO_RCVTIMEO or SO_SNDTIMEO in the form the system reads the time in.
SocketStatus set_timeout(const Socket& socket, int option, std::chrono::microseconds wait);

// Whatever the system needs on a socket before it binds it, so that the port
// is the socket's alone.
SocketStatus claim_port(const Socket& socket);

#ifdef _WIN32
// Starts Winsock the first time any thread asks; every call that needs it
// asks first.
void start_winsock();

// The length of `buffer` as Winsock takes it: a send or receive of more
// than an int's worth takes or gives part of it, as one on a stream may.
int buffer_length(std::span<const std::uint8_t> buffer);
// What a receive into `buffer` gave, with a datagram that did not fit
// counted as the buffer's worth, as POSIX cuts it, not as a failure.
int cut_to_buffer(int got, std::span<const std::uint8_t> buffer);
#endif

}  // namespace kr::platform
