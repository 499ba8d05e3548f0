#pragma once

// Two transports joined by a link that loses, delays and reorders datagrams.
// Every choice comes from one seeded generator and every time from the
// test's clock (set_now), so a run is the same each time.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "net/address.h"
#include "net/net_time.h"
#include "net/random.h"
#include "net/transport.h"

namespace kr::test {

struct LossyLinkConfig {
    double loss = 0.0;          // chance that a datagram vanishes
    net::NetDuration delay{};   // one-way delay
    net::NetDuration jitter{};  // each delay is delay ± up to this much
    std::uint64_t seed = 1;
};

class LossyPipe {
public:
    class End final : public net::Transport {
    public:
        Result<void> send_to(std::span<const std::uint8_t> bytes,
                             const net::SocketAddress& destination) override {
            if (destination != other().address_ ||
                pipe_->random_.next_unit() < pipe_->config_.loss) {
                return {};
            }
            net::NetDuration delay = pipe_->config_.delay;
            if (pipe_->config_.jitter.count() > 0) {
                const auto span = static_cast<std::uint64_t>(2 * pipe_->config_.jitter.count() + 1);
                delay += net::NetDuration(static_cast<std::int64_t>(pipe_->random_.next() % span)) -
                         pipe_->config_.jitter;
            }
            // The counter keeps datagrams that are due together in send order.
            other().inbox_.emplace(std::make_pair(pipe_->now_ + delay, pipe_->order_++),
                                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            return {};
        }

        std::optional<net::Received> recv_from(std::span<std::uint8_t> buffer) override {
            if (inbox_.empty() || inbox_.begin()->first.first > pipe_->now_) {
                return std::nullopt;
            }
            const std::vector<std::uint8_t> bytes = std::move(inbox_.begin()->second);
            inbox_.erase(inbox_.begin());
            const std::size_t n = std::min(buffer.size(), bytes.size());
            std::copy_n(bytes.begin(), n, buffer.begin());
            return net::Received{n, other().address_};
        }

        net::SocketAddress local_address() const override { return address_; }

    private:
        friend class LossyPipe;
        End& other() { return this == &pipe_->a_ ? pipe_->b_ : pipe_->a_; }

        LossyPipe* pipe_ = nullptr;
        net::SocketAddress address_;
        std::map<std::pair<net::NetTime, std::uint64_t>, std::vector<std::uint8_t>> inbox_;
    };

    LossyPipe(const LossyLinkConfig& config, const net::SocketAddress& a,
              const net::SocketAddress& b)
        : config_(config), random_{config.seed} {
        a_.pipe_ = this;
        a_.address_ = a;
        b_.pipe_ = this;
        b_.address_ = b;
    }
    LossyPipe(const LossyPipe&) = delete;
    LossyPipe& operator=(const LossyPipe&) = delete;

    End& a() { return a_; }
    End& b() { return b_; }
    void set_now(net::NetTime now) { now_ = now; }

private:
    LossyLinkConfig config_;
    net::SplitMix64 random_;
    net::NetTime now_{};
    std::uint64_t order_ = 0;
    End a_;
    End b_;
};

}  // namespace kr::test
