/*
 * Wraps the platform's stream sockets so that failures come back as results with a reason.
 * TcpListener::listen_at prepares a listening socket, accept hands out each new connection as a
 * TcpStream of its own, and shut_down ends the waiting from another thread. Calls that were
 * interrupted are repeated in accept and receive.
 */
#include "master/tcp_socket.h"

#include <algorithm>
#include <string>

#include "net/transport.h"
#include "platform/stream_socket.h"

namespace kr::master {

namespace {

constexpr int kBacklog = 64;

// Negative waits are raised to one millisecond as well.
std::chrono::microseconds at_least_a_millisecond(std::chrono::milliseconds wait) {
    // Zero would mean no limit at all.
    return std::max(wait, std::chrono::milliseconds(1));
}

}  // namespace

Status TcpStream::set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) {
    KR_CHECK(platform::with_reason(
        platform::set_receive_timeout(socket_, at_least_a_millisecond(read))));
    return platform::with_reason(
        platform::set_send_timeout(socket_, at_least_a_millisecond(write)));
}

Result<std::size_t> TcpStream::receive(std::span<std::uint8_t> buffer) {
    while (true) {
        auto got = platform::receive_bytes(socket_, buffer);
        // An interruption ends the call before data arrived, so the same buffer is used again; a
        // time-out goes back to the caller.
        if (got || got.error().kind != platform::SocketFailure::Interrupted) {
            return platform::with_reason(std::move(got));
        }
    }
}

Status TcpStream::write_all(std::span<const std::uint8_t> bytes) {
    return platform::with_reason(platform::send_all(socket_, bytes));
}

Result<std::unique_ptr<TcpListener>> TcpListener::listen_at(const net::SocketAddress& address) {
    const platform::SocketEndpoint at = net::endpoint_of(address);
    KR_TRY(socket, platform::with_reason(
                       platform::open_socket(family_of(at), platform::SocketKind::Stream)));
    // These options act on bind, so they must be set before it.
    KR_CHECK(platform::with_reason(platform::set_quick_rebind(*socket)));
    if (address.is_v6()) {
        KR_CHECK(platform::with_reason(platform::set_v6_only(*socket, true)));
    }
    KR_CHECK(platform::with_reason(platform::bind_socket(*socket, at)));
    KR_CHECK(platform::with_reason(platform::listen_socket(*socket, kBacklog)));
    // Asked after bind, when a requested port 0 has been replaced by the real one.
    KR_TRY(local, platform::with_reason(platform::local_endpoint(*socket)));
    return std::unique_ptr<TcpListener>(
        new TcpListener(std::move(socket).value(), net::address_of(*local)));
}

Result<std::unique_ptr<TcpStream>> TcpListener::accept() {
    while (true) {
        auto accepted = platform::accept_socket(socket_);
        if (accepted) {
            return std::make_unique<TcpStream>(std::move(accepted).value());
        }
        if (accepted.error().kind != platform::SocketFailure::Interrupted) {
            return err(std::move(accepted.error().text));
        }
    }
}

// A thread in accept may still be using socket_ when this returns, so the listener must outlive
// that call.
void TcpListener::shut_down() {
    platform::shut_down_socket(socket_);
}

}  // namespace kr::master
