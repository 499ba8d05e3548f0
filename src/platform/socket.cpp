/*
 * Turns endpoints into the system's address records and back, and failure codes into a kind with a
 * text. Binding, connecting and asking for the local address are built on these two conversions. A
 * call that fails has its code read at once through last_socket_error, which hands it to
 * socket_error, so callers get a SocketError and never a bare number. No state is kept here
 * between calls; the table of texts is constant.
 */
#include "platform/socket.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/socket_os.h"

// What every system's sockets share; the calls that differ are in
// socket_posix.cpp and socket_windows.cpp, one of which the build takes.
namespace kr::platform {

namespace {

// Winsock's codes and their meanings, in the words the POSIX systems use
// for the same errors where they have them.
constexpr std::pair<int, std::string_view> kWinsockTexts[] = {
    {10004, "Interrupted function call"},
    {10009, "Bad file descriptor"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open sockets"},
    {10035, "Resource temporarily unavailable"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10067, "Too many processes"},
    {10091, "Network subsystem is unavailable"},
    {10092, "Winsock version not supported"},
    {10093, "Winsock not initialised"},
    {10101, "Graceful shutdown in progress"},
    {11001, "Host not found"},
    {11002, "Host not found, or the name server failed; try again"},
    {11003, "A name server error that cannot be recovered from"},
    {11004, "The name has no address of the requested kind"},
};

}  // namespace

std::string winsock_error_text(int code) {
    // Built before the search because both outcomes use it: 10061 gives "Connection refused
    // (Winsock error 10061)", while 10059, which the table lacks, gives "Winsock error 10059".
    const std::string number = "Winsock error " + std::to_string(code);
    for (const auto& [known, text] : kWinsockTexts) {
        if (known == code) {
            return std::string(text) + " (" + number + ")";
        }
    }
    return number;
}

SocketError socket_error(int code) {
    // The kind, for callers that branch, and the text, for those that report, are each worked out
    // from the same code.
    return SocketError{failure_of(code), socket_reason_text(code)};
}

// Call it directly after the failing call, since another system call in between may replace the
// code.
SocketError last_socket_error() {
    return socket_error(last_socket_code());
}

std::uint32_t to_sockaddr(const SocketEndpoint& endpoint, sockaddr_storage& out) {
    // Clears the whole record, so that the fields and padding not set below hold zeros rather than
    // leftovers.
    std::memset(&out, 0, sizeof out);
    if (!endpoint.ip.v6) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        // Ports travel high byte first: 8080 (0x1F90) is stored as the bytes 1F 90. The address
        // bytes are copied in the order they already have.
        in->sin_port = htons(endpoint.port);
        std::memcpy(&in->sin_addr, endpoint.ip.bytes.data(), 4);
        // The length of the IPv4 record, not of the larger storage, as the system expects the size
        // that fits the family.
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(endpoint.port);
    // Flow information and scope id are copied without a byte swap, here and in from_sockaddr, so
    // a round trip gives the same values.
    in6->sin6_flowinfo = endpoint.flow_info;
    std::memcpy(&in6->sin6_addr, endpoint.ip.bytes.data(), 16);
    in6->sin6_scope_id = endpoint.scope_id;
    return sizeof(sockaddr_in6);
}

std::optional<SocketEndpoint> from_sockaddr(const sockaddr_storage& in) {
    SocketEndpoint endpoint;
    if (in.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&in);
        // Leaves `ip.v6`, the flow information and the scope id at their defaults, so this branch
        // relies on a fresh endpoint being IPv4.
        std::memcpy(endpoint.ip.bytes.data(), &v4->sin_addr, 4);
        endpoint.port = ntohs(v4->sin_port);
        return endpoint;
    }
    if (in.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&in);
        endpoint.ip.v6 = true;
        std::memcpy(endpoint.ip.bytes.data(), &v6->sin6_addr, 16);
        endpoint.port = ntohs(v6->sin6_port);
        endpoint.flow_info = v6->sin6_flowinfo;
        endpoint.scope_id = v6->sin6_scope_id;
        return endpoint;
    }
    return std::nullopt;
}

SocketStatus bind_socket(const Socket& socket, const SocketEndpoint& at) {
    // Comes before the bind; if it fails, its error is returned and no bind is tried.
    KR_CHECK(claim_port(socket));
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(at, storage));
    // With port 0 the system picks a free port, which local_endpoint can then tell.
    if (::bind(socket.native(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketStatus connect_socket(const Socket& socket, const SocketEndpoint& to) {
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(to, storage));
    // On a non-blocking stream socket, a connection still being made also comes back as an error
    // here.
    if (::connect(socket.native(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketResult<SocketEndpoint> local_endpoint(const Socket& socket) {
    sockaddr_storage storage{};
    // Goes in as the room available and comes out as the size of the address written.
    socklen_t length = sizeof storage;
    if (::getsockname(socket.native(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return err(last_socket_error());
    }
    auto endpoint = from_sockaddr(storage);
    if (!endpoint) {
        // No system call failed here, so there is no last code to read; a fixed one is given
        // instead.
        return err(socket_error(kFamilyNotSupported));
    }
    return *endpoint;
}

SocketStatus set_receive_timeout(const Socket& socket, std::chrono::microseconds wait) {
    // Differs from the send side just in the option passed; set_timeout does the work for both.
    return set_timeout(socket, SO_RCVTIMEO, wait);
}

SocketStatus set_send_timeout(const Socket& socket, std::chrono::microseconds wait) {
    return set_timeout(socket, SO_SNDTIMEO, wait);
}

}  // namespace kr::platform
