#include "net/transport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/panic.h"

namespace kr::net {
namespace {

constexpr const char* kNoSocketForFamily = "no socket for this address family";
// Bounds the retries on a socket that keeps failing, so that one bad socket
// cannot keep the other family's datagrams from being read.
constexpr int kReceiveAttempts = 64;
// Datagrams one read of a socket takes: a step's worth from a full server's
// players, so that most steps read each socket once.
constexpr std::size_t kRingDatagrams = 32;
// A slot holds any UDP datagram whole, so that a datagram read ahead is cut
// to the buffer of the receive that hands it out, as a direct read would
// cut it. The system writes only what arrives: the slots' untouched pages
// cost nothing.
constexpr std::size_t kRingSlotBytes = 65536;
// Sends a batch holds before letting them leave early: a step's datagrams for
// a full server, without letting the held bytes grow without bound.
constexpr std::size_t kHeldSendsMax = 64;

std::string system_error_text(int error) {
    return std::error_code(error, std::system_category()).message();
}

std::string last_error_text() {
    return system_error_text(errno);
}

void close_socket(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

Result<SocketAddress> local_address_of(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return err(last_error_text());
    }
    auto address = from_sockaddr(storage);
    if (!address) {
        return err(system_error_text(EAFNOSUPPORT));
    }
    return *address;
}

Status make_non_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return err(last_error_text());
    }
    return {};
}

// A UDP socket of the address's family bound to it, close-on-exec, left
// blocking: the callers make it non-blocking at the step the bind order
// gives.
Result<int> open_bound_socket(const SocketAddress& address) {
    const int domain = address.is_v4() ? AF_INET : AF_INET6;
    int fd = ::socket(domain, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return err(last_error_text());
    }
    sockaddr_storage storage{};
    const socklen_t length = to_sockaddr(address, storage);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        std::string error = last_error_text();
        close_socket(fd);
        return err(std::move(error));
    }
    return fd;
}

// Whether an IPv6 socket bound to [::] also takes IPv4 traffic.
bool carries_ipv4(int fd) {
    int only = 1;
    socklen_t length = sizeof only;
    return ::getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, &length) == 0 && only == 0;
}

Status send_on(int fd, std::span<const std::uint8_t> bytes, const sockaddr_storage& storage,
               socklen_t length) {
    const ssize_t sent = ::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&storage), length);
    if (sent < 0) {
        return err(last_error_text());
    }
    return {};
}

// The name a received datagram's source is answered at, or nothing for one
// that cannot be named (and so cannot be answered).
std::optional<SocketAddress> source_of(const sockaddr_storage& storage) {
    auto source = from_sockaddr(storage);
    if (source && source->is_v4_mapped()) {
        // An IPv4 peer seen through the dual-stack socket is the same peer
        // as one seen through the IPv4 socket, so it must have one address.
        source = source->unmapped();
    }
    return source;
}

enum class ReceiveOutcome { Datagram, WouldBlock, Failed };

ReceiveOutcome failed_receive() {
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? ReceiveOutcome::WouldBlock
                                                     : ReceiveOutcome::Failed;
}

}  // namespace

// The datagrams one read of a socket took, handed out from `next`.
struct UdpSocketPair::ReceiveRing {
    std::unique_ptr<std::uint8_t[]> bytes;  // kRingDatagrams slots of kRingSlotBytes
    std::array<sockaddr_storage, kRingDatagrams> sources;
    std::array<std::size_t, kRingDatagrams> sizes{};
    std::size_t next = 0;
    std::size_t count = 0;
    // The last read came back short: the queue was empty then.
    bool drained = false;
#if defined(__linux__)
    std::array<iovec, kRingDatagrams> vectors;
    std::array<mmsghdr, kRingDatagrams> headers;
#endif

    ReceiveRing()
        : bytes(std::make_unique_for_overwrite<std::uint8_t[]>(kRingDatagrams * kRingSlotBytes)) {
#if defined(__linux__)
        for (std::size_t i = 0; i < kRingDatagrams; ++i) {
            vectors[i] = iovec{bytes.get() + i * kRingSlotBytes, kRingSlotBytes};
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &sources[i];
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
#endif
    }

    // Reads what waits into the ring, which is empty.
    ReceiveOutcome fill(int fd) {
        next = 0;
        count = 0;
#if defined(__linux__)
        for (mmsghdr& header : headers) {
            header.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        }
        const int n = ::recvmmsg(fd, headers.data(), kRingDatagrams, 0, nullptr);
        if (n <= 0) {
            return n == 0 ? ReceiveOutcome::WouldBlock : failed_receive();
        }
        count = static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < count; ++i) {
            sizes[i] = headers[i].msg_len;
        }
        drained = count < kRingDatagrams;
#else
        socklen_t length = sizeof(sockaddr_storage);
        const ssize_t n = ::recvfrom(fd, bytes.get(), kRingSlotBytes, 0,
                                     reinterpret_cast<sockaddr*>(&sources[0]), &length);
        if (n < 0) {
            return failed_receive();
        }
        count = 1;
        sizes[0] = static_cast<std::size_t>(n);
        // One datagram a read says nothing of what else waits: the next
        // receive reads again, until the system says the queue is empty.
        drained = false;
#endif
        return ReceiveOutcome::Datagram;
    }
};

