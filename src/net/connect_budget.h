#pragma once

#include <cstddef>
#include <unordered_map>

#include "net/address.h"
#include "net/net_time.h"
#include "net/token_bucket.h"

namespace kr::net {

// Whose connect budget a source spends: an IPv4 address whole (also in its
// ::ffff:a.b.c.d form), an IPv6 address by its /64 prefix, since one
// subscriber is handed at least a /64 and may send from any address in it.
// The port, flow information and scope id play no part.
SocketAddress connect_budget_key(const SocketAddress& source);

// A token bucket of ConnectRequests for each source address, so that one
// address's flood spends its own budget and nobody else's. The table is
// bounded: a budget that has filled up again is forgotten (a fresh one would
// be the same), and while `max_addresses` budgets are kept a new address has
// none.
class ConnectBudgets {
public:
    ConnectBudgets(double rate, std::size_t max_addresses)
        : rate_(rate), max_addresses_(max_addresses) {}

    // Takes one request from the budget of the source's address; false when
    // that budget is spent, or when the table is full and holds none for it.
    bool take(const SocketAddress& source, NetTime now);
    // Forgets every budget that is full again by `now`.
    void forget_full(NetTime now);
    std::size_t size() const { return budgets_.size(); }

private:
    double rate_;
    std::size_t max_addresses_;
    std::unordered_map<SocketAddress, TokenBucket, SocketAddressHash> budgets_;
};

}  // namespace kr::net
