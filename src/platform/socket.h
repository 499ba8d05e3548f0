#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ip_text.h"
#include "platform/result.h"

// The system's own address record, declared here so that users of the
// conversions below need not pull in the socket headers.
struct sockaddr_storage;

// The sockets of the program: one owned handle type, the address a socket
// names, the system's failures as the callers tell them apart, and the calls
// every kind of socket shares. Datagram sending and receiving, streams and
// name lookups have headers of their own beside this one.
namespace kr::platform {

#ifdef _WIN32
// Winsock's SOCKET, without its header.
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket kNoSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

// An IP address with its port, as a socket names a peer or itself. For IPv4
// the flow information and scope id are 0.
struct SocketEndpoint {
    IpAddress ip;
    std::uint16_t port = 0;
    std::uint32_t flow_info = 0;
    std::uint32_t scope_id = 0;
};

// The one conversion to and from the system's address record. to_sockaddr
// fills `out` and returns the length to pass with it; from_sockaddr gives
// nothing for a family other than IPv4 and IPv6.
std::uint32_t to_sockaddr(const SocketEndpoint& endpoint, sockaddr_storage& out);
std::optional<SocketEndpoint> from_sockaddr(const sockaddr_storage& in);

// What a failed call came to, as far as any caller tells failures apart.
enum class SocketFailure : std::uint8_t {
    Other,
    // Nothing waits on a non-blocking socket, or a receive time-out passed
    // (POSIX says the latter the same way).
    WouldBlock,
    TimedOut,
    Refused,
    Reset,
    Interrupted,
    // A name lookup found no address for the name.
    NoSuchName,
};

// A failure with the system's own reason, in UTF-8.
struct SocketError {
    SocketFailure kind = SocketFailure::Other;
    std::string text;
};

template <typename T>
using SocketResult = Result<T, SocketError>;
using SocketStatus = Result<void, SocketError>;

// The result with its failure as the reason text alone, for callers that only
// report it.
template <typename T>
Result<T> with_reason(SocketResult<T> result) {
    if (!result) {
        return err(std::move(result.error().text));
    }
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(result).value();
    }
}

// The failure of a system error code (errno, or a Winsock code on Windows).
SocketError socket_error(int code);
// The failure the last socket call of this thread left.
SocketError last_socket_error();

// The meaning of a Winsock error code with its number, "Network is
// unreachable (Winsock error 10051)", for a system that gives no sentence of
// its own for the code (Wine has none for Winsock's); "Winsock error N" alone
// for a code outside Winsock's table. The same on every system.
std::string winsock_error_text(int code);

// One socket, closed once, when its owner lets it go.
class Socket {
public:
    Socket() = default;
    explicit Socket(NativeSocket handle) : handle_(handle) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kNoSocket);
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool is_open() const { return handle_ != kNoSocket; }
    NativeSocket native() const { return handle_; }
    void close();

private:
    NativeSocket handle_ = kNoSocket;
};

enum class SocketFamily : std::uint8_t { V4, V6 };
enum class SocketKind : std::uint8_t { Datagram, Stream };
enum class Blocking : std::uint8_t { Yes, No };

inline SocketFamily family_of(const SocketEndpoint& endpoint) {
    return endpoint.ip.v6 ? SocketFamily::V6 : SocketFamily::V4;
}

// A socket that child processes do not inherit. An IPv6 socket takes IPv4
// peers too where the system lets it (Linux does by default; on Windows it
// is asked for), as set_v6_only can change.
SocketResult<Socket> open_socket(SocketFamily family, SocketKind kind,
                                 Blocking blocking = Blocking::Yes);
SocketStatus bind_socket(const Socket& socket, const SocketEndpoint& at);
// For a datagram socket only picks the peer (and the route, and with it the
// local address); for a stream socket connects.
SocketStatus connect_socket(const Socket& socket, const SocketEndpoint& to);
// The address the socket is bound to.
SocketResult<SocketEndpoint> local_endpoint(const Socket& socket);

// On a connected socket of either kind: one send, which may take only part
// of the bytes (a datagram socket sends them whole), and one receive of at
// most the buffer's size (0 at the end of a stream). A time-out set below is
// a WouldBlock or a TimedOut failure.
SocketResult<std::size_t> send_bytes(const Socket& socket, std::span<const std::uint8_t> bytes);
SocketResult<std::size_t> receive_bytes(const Socket& socket, std::span<std::uint8_t> buffer);

SocketStatus set_non_blocking(const Socket& socket, bool on);
// A wait of zero is raised to the shortest the system keeps, so that it
// never means "no limit".
SocketStatus set_receive_timeout(const Socket& socket, std::chrono::microseconds wait);
SocketStatus set_send_timeout(const Socket& socket, std::chrono::microseconds wait);
SocketStatus set_v6_only(const Socket& socket, bool on);
// Whether an IPv6 socket also takes IPv4 traffic.
bool carries_ipv4(const Socket& socket);
// Lets a listener bind its port again at once after a restart.
SocketStatus set_quick_rebind(const Socket& socket);
SocketStatus set_broadcast(const Socket& socket);
// Has the system stamp each datagram with the time it arrived, which a
// DatagramRing then gives; where the system keeps no such stamps, nothing
// changes and the rings give none.
SocketStatus stamp_arrivals(const Socket& socket);
SocketStatus set_multicast_ttl(const Socket& socket, std::uint8_t hops);

}  // namespace kr::platform