// The datagrams a send batch holds, in the order sent, and the first failure
// of those that have left.
struct UdpSocketPair::HeldSends {
    struct Send {
        int fd = -1;
        socklen_t length = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
        sockaddr_storage destination;
    };
    std::vector<Send> sends;
    std::vector<std::uint8_t> bytes;
#if defined(__linux__)
    std::vector<iovec> vectors;
    std::vector<mmsghdr> headers;
#endif
    Status failure;

    void note(Status sent) {
        if (!sent && failure) {
            failure = std::move(sent);
        }
    }

    void hold(int fd, std::span<const std::uint8_t> datagram, const SocketAddress& destination) {
        Send& send = sends.emplace_back();
        send.fd = fd;
        send.length = to_sockaddr(destination, send.destination);
        send.offset = bytes.size();
        send.size = datagram.size();
        bytes.insert(bytes.end(), datagram.begin(), datagram.end());
    }

    // Lets every held datagram leave, in order; one that fails is passed
    // over and noted, as a send of its own would fail alone.
    void release() {
#if defined(__linux__)
        vectors.resize(sends.size());
        headers.resize(sends.size());
        for (std::size_t i = 0; i < sends.size(); ++i) {
            Send& send = sends[i];
            vectors[i] = iovec{bytes.data() + send.offset, send.size};
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &send.destination;
            headers[i].msg_hdr.msg_namelen = send.length;
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        std::size_t i = 0;
        while (i < sends.size()) {
            // One call takes a run of datagrams that leave by one socket.
            const int fd = sends[i].fd;
            std::size_t end = i + 1;
            while (end < sends.size() && sends[end].fd == fd) {
                ++end;
            }
            const int n =
                ::sendmmsg(fd, headers.data() + i, static_cast<unsigned>(end - i), MSG_NOSIGNAL);
            if (n > 0) {
                i += static_cast<std::size_t>(n);
            } else {
                // The system tells the failure of the first datagram of the
                // call; the ones after it go on with the next call.
                note(err(last_error_text()));
                ++i;
            }
        }
#else
        for (const Send& send : sends) {
            note(send_on(send.fd, {bytes.data() + send.offset, send.size}, send.destination,
                         send.length));
        }
#endif
        sends.clear();
        bytes.clear();
    }
};

std::uint32_t to_sockaddr(const SocketAddress& address, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (address.is_v4()) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(address.port);
        std::memcpy(&in->sin_addr, address.ip.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(address.port);
    in6->sin6_flowinfo = address.flow_info;
    std::memcpy(&in6->sin6_addr, address.ip.data(), 16);
    in6->sin6_scope_id = address.scope_id;
    return sizeof(sockaddr_in6);
}

std::optional<SocketAddress> from_sockaddr(const sockaddr_storage& in) {
    if (in.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&in);
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &v4->sin_addr, 4);
        return SocketAddress::v4(bytes, ntohs(v4->sin_port));
    }
    if (in.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&in);
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &v6->sin6_addr, 16);
        return SocketAddress::v6(bytes, ntohs(v6->sin6_port), v6->sin6_flowinfo, v6->sin6_scope_id);
    }
    return std::nullopt;
}

UdpSocketPair::UdpSocketPair(int v4_socket, int v6_socket, const SocketAddress& local)
    : v4_(v4_socket), v6_(v6_socket), local_(local) {}

UdpSocketPair::~UdpSocketPair() {
    close_socket(v4_);
    close_socket(v6_);
}

Result<void> UdpSocketPair::send_to(std::span<const std::uint8_t> bytes,
                                    const SocketAddress& destination) {
    int fd = -1;
    SocketAddress to = destination;
    if (destination.is_v4()) {
        if (has_v4()) {
            fd = v4_;
        } else if (has_v6()) {
            fd = v6_;
            to = SocketAddress::v6(destination.mapped_v6(), destination.port);
        }
    } else if (has_v6()) {
        fd = v6_;
    }
    if (fd < 0) {
        return err(kNoSocketForFamily);
    }
    if (batch_depth_ > 0) {
        held_->hold(fd, bytes, to);
        if (held_->sends.size() >= kHeldSendsMax) {
            held_->release();
        }
        return {};
    }
    sockaddr_storage storage{};
    const socklen_t length = to_sockaddr(to, storage);
    return send_on(fd, bytes, storage, length);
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
    return std::exchange(held_->failure, Status{});
}

