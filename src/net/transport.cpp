#include "net/transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/datagram_socket.h"
#include "platform/panic.h"

namespace kr::net {
namespace {

constexpr const char* kNoSocketForFamily = "no socket for this address family";
// Bounds the retries on a socket that keeps failing, so that one bad socket
// cannot keep the other family's datagrams from being read.
constexpr int kReceiveAttempts = 64;
// Sends a batch holds before letting them leave early: a step's datagrams for
// a full server, without letting the held bytes grow without bound.
constexpr std::size_t kHeldSendsMax = 64;

Result<SocketAddress> local_address_of(const platform::Socket& socket) {
    KR_TRY(local, platform::with_reason(platform::local_endpoint(socket)));
    return address_of(*local);
}

// A UDP socket of the address's family bound to it, close-on-exec, left
// blocking: the callers make it non-blocking at the step the bind order
// gives.
Result<platform::Socket> open_bound_socket(const SocketAddress& address) {
    const platform::SocketEndpoint at = endpoint_of(address);
    KR_TRY(socket, platform::with_reason(
                       platform::open_socket(family_of(at), platform::SocketKind::Datagram)));
    KR_CHECK(platform::with_reason(platform::bind_socket(*socket, at)));
    return std::move(socket).value();
}

Status make_non_blocking(const platform::Socket& socket) {
    return platform::with_reason(platform::set_non_blocking(socket, true));
}

// The name a received datagram's source is answered at, or nothing for one
// that cannot be named (and so cannot be answered).
std::optional<SocketAddress> source_of(const std::optional<platform::SocketEndpoint>& endpoint) {
    if (!endpoint) {
        return std::nullopt;
    }
    SocketAddress source = address_of(*endpoint);
    if (source.is_v4_mapped()) {
        // An IPv4 peer seen through the dual-stack socket is the same peer
        // as one seen through the IPv4 socket, so it must have one address.
        source = source.unmapped();
    }
    return source;
}

}  // namespace

// The datagrams one read of a socket took, handed out from `next`.
struct UdpSocketPair::ReceiveRing {
    platform::DatagramRing ring;
    std::size_t next = 0;
    // The last read came back short: the queue was empty then.
    bool drained = false;
};

// The datagrams a send batch holds, in the order sent, and the first failure
// of those that have left.
struct UdpSocketPair::HeldSends {
    platform::DatagramBatch batch;
    std::optional<std::string> failure;

