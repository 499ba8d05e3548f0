#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "net/address.h"
#include "platform/result.h"
#include "platform/socket.h"

// The TCP side of the statistics endpoint: a listening socket and the
// connections it accepts. Blocking sockets with time-outs, one thread each.
namespace kr::master {

// One accepted connection as the request handler sees it; a test stands in
// for the socket with bytes of its own.
struct ByteStream {
    virtual ~ByteStream() = default;
    virtual Status set_timeouts(std::chrono::milliseconds read,
                                std::chrono::milliseconds write) = 0;
    // The bytes that arrived, at most the buffer's size; 0 at the end of the
    // stream. A time-out is an error.
    virtual Result<std::size_t> receive(std::span<std::uint8_t> buffer) = 0;
    virtual Status write_all(std::span<const std::uint8_t> bytes) = 0;
};

class TcpStream final : public ByteStream {
public:
    explicit TcpStream(platform::Socket socket) : socket_(std::move(socket)) {}
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    Status set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) override;
    Result<std::size_t> receive(std::span<std::uint8_t> buffer) override;
    Status write_all(std::span<const std::uint8_t> bytes) override;

private:
    platform::Socket socket_;
};

class TcpListener {
public:
    // Listens on `address` (port 0 for a free one), with the address reusable
    // at once after a restart. An IPv6 listener takes IPv6 peers only, so
    // that an IPv4 listener can share its port.
    static Result<std::unique_ptr<TcpListener>> listen_at(const net::SocketAddress& address);
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    const net::SocketAddress& local_address() const { return local_; }
    // Waits for the next connection; fails once shut_down was called.
    Result<std::unique_ptr<TcpStream>> accept();
    // Wakes a thread waiting in accept and makes every later accept fail.
    void shut_down();

private:
    TcpListener(platform::Socket socket, const net::SocketAddress& local)
        : socket_(std::move(socket)), local_(local) {}
    platform::Socket socket_;
    net::SocketAddress local_;
};

}  // namespace kr::master
