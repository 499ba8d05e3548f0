#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "platform/socket.h"

// Stream (TCP) sockets: listening, accepting, a connect with a time limit
// and a whole write.
namespace kr::platform {

SocketStatus listen_socket(const Socket& socket, int backlog);
// Waits for the next connection on a listening socket; the accepted socket
// is not inherited by child processes. A signal that broke the wait is an
// Interrupted failure.
SocketResult<Socket> accept_socket(const Socket& listener);
// Ends both directions: wakes a thread waiting on the socket. A thread
// waiting in accept_socket on a listener returns, with a failure or (on
// Windows, by a connection this call makes) a connection, and is to check
// why it was woken.
void shut_down_socket(const Socket& socket);
// Connects a non-blocking socket within `limit` (at least a millisecond);
// past it a TimedOut failure. The socket stays non-blocking.
SocketStatus connect_within(const Socket& socket, const SocketEndpoint& to,
                            std::chrono::milliseconds limit);
// Sends every byte, going on where a signal broke a send off.
SocketStatus send_all(const Socket& socket, std::span<const std::uint8_t> bytes);

}  // namespace kr::platform
