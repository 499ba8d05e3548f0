#pragma once

#include <bit>
#include <cstdint>

namespace kr::platform {

// A float's place in IEEE total order as a signed integer, so sorts over
// values read from files (NaNs, negative zeros) stay strict weak orders.
constexpr std::int32_t total_order_key(float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
}

}  // namespace kr::platform