    void release() {
        if (auto sent = batch.release(); !sent && !failure) {
            failure = std::move(sent.error().text);
        }
    }
};

platform::SocketEndpoint endpoint_of(const SocketAddress& address) {
    platform::SocketEndpoint endpoint;
    endpoint.ip.v6 = address.is_v6();
    endpoint.ip.bytes = address.ip;
    endpoint.port = address.port;
    endpoint.flow_info = address.flow_info;
    endpoint.scope_id = address.scope_id;
    return endpoint;
}

SocketAddress address_of(const platform::SocketEndpoint& endpoint) {
    if (!endpoint.ip.v6) {
        return SocketAddress::v4({endpoint.ip.bytes[0], endpoint.ip.bytes[1], endpoint.ip.bytes[2],
                                  endpoint.ip.bytes[3]},
                                 endpoint.port);
    }
    return SocketAddress::v6(endpoint.ip.bytes, endpoint.port, endpoint.flow_info,
                             endpoint.scope_id);
}

std::uint32_t to_sockaddr(const SocketAddress& address, sockaddr_storage& out) {
    return platform::to_sockaddr(endpoint_of(address), out);
}

std::optional<SocketAddress> from_sockaddr(const sockaddr_storage& in) {
    const auto endpoint = platform::from_sockaddr(in);
    if (!endpoint) {
        return std::nullopt;
    }
    return address_of(*endpoint);
}

UdpSocketPair::UdpSocketPair(platform::Socket v4_socket, platform::Socket v6_socket,
                             const SocketAddress& local)
    : v4_(std::move(v4_socket)), v6_(std::move(v6_socket)), local_(local) {}

UdpSocketPair::~UdpSocketPair() = default;

Result<void> UdpSocketPair::send_to(std::span<const std::uint8_t> bytes,
                                    const SocketAddress& destination) {
    const platform::Socket* socket = nullptr;
    SocketAddress to = destination;
    if (destination.is_v4()) {
        if (has_v4()) {
            socket = &v4_;
        } else if (has_v6()) {
            socket = &v6_;
            to = SocketAddress::v6(destination.mapped_v6(), destination.port);
        }
    } else if (has_v6()) {
        socket = &v6_;
    }
    if (socket == nullptr) {
        return err(kNoSocketForFamily);
    }
    if (batch_depth_ > 0) {
        held_->batch.hold(*socket, bytes, endpoint_of(to));
        if (held_->batch.size() >= kHeldSendsMax) {
            held_->release();
        }
        return {};
    }
    return platform::with_reason(platform::send_datagram(*socket, bytes, endpoint_of(to)));
}

void UdpSocketPair::begin_send_batch() {
    if (!held_) {
        held_ = std::make_unique<HeldSends>();
    }
    ++batch_depth_;
}

Status UdpSocketPair::end_send_batch() {
    if (batch_depth_ == 0 || --batch_depth_ > 0) {
        return {};
    }
    held_->release();
    if (!held_->failure) {
        return {};
    }
    std::string failure = std::move(*held_->failure);
    held_->failure.reset();
    return err(std::move(failure));
}

std::optional<Received> UdpSocketPair::receive_from(const platform::Socket& socket,
                                                    std::unique_ptr<ReceiveRing>& ring,
                                                    std::span<std::uint8_t> buffer) {
    if (!ring) {
        ring = std::make_unique<ReceiveRing>();
    }
    for (int attempt = 0; attempt < kReceiveAttempts;) {
        while (ring->next < ring->ring.count()) {
            const std::size_t slot = ring->next++;
            const auto source = source_of(ring->ring.source(slot));
            if (!source) {
                continue;  // the datagram is lost
            }
            const std::span<const std::uint8_t> datagram = ring->ring.datagram(slot);
            const std::size_t size = std::min(datagram.size(), buffer.size());
            std::memcpy(buffer.data(), datagram.data(), size);
            NetDuration waited{};
            if (const auto arrival = ring->ring.arrival(slot)) {
                waited =
                    std::max(NetDuration::zero(), std::chrono::duration_cast<NetDuration>(
                                                      std::chrono::system_clock::now() - *arrival));
            }
            return Received{size, *source, waited};
        }
        if (ring->drained) {
            ring->drained = false;
            return std::nullopt;
        }
        ring->next = 0;
        const platform::DatagramRing::Fill outcome = ring->ring.fill(socket, stamped_);
        if (outcome == platform::DatagramRing::Fill::WouldBlock) {
            return std::nullopt;
        }
        if (outcome == platform::DatagramRing::Fill::Failed) {
            ++attempt;
        } else {
            ring->drained = ring->ring.drained();
        }
    }
    return std::nullopt;
}

platform::SocketStatus UdpSocketPair::stamp_arrivals() {
    for (const platform::Socket* socket : {&v4_, &v6_}) {
        if (socket->is_open()) {
            KR_CHECK(platform::stamp_arrivals(*socket));
        }
    }
    stamped_ = true;
    return {};
}

std::optional<Received> UdpSocketPair::recv_from(std::span<std::uint8_t> buffer) {
    if (has_v4()) {
        if (auto received = receive_from(v4_, v4_ring_, buffer)) {
            return received;
        }
    }
    if (has_v6()) {
        return receive_from(v6_, v6_ring_, buffer);
    }
    return std::nullopt;
}

Result<std::unique_ptr<UdpSocketPair>> bind_udp_sockets(std::uint16_t port, BindScope scope) {
    const bool loopback = scope == BindScope::Loopback;
    platform::Socket v6;
    platform::Socket v4;

    // A free port the system gives the IPv6 socket is free for IPv6 only: an
    // IPv4 socket elsewhere may hold it. Where the IPv6 socket cannot carry
    // IPv4 peers (on ::1, or IPv6-only by the system's setting), a pair
    // without its IPv4 socket could never reach them, so port 0 asks again.
    const int attempts = port == 0 ? kFreePortAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::uint16_t shared_port = port;
        auto bound_v6 = open_bound_socket(loopback ? SocketAddress::loopback_v6(port)
                                                   : SocketAddress::v6({}, port));
        if (bound_v6) {
            v6 = std::move(*bound_v6);
            KR_TRY(local, local_address_of(v6));
            shared_port = local->port;
        }

        auto bound_v4 = open_bound_socket(loopback ? SocketAddress::loopback_v4(shared_port)
                                                   : SocketAddress::v4(0, 0, 0, 0, shared_port));
        if (bound_v4) {
            v4 = std::move(*bound_v4);
            break;
        }
        if (!v6.is_open()) {
            return err(std::move(bound_v4.error()));
        }
        const bool ask_again = attempt + 1 < attempts && (loopback || !platform::carries_ipv4(v6));
        if (!ask_again) {
            break;
        }
        v6.close();  // a failed IPv6 bind on the next attempt must not find it
    }

