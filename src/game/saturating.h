#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Floating-point values read as 64-bit integers (times, counts, indices)
// that never overflow: a value past the range holds at its end, and a value
// that is not a number reads 0, so that absurd data gives a number rather
// than undefined behaviour.
namespace kr::game {

// trunc(value) as a signed 64-bit integer, saturating; 0 for not a number.
// A float converts to double exactly, so this serves floats too.
inline std::int64_t saturating_trunc(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kTwoTo63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -kTwoTo63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// The same narrowed to 32 bits, saturating at both ends.
inline std::int32_t saturating_trunc_i32(double value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(saturating_trunc(value), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

// trunc(value) as an unsigned 32-bit integer: below 0 and not a number give
// 0, past the range the largest value.
inline std::uint32_t saturating_trunc_u32(double value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(
        saturating_trunc(value), 0, std::numeric_limits<std::uint32_t>::max()));
}

// The same for 64 bits.
inline std::uint64_t saturating_trunc_u64(double value) {
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= kTwoTo64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

}  // namespace kr::game
