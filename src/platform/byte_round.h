#pragma once

#include <cstdint>
#include <type_traits>

namespace kr::platform {

// A channel value on the 0..255 scale as a byte: rounded half away from
// zero (round_half_away), then held to 0..255; not a number gives 0. Between
// the two ends the conversion truncates, which is the floor for these
// values, and the fraction left is exact, so the byte is round_half_away's
// without its checks of the ends, which the pixel loops that round millions
// of values a texture would pay for.
template <typename Real>
constexpr std::uint8_t rounded_byte(Real v) {
    static_assert(std::is_floating_point_v<Real>);
    if (!(v >= Real(0.5))) {
        return 0;
    }
    if (v >= Real(254.5)) {
        return 255;
    }
    const int whole = static_cast<int>(v);
    return static_cast<std::uint8_t>(v - static_cast<Real>(whole) >= Real(0.5) ? whole + 1 : whole);
}

}  // namespace kr::platform