    for (const platform::Socket* socket : {&v4, &v6}) {
        if (socket->is_open()) {
            KR_CHECK(make_non_blocking(*socket));
        }
    }

    if (!v4.is_open() && !v6.is_open()) {
        platform::panic("bind_udp_sockets: neither socket bound");
    }
    KR_TRY(local, local_address_of(v4.is_open() ? v4 : v6));
    return std::make_unique<UdpSocketPair>(std::move(v4), std::move(v6), *local);
}

Result<std::unique_ptr<UdpSocketPair>> bind_udp_socket_at(
    const std::optional<SocketAddress>& address) {
    if (!address) {
        return err("could not resolve to any addresses");
    }
    KR_TRY(bound, open_bound_socket(*address));
    platform::Socket socket = std::move(*bound);
    KR_CHECK(make_non_blocking(socket));
    KR_TRY(local, local_address_of(socket));
    if (address->is_v4()) {
        return std::make_unique<UdpSocketPair>(std::move(socket), platform::Socket(), *local);
    }
    return std::make_unique<UdpSocketPair>(platform::Socket(), std::move(socket), *local);
}

Result<std::unique_ptr<UdpSocketPair>> bind_broadcast_transport(const SocketAddress& at) {
    KR_TRY(pair, bind_udp_socket_at(at));
    // Without broadcast the browser still reaches the master and direct
    // addresses, so a refusal here is not worth failing over.
    (void)(*pair)->allow_broadcast();
    return pair;
}

std::optional<SocketAddress> lan_broadcast_for(const SocketAddress& local) {
    if (!local.is_v4()) {
        return std::nullopt;
    }
    const bool unspecified =
        local.ip[0] == 0 && local.ip[1] == 0 && local.ip[2] == 0 && local.ip[3] == 0;
    if (unspecified || local.ip[0] == 127) {
        return std::nullopt;
    }
    return SocketAddress::v4(local.ip[0], local.ip[1], local.ip[2], 255, 0);
}

std::optional<SocketAddress> guess_lan_broadcast() {
    auto bound = open_bound_socket(SocketAddress::v4(0, 0, 0, 0, 0));
    if (!bound) {
        return std::nullopt;
    }
    // Connecting a UDP socket sends nothing; it only makes the system pick
    // the route, and with it the local address, it would use for that
    // destination (a documentation address nobody owns).
    const bool connected =
        platform::connect_socket(*bound, endpoint_of(SocketAddress::v4(192, 0, 2, 1, 9))).ok();
    auto local = connected ? local_address_of(*bound) : Result<SocketAddress>(err("not connected"));
    if (!local) {
        return std::nullopt;
    }
    return lan_broadcast_for(*local);
}

}  // namespace kr::net
