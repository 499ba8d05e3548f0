#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <chrono>
#include <initializer_list>
#include <vector>

#include "platform/socket.h"

// Loopback delivery is quick but not promised to be synchronous: a test
// waits (bounded) for a socket to have something to read before it reads.
namespace kr::test {

// Waits at most `limit` until one of the open `sockets` has something to
// read (unopened ones are passed over); whether one has.
inline bool wait_readable(std::initializer_list<platform::NativeSocket> sockets,
                          std::chrono::milliseconds limit) {
#ifdef _WIN32
    std::vector<WSAPOLLFD> polled;
    for (const platform::NativeSocket socket : sockets) {
        if (socket != platform::kNoSocket) {
            polled.push_back({static_cast<SOCKET>(socket), POLLRDNORM, 0});
        }
    }
    return ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()),
                     static_cast<INT>(limit.count())) > 0;
#else
    std::vector<pollfd> polled;
    for (const platform::NativeSocket socket : sockets) {
        if (socket != platform::kNoSocket) {
            polled.push_back({socket, POLLIN, 0});
        }
    }
    return ::poll(polled.data(), polled.size(), static_cast<int>(limit.count())) > 0;
#endif
}

}  // namespace kr::test
