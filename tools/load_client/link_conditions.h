#pragma once

// The bad link a load client plays over: loss, duplication, reordering, delay
// and jitter, each direction on its own, in front of the client's real UDP
// socket. Every draw comes from one seeded generator, so the same seed gives
// the same choices.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "net/address.h"
#include "net/random.h"
#include "net/transport.h"

namespace kr::load {

using Clock = std::chrono::steady_clock;

struct LinkConditions {
    double loss = 0.0;                    // chance that a datagram vanishes
    double duplicate = 0.0;               // chance that it arrives twice
    double reorder = 0.0;                 // chance that it is held back so later ones overtake it
    std::chrono::milliseconds delay{0};   // one way
    std::chrono::milliseconds jitter{0};  // up to this much either way
    bool any() const {
        return loss > 0.0 || duplicate > 0.0 || reorder > 0.0 || delay.count() > 0 ||
               jitter.count() > 0;
    }
};

struct LinkCounters {
    std::uint64_t lost = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t reordered = 0;
};

// `up` applies to what the client sends, `down` to what it receives; a
// received datagram is held until its time has come and then handed out.
class ConditionedSocket final : public net::Transport {
public:
    ConditionedSocket(std::unique_ptr<net::Transport> inner, const LinkConditions& up,
                      const LinkConditions& down, std::uint64_t seed);

    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const net::SocketAddress& destination) override;
    std::optional<net::Received> recv_from(std::span<std::uint8_t> buffer) override;
    net::SocketAddress local_address() const override { return inner_->local_address(); }

    const LinkCounters& up_counters() const { return up_counters_; }
    const LinkCounters& down_counters() const { return down_counters_; }

private:
    struct Held {
        net::SocketAddress peer;
        std::vector<std::uint8_t> bytes;
    };
    using Queue = std::multimap<Clock::time_point, Held>;

    // Where a datagram goes through `conditions`: nowhere, once or twice.
    void admit(Queue& queue, const LinkConditions& conditions, LinkCounters& counters,
               std::span<const std::uint8_t> bytes, const net::SocketAddress& peer,
               Clock::time_point now);
    void release_sends(Clock::time_point now);

    std::unique_ptr<net::Transport> inner_;
    LinkConditions up_;
    LinkConditions down_;
    net::SplitMix64 random_;
    Queue outgoing_;
    Queue incoming_;
    LinkCounters up_counters_;
    LinkCounters down_counters_;
    std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(65536);
};

}  // namespace kr::load
