#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "net/address.h"
#include "net/net_time.h"
#include "platform/result.h"
#include "platform/socket.h"

namespace kr::net {

// One datagram taken from a transport: its length in the caller's buffer,
// where it came from, and how long it had waited for the reader since it
// arrived (zero where the transport cannot tell), so that a round trip ends
// when the answer came, not when a frame got round to reading it.
struct Received {
    std::size_t size = 0;
    SocketAddress source;
    NetDuration waited{};
};

// Where every datagram of the system leaves and enters. The endpoints own one
// each and never touch a socket themselves, so a test can hand them an
// in-memory network and the host a simulated link.
struct Transport {
    virtual ~Transport() = default;

    // Sends one datagram; an error is the system's text.
    virtual Result<void> send_to(std::span<const std::uint8_t> bytes,
                                 const SocketAddress& destination) = 0;
    // The next waiting datagram, or nothing when none waits. Never blocks
    // and reports no errors. A datagram longer than the buffer is cut to it.
    virtual std::optional<Received> recv_from(std::span<std::uint8_t> buffer) = 0;
    virtual SocketAddress local_address() const = 0;

    // Between the two, a transport may hold its sends and let them leave
    // together, in the order given, at the end; outside every batch a send
    // leaves at once. A send the transport can refuse at once (no socket for
    // the family) still fails at once; the end answers the first failure of
    // the held sends in the system's words, and a failed one does not keep
    // the rest from leaving. Batches nest: the outermost end sends.
    virtual void begin_send_batch() {}
    virtual Status end_send_batch() { return {}; }
};

// A send batch for the length of a scope: what is sent through the
// transport inside it leaves when the scope ends, or at end().
class SendBatch {
public:
    explicit SendBatch(Transport& transport) : transport_(transport) {
        transport_.begin_send_batch();
    }
    ~SendBatch() {
        if (!ended_) {
            (void)transport_.end_send_batch();
        }
    }
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

    // Sends what was held now; the first failure of the held sends.
    Status end() {
        ended_ = true;
        return transport_.end_send_batch();
    }

private:
    Transport& transport_;
    bool ended_ = false;
};

// A pair of non-blocking UDP sockets on one port, IPv4 and IPv6, so that one
// port serves peers of both families. At least one of the two is open.
// Where the IPv6 socket also carries IPv4 traffic (the usual case on Linux),
// the pair may hold the IPv6 socket alone and reach IPv4 peers through it.
//
// Where the system can, a socket is read a batch of datagrams at a time and
// they are handed out one by one, in order; a batch that came back short of
// the ring said the queue was empty, so the next receive from that socket
// answers nothing without asking again (a datagram that came in since is
// read by the receive after it). A send batch leaves with as few calls as
// the system allows.
class UdpSocketPair final : public Transport {
public:
    // Either socket may be absent (not open).
    UdpSocketPair(platform::Socket v4_socket, platform::Socket v6_socket,
                  const SocketAddress& local);
    // Takes ownership of the system's handles (platform::kNoSocket for an
    // absent socket).
    UdpSocketPair(platform::NativeSocket v4_socket, platform::NativeSocket v6_socket,
                  const SocketAddress& local)
        : UdpSocketPair(platform::Socket(v4_socket), platform::Socket(v6_socket), local) {}
    ~UdpSocketPair() override;
    UdpSocketPair(const UdpSocketPair&) = delete;
    UdpSocketPair& operator=(const UdpSocketPair&) = delete;

    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const SocketAddress& destination) override;
    std::optional<Received> recv_from(std::span<std::uint8_t> buffer) override;
    SocketAddress local_address() const override { return local_; }
    void begin_send_batch() override;
    Status end_send_batch() override;

    bool has_v4() const { return v4_.is_open(); }
    bool has_v6() const { return v6_.is_open(); }
    // The system's handles (platform::kNoSocket when absent), for a look at
    // the sockets from outside.
    platform::NativeSocket v4_socket() const { return v4_.native(); }
    platform::NativeSocket v6_socket() const { return v6_.native(); }
    // Turns on broadcast sending on the IPv4 socket.
    platform::SocketStatus allow_broadcast() const { return platform::set_broadcast(v4_); }
    // Has each received datagram tell how long it waited (Received::waited),
    // where the system stamps arrivals.
    platform::SocketStatus stamp_arrivals();

    // What one socket has read ahead, and the sends a batch holds.
    struct ReceiveRing;
    struct HeldSends;

private:
    std::optional<Received> receive_from(const platform::Socket& socket,
                                         std::unique_ptr<ReceiveRing>& ring,
                                         std::span<std::uint8_t> buffer);

    platform::Socket v4_;
    platform::Socket v6_;
    SocketAddress local_;
    // Made at the first read of each socket: most pairs never read a batch.
    std::unique_ptr<ReceiveRing> v4_ring_;
    std::unique_ptr<ReceiveRing> v6_ring_;
    std::unique_ptr<HeldSends> held_;
    int batch_depth_ = 0;
    bool stamped_ = false;
};

// Which addresses of the machine a socket pair listens on: all of them for a
// server others reach, or only the loopback addresses (127.0.0.1 and ::1),
// which nothing off this machine can reach.
enum class BindScope : std::uint8_t { AllInterfaces, Loopback };

// How often port 0 asks for a free port before a pair of sockets that needs
// both families settles for its IPv6 socket alone: the port the system gives
// the IPv6 socket may be held for IPv4 by another socket.
inline constexpr int kFreePortAttempts = 64;

// Both families on one port; port 0 asks the system for a free one.
Result<std::unique_ptr<UdpSocketPair>> bind_udp_sockets(std::uint16_t port,
                                                        BindScope scope = BindScope::AllInterfaces);
// One socket of the address's family, bound to it.
Result<std::unique_ptr<UdpSocketPair>> bind_udp_socket_at(
    const std::optional<SocketAddress>& address);
// An IPv4 socket on a free port of all addresses (or of `at`) with broadcast
// sending turned on.
Result<std::unique_ptr<UdpSocketPair>> bind_broadcast_transport(
    const SocketAddress& at = SocketAddress::v4(0, 0, 0, 0, 0));
// The local /24 network's broadcast address, when there is a network. The
// port is 0: the caller sends to its own choice of port.
std::optional<SocketAddress> guess_lan_broadcast();
// The rule behind guess_lan_broadcast: a.b.c.255 for a routable local IPv4
// address a.b.c.d, nothing for IPv6, 0.0.0.0 and 127.x.
std::optional<SocketAddress> lan_broadcast_for(const SocketAddress& local);

// An address as the platform's sockets name it, and back. Flow information
// and scope id are carried as they are.
platform::SocketEndpoint endpoint_of(const SocketAddress& address);
SocketAddress address_of(const platform::SocketEndpoint& endpoint);

// Conversions to and from the system's address records, for code that looks
// at sockets of its own (through platform's one conversion). to_sockaddr
// fills `out` and returns the length to pass with it; from_sockaddr gives
// nothing for a family other than IPv4 and IPv6.
std::uint32_t to_sockaddr(const SocketAddress& address, sockaddr_storage& out);
std::optional<SocketAddress> from_sockaddr(const sockaddr_storage& in);

}  // namespace kr::net
