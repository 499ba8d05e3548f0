#include "master/tcp_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "net/transport.h"

namespace kr::master {

namespace {

constexpr int kBacklog = 64;

std::string system_error_text(int error) {
    return std::error_code(error, std::system_category()).message();
}

Status set_timeout(int fd, int option, std::chrono::milliseconds wait) {
    // Zero would mean no limit at all.
    const auto ms = std::max<std::int64_t>(wait.count(), 1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) {
        return err(system_error_text(errno));
    }
    return {};
}

}  // namespace

TcpStream::~TcpStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Status TcpStream::set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) {
    KR_CHECK(set_timeout(fd_, SO_RCVTIMEO, read));
    return set_timeout(fd_, SO_SNDTIMEO, write);
}

Result<std::size_t> TcpStream::receive(std::span<std::uint8_t> buffer) {
    while (true) {
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return err(system_error_text(errno));
        }
    }
}

Status TcpStream::write_all(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return err(system_error_text(errno));
        }
        done += static_cast<std::size_t>(sent);
    }
    return {};
}

Result<std::unique_ptr<TcpListener>> TcpListener::listen_at(const net::SocketAddress& address) {
    const int domain = address.is_v4() ? AF_INET : AF_INET6;
    const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return err(system_error_text(errno));
    }
    auto fail = [fd]() -> Result<std::unique_ptr<TcpListener>> {
        const int error = errno;
        ::close(fd);
        return err(system_error_text(error));
    };
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return fail();
    }
    if (address.is_v6() && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
        return fail();
    }
    sockaddr_storage storage{};
    const std::uint32_t length = net::to_sockaddr(address, storage);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, kBacklog) != 0) {
        return fail();
    }
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
        return fail();
    }
    const auto local = net::from_sockaddr(bound);
    if (!local) {
        ::close(fd);
        return err(system_error_text(EAFNOSUPPORT));
    }
    return std::unique_ptr<TcpListener>(new TcpListener(fd, *local));
}

TcpListener::~TcpListener() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Result<std::unique_ptr<TcpStream>> TcpListener::accept() {
    while (true) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            return std::make_unique<TcpStream>(fd);
        }
        if (errno != EINTR) {
            return err(system_error_text(errno));
        }
    }
}

void TcpListener::shut_down() {
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace kr::master
