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
#endif

}  // namespace kr::platform
