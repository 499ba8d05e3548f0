#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kr::platform {

// Rounding to the nearest whole number with halves away from zero, as the C
// standard defines round, roundf and llround, and as glibc gives them to the
// bit. MinGW-w64's own functions are not that (its round takes
// 0.49999999999999994 to 1), and a Windows client replays the step of a Linux
// server, so the libraries below the window round here and never through the
// C library. Truncating and comparing the fraction left, which is exact in
// binary floating point, needs no rounding mode and no library call.

// From 2^52 on every double is a whole number and is its own rounding (from
// 2^23 every float); not a number is quietened as glibc does, and an
// infinity passes through.
template <typename Real>
Real round_half_away(Real v) {
    // A long double could pass 2^63 below its own whole numbers.
    static_assert(std::is_same_v<Real, float> || std::is_same_v<Real, double>);
    if (std::isnan(v)) {
        return v + v;
    }
    if (!(std::fabs(v) < Real(1) / std::numeric_limits<Real>::epsilon())) {
        return v;
    }
    const Real whole = static_cast<Real>(static_cast<std::int64_t>(v));
    const Real r = std::fabs(v - whole) >= Real(0.5) ? whole + std::copysign(Real(1), v) : whole;
    // The sign of zero is the input's: −0.3 rounds to −0.
    return std::copysign(r, v);
}

// round_half_away as a 64-bit integer, as llround gives it; a value that is
// not a number or lies outside the range is the smallest integer, which is
// what glibc's llround returns for them on x86-64.
inline std::int64_t round_half_away_i64(double v) {
    const double r = round_half_away(v);
    if (r >= -0x1p63 && r < 0x1p63) {
        return static_cast<std::int64_t>(r);
    }
    return std::numeric_limits<std::int64_t>::min();
}

}  // namespace kr::platform
