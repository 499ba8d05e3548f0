#include "net/token_bucket.h"

#include <algorithm>

namespace kr::net {

void TokenBucket::top_up(double rate, double capacity, NetTime now) {
    const double elapsed = now > refill ? to_seconds(now - refill) : 0.0;
    tokens = std::min(capacity, tokens + rate * elapsed);
    refill = now;
}

bool TokenBucket::take(double rate, NetTime now) {
    top_up(rate, rate, now);
    if (tokens < 1.0) {
        return false;
    }
    tokens -= 1.0;
    return true;
}

}  // namespace kr::net
