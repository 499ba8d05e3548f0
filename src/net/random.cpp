#include "net/random.h"

#include <chrono>
#include <random>

namespace kr::net {

std::uint64_t random_seed() {
    std::random_device device;
    std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    value ^=
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    SplitMix64 step{value};
    return step.next();
}

}  // namespace kr::net
