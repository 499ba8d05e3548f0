#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "net/address.h"
#include "net/net_time.h"
#include "net/random.h"
#include "net/transport.h"

namespace kr::net {

// The conditions imposed on one outgoing link.
struct LinkProfile {
    NetDuration delay{};  // one way
    NetDuration jitter{};
    double loss = 0.0;  // probability in 0..1
};

// A datagram held back until the link clock reaches its due time.
struct DelayedDatagram {
    NetTime due{};
    SocketAddress destination;
    std::uint64_t sequence = 0;
    std::vector<std::uint8_t> bytes;
};

// Shared by the socket and the host's control handle; one mutex guards all
// of it.
struct LinkSimState {
    std::mutex mutex;
    std::optional<LinkProfile> default_profile;
    std::map<SocketAddress, LinkProfile> profiles;
    // A binary min-heap by (due, sequence), kept with the std heap functions
    // so that a released datagram's bytes can be moved out.
    std::vector<DelayedDatagram> queue;
    NetTime clock{};
    std::map<SocketAddress, NetTime> last_due;
    SplitMix64 random;
    std::uint64_t sequence = 0;
    std::uint64_t dropped = 0;
    // Whether a profile applies anywhere or a datagram waits: while neither,
    // the socket passes everything through without taking the lock. Written
    // under the lock whenever either changes.
    std::atomic<bool> active{false};
};

using LinkHandle = std::shared_ptr<LinkSimState>;

// A Transport that imposes per-destination delay, jitter and loss on what it
// sends, and passes everything through untouched while no profile applies.
// Received datagrams are never held back: each endpoint simulates only its
// own sending side.
class SimulatedLinkSocket final : public Transport {
public:
    SimulatedLinkSocket(std::unique_ptr<Transport> inner, LinkHandle state);

    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const SocketAddress& destination) override;
    std::optional<Received> recv_from(std::span<std::uint8_t> buffer) override;
    SocketAddress local_address() const override { return inner_->local_address(); }
    void begin_send_batch() override { inner_->begin_send_batch(); }
    Status end_send_batch() override { return inner_->end_send_batch(); }

private:
    void release_due_datagrams();

    std::unique_ptr<Transport> inner_;
    LinkHandle state_;
};

struct SimulatedLink {
    std::unique_ptr<SimulatedLinkSocket> socket;
    LinkHandle handle;
};

// Wraps `inner`; the seed starts the loss and jitter draws.
SimulatedLink create_simulated_link(std::unique_ptr<Transport> inner,
                                    std::uint64_t seed = random_seed());

// Moves the link clock; datagrams that fall due leave at the socket's next
// send or receive.
void set_link_clock(const LinkHandle& handle, NetTime now);

// Profiles: nothing clears. A per-address profile wins over the default.
void set_default_link_profile(const LinkHandle& handle, std::optional<LinkProfile> profile);
void set_link_profile(const LinkHandle& handle, const SocketAddress& address,
                      std::optional<LinkProfile> profile);

}  // namespace kr::net
