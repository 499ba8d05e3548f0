#pragma once

#include <cstdint>

#include "platform/splitmix.h"

namespace kr::net {

using platform::kGoldenGamma;
using platform::SplitMix64;

// A fresh 64-bit value from the system's random source mixed with the time,
// put through one splitmix64 step; every endpoint seeds its generator with one.
std::uint64_t random_seed();

}  // namespace kr::net
