/*
 * Limits requests per source by reducing the address to a key and spending from that key's token
 * bucket, created on first use. Since take refuses new keys while the table is full, forget_full
 * is what makes room again.
 */
#include "net/connect_budget.h"

#include <algorithm>

namespace kr::net {

namespace {

constexpr std::ptrdiff_t kIpv6PrefixBytes = 8;  // /64

}  // namespace

SocketAddress connect_budget_key(const SocketAddress& source) {
    if (source.is_v4_mapped()) {
        return connect_budget_key(source.unmapped());
    }
    SocketAddress key;
    key.family = source.family;
    if (source.is_v4()) {
        std::copy_n(source.ip.begin(), 4, key.ip.begin());
    } else {
        std::copy_n(source.ip.begin(), kIpv6PrefixBytes, key.ip.begin());
    }
    return key;
}

bool ConnectBudgets::take(const SocketAddress& source, NetTime now) {
    const SocketAddress key = connect_budget_key(source);
    auto budget = budgets_.find(key);
    if (budget == budgets_.end()) {
        if (budgets_.size() >= max_addresses_) {
            return false;
        }
        budget = budgets_.emplace(key, TokenBucket{rate_, now}).first;
    }
    return budget->second.take(rate_, now);
}

void ConnectBudgets::forget_full(NetTime now) {
    std::erase_if(budgets_, [&](const auto& entry) {
        const TokenBucket& budget = entry.second;
        const double elapsed = now > budget.refill ? to_seconds(now - budget.refill) : 0.0;
        // Works out the refill without storing it; rate_ is both tokens per second and the full
        // level. At rate 5, a budget with 2 tokens is forgotten after 0.6 s.
        return budget.tokens + rate_ * elapsed >= rate_;
    });
}

}  // namespace kr::net
