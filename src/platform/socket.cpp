#include "platform/socket.h"

#include "platform/socket_os.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include "platform/utf8.h"
#else
#include <cerrno>
#include <system_error>
#endif

namespace kr::platform {

#ifdef _WIN32

SocketFailure failure_of(int code) {
    switch (code) {
        case WSAEWOULDBLOCK:
            return SocketFailure::WouldBlock;
        case WSAETIMEDOUT:
            return SocketFailure::TimedOut;
        case WSAECONNREFUSED:
            return SocketFailure::Refused;
        case WSAECONNRESET:
            return SocketFailure::Reset;
        case WSAEINTR:
            return SocketFailure::Interrupted;
        default:
            return SocketFailure::Other;
    }
}

namespace {

// The system's sentence for a Winsock code, without the line break Windows
// ends it with.
std::string reason_text(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return winsock_error_text(code);
    }
    std::u16string_view wide(reinterpret_cast<const char16_t*>(buffer), length);
    while (!wide.empty() && (wide.back() == u'\r' || wide.back() == u'\n' || wide.back() == u' ')) {
        wide.remove_suffix(1);
    }
    std::string text = utf8_from_utf16(wide);
    LocalFree(buffer);
    return text;
}

// MinGW declares it only in mswsock.h, which has nothing else these files
// need: the value is Winsock's own.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

// Windows fails the next receive on a datagram socket with WSAECONNRESET
// after a datagram of it met a closed port: a client that left would read as
// a broken server socket. POSIX keeps that from unconnected sockets.
SocketStatus stop_unreachable_resets(const Socket& socket) {
    BOOL report = FALSE;
    DWORD returned = 0;
    if (::WSAIoctl(socket.native(), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0,
                   &returned, nullptr, nullptr) != 0) {
        return err(last_socket_error());
    }
    return {};
}

DWORD timeout_millis(std::chrono::microseconds wait) {
    // Zero would mean no limit at all; a part of a millisecond counts whole.
    const auto ms = (std::max<std::int64_t>(wait.count(), 1) + 999) / 1000;
    return static_cast<DWORD>(std::min<std::int64_t>(ms, 0x7FFFFFFF));
}

#else

SocketFailure failure_of(int code) {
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

namespace {

std::string reason_text(int code) {
    return std::error_code(code, std::system_category()).message();
}

#endif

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

template <typename T>
SocketStatus set_option(const Socket& socket, int level, int option, const T& value) {
    if (::setsockopt(socket.native(), level, option, reinterpret_cast<const char*>(&value),
                     sizeof value) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketStatus set_timeout(const Socket& socket, int option, std::chrono::microseconds wait) {
#ifdef _WIN32
    // Winsock reads the time-out as a DWORD of milliseconds.
    return set_option(socket, SOL_SOCKET, option, timeout_millis(wait));
#else
    const auto us = std::max<std::int64_t>(wait.count(), 1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(us / 1'000'000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    return set_option(socket, SOL_SOCKET, option, tv);
#endif
}

}  // namespace

std::string winsock_error_text(int code) {
    const std::string number = "Winsock error " + std::to_string(code);
    for (const auto& [known, text] : kWinsockTexts) {
        if (known == code) {
            return std::string(text) + " (" + number + ")";
        }
    }
    return number;
}

#ifdef _WIN32
int buffer_length(std::span<const std::uint8_t> buffer) {
    return static_cast<int>(std::min<std::size_t>(buffer.size(), 0x7FFFFFFF));
}

int cut_to_buffer(int got, std::span<const std::uint8_t> buffer) {
    // Winsock has filled the buffer with the datagram's first bytes and
    // dropped the rest, as POSIX does without a word.
    if (got < 0 && WSAGetLastError() == WSAEMSGSIZE) {
        return buffer_length(buffer);
    }
    return got;
}

void start_winsock() {
    // Once per process, at the first socket or lookup, whichever thread asks:
    // a function-local static is started exactly once even when threads race,
    // and nothing has to be called from each program's entry. Winsock is left
    // up until the process ends, since a detached thread may still hold a
    // socket then.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#endif

int last_socket_code() {
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

SocketError socket_error(int code) {
    return SocketError{failure_of(code), reason_text(code)};
}

SocketError last_socket_error() {
    return socket_error(last_socket_code());
}

std::uint32_t to_sockaddr(const SocketEndpoint& endpoint, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (!endpoint.ip.v6) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(endpoint.port);
        std::memcpy(&in->sin_addr, endpoint.ip.bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(endpoint.port);
    in6->sin6_flowinfo = endpoint.flow_info;
    std::memcpy(&in6->sin6_addr, endpoint.ip.bytes.data(), 16);
    in6->sin6_scope_id = endpoint.scope_id;
    return sizeof(sockaddr_in6);
}

std::optional<SocketEndpoint> from_sockaddr(const sockaddr_storage& in) {
    SocketEndpoint endpoint;
    if (in.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&in);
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

void Socket::close() {
    if (handle_ != kNoSocket) {
#ifdef _WIN32
        ::closesocket(handle_);
#else
        ::close(handle_);
#endif
        handle_ = kNoSocket;
    }
}

SocketResult<Socket> open_socket(SocketFamily family, SocketKind kind, Blocking blocking) {
    const int domain = family == SocketFamily::V4 ? AF_INET : AF_INET6;
    const int type = kind == SocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM;
#ifdef _WIN32
    start_winsock();
    // Overlapped as socket() makes them: Winsock honours a receive or send
    // time-out only on such a socket, and a blocking call on one without it
    // would wait for ever.
    Socket socket(::WSASocketW(domain, type, 0, nullptr, 0,
                               WSA_FLAG_NO_HANDLE_INHERIT | WSA_FLAG_OVERLAPPED));
    if (!socket.is_open()) {
        return err(last_socket_error());
    }
    // Windows makes IPv6 sockets IPv6-only unless told otherwise; Linux does
    // not, and the callers count on the Linux default.
    if (family == SocketFamily::V6) {
        KR_CHECK(set_v6_only(socket, false));
    }
    if (kind == SocketKind::Datagram) {
        KR_CHECK(stop_unreachable_resets(socket));
    }
    if (blocking == Blocking::No) {
        KR_CHECK(set_non_blocking(socket, true));
    }
    return socket;
#else
    const int flags = SOCK_CLOEXEC | (blocking == Blocking::No ? SOCK_NONBLOCK : 0);
    Socket socket(::socket(domain, type | flags, 0));
    if (!socket.is_open()) {
        return err(last_socket_error());
    }
    return socket;
#endif
}

SocketStatus bind_socket(const Socket& socket, const SocketEndpoint& at) {
#ifdef _WIN32
    // Windows lets another program bind a port already bound, a wildcard one
    // by SO_REUSEADDR and a bound one by a more specific address, unless its
    // first owner asked for exclusive use; Linux never shares a port nobody
    // offered.
    KR_CHECK(set_option(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, BOOL{TRUE}));
#endif
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(at, storage));
    if (::bind(socket.native(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketStatus connect_socket(const Socket& socket, const SocketEndpoint& to) {
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(to, storage));
    if (::connect(socket.native(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketResult<SocketEndpoint> local_endpoint(const Socket& socket) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(socket.native(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return err(last_socket_error());
    }
    auto endpoint = from_sockaddr(storage);
    if (!endpoint) {
#ifdef _WIN32
        return err(socket_error(WSAEAFNOSUPPORT));
#else
        return err(socket_error(EAFNOSUPPORT));
#endif
    }
    return *endpoint;
}

SocketResult<std::size_t> send_bytes(const Socket& socket, std::span<const std::uint8_t> bytes) {
#ifdef _WIN32
    const int sent = ::send(socket.native(), reinterpret_cast<const char*>(bytes.data()),
                            buffer_length(bytes), 0);
#else
    // A peer that went away must give an error, not end the process.
    const ssize_t sent = ::send(socket.native(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
#endif
    if (sent < 0) {
        return err(last_socket_error());
    }
    return static_cast<std::size_t>(sent);
}

SocketResult<std::size_t> receive_bytes(const Socket& socket, std::span<std::uint8_t> buffer) {
#ifdef _WIN32
    const int got = cut_to_buffer(
        ::recv(socket.native(), reinterpret_cast<char*>(buffer.data()), buffer_length(buffer), 0),
        buffer);
#else
    const ssize_t got = ::recv(socket.native(), buffer.data(), buffer.size(), 0);
#endif
    if (got < 0) {
        return err(last_socket_error());
    }
    return static_cast<std::size_t>(got);
}

SocketStatus set_non_blocking(const Socket& socket, bool on) {
#ifdef _WIN32
    u_long mode = on ? 1 : 0;
    if (::ioctlsocket(socket.native(), FIONBIO, &mode) != 0) {
        return err(last_socket_error());
    }
#else
    const int flags = ::fcntl(socket.native(), F_GETFL);
    if (flags < 0 ||
        ::fcntl(socket.native(), F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        return err(last_socket_error());
    }
#endif
    return {};
}

SocketStatus set_receive_timeout(const Socket& socket, std::chrono::microseconds wait) {
    return set_timeout(socket, SO_RCVTIMEO, wait);
}

SocketStatus set_send_timeout(const Socket& socket, std::chrono::microseconds wait) {
    return set_timeout(socket, SO_SNDTIMEO, wait);
}

SocketStatus set_v6_only(const Socket& socket, bool on) {
#ifdef _WIN32
    const DWORD value = on ? 1 : 0;
#else
    const int value = on ? 1 : 0;
#endif
    return set_option(socket, IPPROTO_IPV6, IPV6_V6ONLY, value);
}

bool carries_ipv4(const Socket& socket) {
#ifdef _WIN32
    DWORD only = 1;
    int length = sizeof only;
#else
    int only = 1;
    socklen_t length = sizeof only;
#endif
    return ::getsockopt(socket.native(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char*>(&only),
                        &length) == 0 &&
           only == 0;
}

SocketStatus set_quick_rebind(const Socket& socket) {
#ifdef _WIN32
    // Windows binds a port in TIME_WAIT again by itself; its SO_REUSEADDR
    // would instead let another program take a port in use, which the
    // exclusive use every bind asks for forbids.
    (void)socket;
    return {};
#else
    return set_option(socket, SOL_SOCKET, SO_REUSEADDR, int{1});
#endif
}

SocketStatus set_broadcast(const Socket& socket) {
#ifdef _WIN32
    return set_option(socket, SOL_SOCKET, SO_BROADCAST, BOOL{TRUE});
#else
    return set_option(socket, SOL_SOCKET, SO_BROADCAST, int{1});
#endif
}

SocketStatus stamp_arrivals(const Socket& socket) {
#ifdef __linux__
    return set_option(socket, SOL_SOCKET, SO_TIMESTAMPNS, int{1});
#else
    (void)socket;
    return {};
#endif
}

SocketStatus set_multicast_ttl(const Socket& socket, std::uint8_t hops) {
#ifdef _WIN32
    return set_option(socket, IPPROTO_IP, IP_MULTICAST_TTL, DWORD{hops});
#else
    return set_option(socket, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<unsigned char>(hops));
#endif
}

}  // namespace kr::platform
