#pragma once

// A home router on loopback for the port-mapping tests: a NAT-PMP service on
// a UDP port and a UPnP gateway (an SSDP responder and a small HTTP server)
// on threads of the test. Each answers through a function the test gives and
// keeps what it was sent.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/nat_pmp.h"
#include "net/transport.h"
#include "platform/datagram_socket.h"
#include "platform/stream_socket.h"

namespace kr::test {

inline std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A socket of `kind` bound to 127.0.0.1 on a free port, which `port` is set
// to; an unopened socket when the system refuses.
inline platform::Socket loopback_socket(platform::SocketKind kind, std::uint16_t& port) {
    auto socket = platform::open_socket(platform::SocketFamily::V4, kind);
    if (!socket ||
        !platform::bind_socket(*socket, net::endpoint_of(net::SocketAddress::loopback_v4(0)))) {
        return {};
    }
    const auto at = platform::local_endpoint(*socket);
    port = at ? at->port : 0;
    return std::move(socket).value();
}

// Where a fake listens, as its callers reach it.
inline platform::SocketEndpoint loopback_at(std::uint16_t port) {
    return net::endpoint_of(net::SocketAddress::loopback_v4(port));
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
// Its thread waits in a blocking receive, which the destructor ends with a
// datagram of its own.
class FakeUdpService {
public:
    using Answer = std::function<std::vector<std::string>(const std::string& request)>;

    explicit FakeUdpService(Answer answer) : answer_(std::move(answer)) {
        socket_ = loopback_socket(platform::SocketKind::Datagram, port_);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeUdpService() {
        stop_ = true;
        std::uint16_t unused = 0;
        const platform::Socket waker = loopback_socket(platform::SocketKind::Datagram, unused);
        (void)platform::send_datagram(waker, {}, loopback_at(port_));
        thread_.join();
    }
    std::uint16_t port() const { return port_; }
    RequestLog& log() { return log_; }

private:
    void run() {
        std::vector<std::uint8_t> buffer(2048);
        while (!stop_) {
            const auto got = platform::receive_datagram(socket_, buffer);
            if (stop_) {
                break;
            }
            if (!got || !got->source) {
                continue;
            }
            const std::string request(reinterpret_cast<const char*>(buffer.data()), got->size);
            // Logged before the answer goes out: a caller that has its answer
            // then finds its request in the log.
            const std::vector<std::string> replies = answer_(request);
            log_.add(request);
            for (const auto& reply : replies) {
                (void)platform::send_datagram(socket_, bytes_of(reply), *got->source);
            }
        }
    }

    Answer answer_;
    platform::Socket socket_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    RequestLog log_;
    std::thread thread_;
};

// An HTTP server answering each request (read up to its header end and
// Content-Length) with the raw bytes `answer` gives, then closing. Its
// thread waits in a blocking accept, which the destructor's shutdown ends.
class FakeHttpServer {
public:
    using Answer = std::function<std::string(const std::string& request)>;

    explicit FakeHttpServer(Answer answer) : answer_(std::move(answer)) {
        listener_ = loopback_socket(platform::SocketKind::Stream, port_);
        (void)platform::listen_socket(listener_, 8);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeHttpServer() {
        stop_ = true;
        platform::shut_down_socket(listener_);
        thread_.join();
    }
    std::uint16_t port() const { return port_; }
    RequestLog& log() { return log_; }

private:
    static std::string read_request(const platform::Socket& client) {
        (void)platform::set_receive_timeout(client, std::chrono::seconds(2));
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
            std::uint8_t buffer[4096];
            const auto got = platform::receive_bytes(client, buffer);
            if (!got || *got == 0) {
                break;
            }
            data.append(reinterpret_cast<const char*>(buffer), *got);
        }
        return data;
    }
    void run() {
        while (!stop_) {
            auto client = platform::accept_socket(listener_);
            if (stop_) {
                break;
            }
            if (!client) {
                continue;
            }
            const std::string request = read_request(*client);
            const std::string reply = answer_(request);
            log_.add(request);
            (void)platform::send_all(*client, bytes_of(reply));
            platform::shut_down_socket(*client);
        }
    }

    Answer answer_;
    platform::Socket listener_;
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
