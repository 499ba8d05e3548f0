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
#endif

#include "platform/socket.h"

namespace kr::platform {

// The code the last socket call of this thread left, and what it came to,
// without the reason text.
int last_socket_code();
SocketFailure failure_of(int code);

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
