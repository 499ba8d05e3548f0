#pragma once

// A transport that loses, duplicates and reorders what it sends, in front of
// a real socket. Every choice comes from one seeded generator and a datagram
// is held back a whole number of steps, released when the test moves the
// link on (next_step), so a run is the same each time.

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

namespace kr::test {

struct FaultyLinkConfig {
    double loss = 0.0;       // chance that a datagram vanishes
    double duplicate = 0.0;  // chance that a sent datagram goes twice
    // Each copy is held back 0..max_hold steps, so later datagrams overtake.
    std::uint32_t max_hold = 0;
    std::uint64_t seed = 1;
};

struct FaultyLinkStats {
    std::uint64_t sent = 0;
    std::uint64_t lost = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t held = 0;
};

class FaultyLink final : public net::Transport {
public:
    FaultyLink(std::unique_ptr<net::Transport> inner, const FaultyLinkConfig& config)
        : inner_(std::move(inner)), config_(config), random_{config.seed} {}

    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const net::SocketAddress& destination) override {
        ++stats_.sent;
        if (random_.next_unit() < config_.loss) {
            ++stats_.lost;
            return {};
        }
        const int copies = random_.next_unit() < config_.duplicate ? 2 : 1;
        stats_.duplicated += copies - 1;
        for (int copy = 0; copy < copies; ++copy) {
            const std::uint32_t hold =
                config_.max_hold == 0
                    ? 0
                    : static_cast<std::uint32_t>(random_.next() % (config_.max_hold + 1));
            if (hold == 0) {
                (void)inner_->send_to(bytes, destination);
                continue;
            }
            ++stats_.held;
            held_.emplace(std::make_pair(step_ + hold, order_++),
                          Held{destination, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        }
        return {};
    }

    std::optional<net::Received> recv_from(std::span<std::uint8_t> buffer) override {
        return inner_->recv_from(buffer);
    }

    net::SocketAddress local_address() const override { return inner_->local_address(); }

    // One step later: what is due now leaves, in the order it was sent.
    void next_step() {
        ++step_;
        while (!held_.empty() && held_.begin()->first.first <= step_) {
            const Held held = std::move(held_.begin()->second);
            held_.erase(held_.begin());
            (void)inner_->send_to(held.bytes, held.destination);
        }
    }

    const FaultyLinkStats& stats() const { return stats_; }

private:
    struct Held {
        net::SocketAddress destination;
        std::vector<std::uint8_t> bytes;
    };
    std::unique_ptr<net::Transport> inner_;
    FaultyLinkConfig config_;
    net::SplitMix64 random_;
    FaultyLinkStats stats_;
    std::uint64_t step_ = 0;
    std::uint64_t order_ = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Held> held_;
};

}  // namespace kr::test