std::optional<Received> UdpSocketPair::receive_from(int fd, std::unique_ptr<ReceiveRing>& ring,
                                                    std::span<std::uint8_t> buffer) {
    if (!ring) {
        ring = std::make_unique<ReceiveRing>();
    }
    for (int attempt = 0; attempt < kReceiveAttempts;) {
        while (ring->next < ring->count) {
            const std::size_t slot = ring->next++;
            const auto source = source_of(ring->sources[slot]);
            if (!source) {
                continue;  // the datagram is lost
            }
            const std::size_t size = std::min(ring->sizes[slot], buffer.size());
            std::memcpy(buffer.data(), ring->bytes.get() + slot * kRingSlotBytes, size);
            return Received{size, *source};
        }
        if (ring->drained) {
            ring->drained = false;
            return std::nullopt;
        }
        const ReceiveOutcome outcome = ring->fill(fd);
        if (outcome == ReceiveOutcome::WouldBlock) {
            return std::nullopt;
        }
        if (outcome == ReceiveOutcome::Failed) {
            ++attempt;
        }
    }
    return std::nullopt;
}

std::optional<Received> UdpSocketPair::recv_from(std::span<std::uint8_t> buffer) {
    if (v4_ >= 0) {
        if (auto received = receive_from(v4_, v4_ring_, buffer)) {
            return received;
        }
    }
    if (v6_ >= 0) {
        return receive_from(v6_, v6_ring_, buffer);
    }
    return std::nullopt;
}

Result<std::unique_ptr<UdpSocketPair>> bind_udp_sockets(std::uint16_t port, BindScope scope) {
    const bool loopback = scope == BindScope::Loopback;
    int v6 = -1;
    int v4 = -1;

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
            v6 = *bound_v6;
            auto local = local_address_of(v6);
            if (!local) {
                close_socket(v6);
                return err(std::move(local.error()));
            }
            shared_port = local->port;
        }

        auto bound_v4 = open_bound_socket(loopback ? SocketAddress::loopback_v4(shared_port)
                                                   : SocketAddress::v4(0, 0, 0, 0, shared_port));
        if (bound_v4) {
            v4 = *bound_v4;
            break;
        }
        if (v6 < 0) {
            return err(std::move(bound_v4.error()));
        }
        const bool ask_again = attempt + 1 < attempts && (loopback || !carries_ipv4(v6));
        if (!ask_again) {
            break;
        }
        close_socket(v6);
        v6 = -1;  // a failed IPv6 bind on the next attempt must not find it
    }

    for (int fd : {v4, v6}) {
        if (fd < 0) {
            continue;
        }
        if (auto made = make_non_blocking(fd); !made) {
            close_socket(v4);
            close_socket(v6);
            return err(std::move(made.error()));
        }
    }

    if (v4 < 0 && v6 < 0) {
        platform::panic("bind_udp_sockets: neither socket bound");
    }
    auto local = local_address_of(v4 >= 0 ? v4 : v6);
    if (!local) {
        close_socket(v4);
        close_socket(v6);
        return err(std::move(local.error()));
    }
    return std::make_unique<UdpSocketPair>(v4, v6, *local);
}

Result<std::unique_ptr<UdpSocketPair>> bind_udp_socket_at(
    const std::optional<SocketAddress>& address) {
    if (!address) {
        return err("could not resolve to any addresses");
    }
    KR_TRY(bound, open_bound_socket(*address));
    int fd = *bound;
    if (auto made = make_non_blocking(fd); !made) {
        close_socket(fd);
        return err(std::move(made.error()));
    }
    auto local = local_address_of(fd);
    if (!local) {
        close_socket(fd);
        return err(std::move(local.error()));
    }
    if (address->is_v4()) {
        return std::make_unique<UdpSocketPair>(fd, -1, *local);
    }
    return std::make_unique<UdpSocketPair>(-1, fd, *local);
}

Result<std::unique_ptr<UdpSocketPair>> bind_broadcast_transport(const SocketAddress& at) {
    auto pair = bind_udp_socket_at(at);
    if (!pair) {
        return pair;
    }
    // Without broadcast the browser still reaches the master and direct
    // addresses, so a refusal here is not worth failing over.
    const int on = 1;
    (void)::setsockopt((*pair)->v4_socket(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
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
    int fd = *bound;
    // Connecting a UDP socket sends nothing; it only makes the system pick
    // the route, and with it the local address, it would use for that
    // destination (a documentation address nobody owns).
    sockaddr_storage storage{};
    const socklen_t length = to_sockaddr(SocketAddress::v4(192, 0, 2, 1, 9), storage);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0;
    auto local = connected ? local_address_of(fd) : Result<SocketAddress>(err("not connected"));
    close_socket(fd);
    if (!local) {
        return std::nullopt;
    }
    return lan_broadcast_for(*local);
}

}  // namespace kr::net
