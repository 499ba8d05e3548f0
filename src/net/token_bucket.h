#pragma once

#include "net/net_time.h"

namespace kr::net {

// A token bucket whose rate is also its capacity, unless a capacity is given.
// Time that runs backwards adds nothing.
struct TokenBucket {
    double tokens = 0.0;
    NetTime refill{};

    // Adds the tokens of the time since the last refill, capped at `capacity`.
    void top_up(double rate, double capacity, NetTime now);
    // top_up at `rate` with capacity `rate`, then takes one token if there is one.
    bool take(double rate, NetTime now);
};

}  // namespace kr::net
