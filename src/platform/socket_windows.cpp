#include "platform/socket.h"

#include <algorithm>
#include <string_view>

#include "platform/socket_os.h"
#include "platform/utf8.h"

// The socket calls of Windows, on Winsock.
namespace kr::platform {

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

// The system's sentence for a Winsock code, without the line break Windows
// ends it with.
std::string socket_reason_text(int code) {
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

namespace {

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

}  // namespace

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

int last_socket_code() {
    return WSAGetLastError();
}

SocketStatus set_timeout(const Socket& socket, int option, std::chrono::microseconds wait) {
    // Winsock reads the time-out as a DWORD of milliseconds.
    return set_option(socket, SOL_SOCKET, option, timeout_millis(wait));
}

SocketStatus claim_port(const Socket& socket) {
    // Windows lets another program bind a port already bound, a wildcard one
    // by SO_REUSEADDR and a bound one by a more specific address, unless its
    // first owner asked for exclusive use; Linux never shares a port nobody
    // offered.
    return set_option(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, BOOL{TRUE});
}

void Socket::close() {
    if (handle_ != kNoSocket) {
        ::closesocket(handle_);
        handle_ = kNoSocket;
    }
}

SocketResult<Socket> open_socket(SocketFamily family, SocketKind kind, Blocking blocking) {
    const int domain = family == SocketFamily::V4 ? AF_INET : AF_INET6;
    const int type = kind == SocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM;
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
}

SocketResult<std::size_t> send_bytes(const Socket& socket, std::span<const std::uint8_t> bytes) {
    const int sent = ::send(socket.native(), reinterpret_cast<const char*>(bytes.data()),
                            buffer_length(bytes), 0);
    if (sent < 0) {
        return err(last_socket_error());
    }
    return static_cast<std::size_t>(sent);
}

SocketResult<std::size_t> receive_bytes(const Socket& socket, std::span<std::uint8_t> buffer) {
    const int got = cut_to_buffer(
        ::recv(socket.native(), reinterpret_cast<char*>(buffer.data()), buffer_length(buffer), 0),
        buffer);
    if (got < 0) {
        return err(last_socket_error());
    }
    return static_cast<std::size_t>(got);
}

SocketStatus set_non_blocking(const Socket& socket, bool on) {
    u_long mode = on ? 1 : 0;
    if (::ioctlsocket(socket.native(), FIONBIO, &mode) != 0) {
        return err(last_socket_error());
    }
    return {};
}

SocketStatus set_v6_only(const Socket& socket, bool on) {
    const DWORD value = on ? 1 : 0;
    return set_option(socket, IPPROTO_IPV6, IPV6_V6ONLY, value);
}

bool carries_ipv4(const Socket& socket) {
    DWORD only = 1;
    int length = sizeof only;
    return ::getsockopt(socket.native(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char*>(&only),
                        &length) == 0 &&
           only == 0;
}

SocketStatus set_quick_rebind(const Socket& socket) {
    // Windows binds a port in TIME_WAIT again by itself; its SO_REUSEADDR
    // would instead let another program take a port in use, which the
    // exclusive use every bind asks for forbids.
    (void)socket;
    return {};
}

SocketStatus set_broadcast(const Socket& socket) {
    return set_option(socket, SOL_SOCKET, SO_BROADCAST, BOOL{TRUE});
}

SocketStatus stamp_arrivals(const Socket& socket) {
    (void)socket;
    return {};
}

SocketStatus set_multicast_ttl(const Socket& socket, std::uint8_t hops) {
    return set_option(socket, IPPROTO_IP, IP_MULTICAST_TTL, DWORD{hops});
}

}  // namespace kr::platform
