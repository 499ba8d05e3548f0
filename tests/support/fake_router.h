#pragma once

// A home router on loopback for the port-mapping tests: a NAT-PMP service on
// a UDP port and a UPnP gateway (an SSDP responder and a small HTTP server)
// on threads of the test. Each answers through a function the test gives and
// keeps what it was sent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/nat_pmp.h"

namespace kr::test {

inline int loopback_socket(int type, std::uint16_t& port) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    port = ntohs(at.sin_port);
    return fd;
}

// The requests a fake has seen, and a wait for the next one.
class RequestLog {
public:
    void add(std::string request) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            requests_.push_back(std::move(request));
        }
        cv_.notify_all();
    }
    // Waits (at most a few seconds, as a guard against a hang) until `count`
    // requests have come.
    bool wait_for(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10),
                            [&] { return requests_.size() >= count; });
    }
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> requests_;
};

// A UDP service answering each datagram with the datagrams `answer` gives.
class FakeUdpService {
public:
    using Answer = std::function<std::vector<std::string>(const std::string& request)>;

    explicit FakeUdpService(Answer answer) : answer_(std::move(answer)) {
        fd_ = loopback_socket(SOCK_DGRAM, port_);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeUdpService() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    RequestLog& log() { return log_; }

private:
    void run() {
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0) {
                continue;
            }
            char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(fd_, buffer, sizeof buffer, 0,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) {
                continue;
            }
            const std::string request(buffer, static_cast<std::size_t>(got));
            // Logged before the answer goes out: a caller that has its answer
            // then finds its request in the log.
            const std::vector<std::string> replies = answer_(request);
            log_.add(request);
            for (const auto& reply : replies) {
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         length);
            }
        }
    }

    Answer answer_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    RequestLog log_;
    std::thread thread_;
};

// An HTTP server answering each request (read up to its header end and
// Content-Length) with the raw bytes `answer` gives, then closing.
class FakeHttpServer {
public:
    using Answer = std::function<std::string(const std::string& request)>;

    explicit FakeHttpServer(Answer answer) : answer_(std::move(answer)) {
        fd_ = loopback_socket(SOCK_STREAM, port_);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    RequestLog& log() { return log_; }

private:
    static std::string read_request(int fd) {
        std::string data;
        for (int rounds = 0; rounds < 1000; ++rounds) {
            const auto head_end = data.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                std::size_t length = 0;
                const auto at = data.find("Content-Length: ");
                if (at != std::string::npos && at < head_end) {
                    length = std::stoul(data.substr(at + 16));
                }
                if (data.size() >= head_end + 4 + length) {
                    break;
                }
            }
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 2000) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
        return data;
    }
    void run() {
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0) {
                continue;
            }
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            const std::string request = read_request(client);
            const std::string reply = answer_(request);
            log_.add(request);
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    Answer answer_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    RequestLog log_;
    std::thread thread_;
};

inline std::string http_ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Big-endian fields of the routers' datagrams, written and read.
inline std::string be16(std::uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
inline std::string be32(std::uint32_t v) {
    return be16(static_cast<std::uint16_t>(v >> 16)) + be16(static_cast<std::uint16_t>(v));
}
inline std::uint16_t read16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(s[at]) << 8) |
                                      static_cast<std::uint8_t>(s[at + 1]));
}
inline std::uint32_t read32(const std::string& s, std::size_t at) {
    return (std::uint32_t{read16(s, at)} << 16) | read16(s, at + 2);
}

// A NAT-PMP router with public address 203.0.113.7 that maps every internal
// port to itself plus 1000 for the lifetime asked, or for `granted` when set.
struct NatPmpRouterFake {
    std::optional<std::uint32_t> granted;
    std::uint16_t result_code = 0;
    FakeUdpService service{[this](const std::string& request) {
        if (request.size() == 2 && request[1] == 0) {
            return std::vector<std::string>{std::string("\0\x80", 2) + be16(result_code) + be32(1) +
                                            std::string("\xCB\x00\x71\x07", 4)};
        }
        const std::uint16_t internal = read16(request, 4);
        const std::uint32_t lifetime = granted.value_or(read32(request, 8));
        const std::uint16_t external =
            lifetime == 0 ? 0 : static_cast<std::uint16_t>(internal + 1000);
        return std::vector<std::string>{std::string("\0\x81", 2) + be16(result_code) + be32(1) +
                                        be16(internal) + be16(external) + be32(lifetime)};
    }};
    net::NatPmpRouter router() { return {net::Ipv4{127, 0, 0, 1}, service.port()}; }
};

}  // namespace kr::test
