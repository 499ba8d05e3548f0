#pragma once

#include <cstdint>

namespace kr::platform {

inline constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ull;
// The two multipliers of the generator's finaliser.
inline constexpr std::uint64_t kSplitMixFirstMultiplier = 0xbf58476d1ce4e5b9ull;
inline constexpr std::uint64_t kSplitMixSecondMultiplier = 0x94d049bb133111ebull;

// The splitmix64 generator. The network endpoints draw cookie keys, tokens
// and nonces from it, the simulated link its loss and jitter, and the content
// generators and tests their seeded data: it gives the same sequence on every
// machine and standard library, which the standard distributions do not.
struct SplitMix64 {
    std::uint64_t state = 0;

    std::uint64_t next() {
        state += kGoldenGamma;
        return mix(state);
    }
    // The top 53 bits of one output scaled to [0, 1).
    double next_unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * kSplitMixFirstMultiplier;
        z = (z ^ (z >> 27)) * kSplitMixSecondMultiplier;
        return z ^ (z >> 31);
    }
};

}  // namespace kr::platform
