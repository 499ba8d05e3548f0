#include "platform/step_math.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/half_round.h"

namespace kr::platform {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Pi/2 and ln 2 in parts whose leading ones have so few bits that a whole
// multiple of them below 2^20 is exact, so that the reduction keeps the
// argument's low bits.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kExactQuarterTurns = 1048576.0;  // 2^20
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.4426950408889634;

// 2^n for n from -1074 to 1023, built from its bits.
double power_of_two(std::int64_t n) {
    if (n >= -1022) {
        return std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
    }
    return std::bit_cast<double>(std::uint64_t{1} << (n + 1074));
}

// x * 2^n, in exact steps where 2^n alone is out of range (a subnormal
// result rounds once, as IEEE 754 defines).
double scale(double x, std::int64_t n) {
    if (n > 1023) {
        return x * power_of_two(1023) * power_of_two(n > 2046 ? 1023 : n - 1023);
    }
    if (n < -1022) {
        return x * power_of_two(-1022) * power_of_two(n < -2044 ? -1022 : n + 1022);
    }
    return x * power_of_two(n);
}

// c[0] x^(n-1) + c[1] x^(n-2) + ... + c[n-1], by Horner's rule.
template <std::size_t N>
double polynomial(const double (&c)[N], double x) {
    double q = c[0];
    for (std::size_t i = 1; i < N; ++i) {
        q = q * x + c[i];
    }
    return q;
}

// Taylor series on |r| <= pi/4, to terms below 1e-20.
double sin_near_zero(double r) {
    static constexpr double kTerms[] = {
        1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0,
        1.0 / 362880.0,          -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0};
    const double r2 = r * r;
    return r + r * r2 * polynomial(kTerms, r2);
}

double cos_near_zero(double r) {
    static constexpr double kTerms[] = {-1.0 / 6402373705728000.0,
                                        1.0 / 20922789888000.0,
                                        -1.0 / 87178291200.0,
                                        1.0 / 479001600.0,
                                        -1.0 / 3628800.0,
                                        1.0 / 40320.0,
                                        -1.0 / 720.0,
                                        1.0 / 24.0,
                                        -0.5};
    const double r2 = r * r;
    return 1.0 + r2 * polynomial(kTerms, r2);
}

// x = n * pi/2 + r with |r| <= pi/4 (a little more far from zero, where the
// parts of pi/2 no longer multiply exactly); gives r and n modulo 4.
double reduce_half_pi(double x, int& quadrant) {
    if (std::fabs(x) <= kQuarterPi) {
        quadrant = 0;
        return x;
    }
    // From 2^20 quarter turns on the parts above lose the argument's low
    // bits, and far beyond the remainder leaves the series' range, where
    // the sine grows without bound: such an angle is first brought below
    // one turn by the exact remainder of the double nearest 2 pi.
    if (std::fabs(x) >= kExactQuarterTurns * kHalfPi) {
        x = std::fmod(x, 2.0 * kPi);
    }
    const double n = round_half_away(x * (2.0 / kPi));
    quadrant = static_cast<int>(static_cast<std::int64_t>(std::fmod(n, 4.0)) & 3);
    return ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
}

// atan on 0 <= a <= 1: two halvings of the angle bring a below tan(pi/16),
// where the series' terms fall below 1e-20 by the 25th power.
double atan_unit(double a) {
    for (int i = 0; i < 2; ++i) {
        a = a / (1.0 + std::sqrt(1.0 + a * a));
    }
    const double a2 = a * a;
    double q = 1.0 / 25.0;
    for (int k = 23; k >= 3; k -= 2) {
        q = q * -a2 + 1.0 / k;
    }
    return 4.0 * (a - a * a2 * q);
}

bool is_integer(double y) {
    return std::trunc(y) == y;
}
// Every double from 2^53 on is even.
bool is_odd_integer(double y) {
    return is_integer(y) && std::fmod(y, 2.0) != 0.0;
}

// x^n by squaring, for a whole n up to 64: exact wherever the powers on the
// way are, as 2^10 and (-2)^3 must be.
double whole_power(double x, double y) {
    auto n = static_cast<std::uint64_t>(std::fabs(y));
    double result = 1.0;
    for (double square = x; n != 0; n >>= 1, square *= square) {
        if (n & 1) {
            result *= square;
        }
    }
    return y < 0.0 ? 1.0 / result : result;
}

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    if (x == 0.0) {
        return x;  // the sign of zero kept
    }
    int quadrant = 0;
    const double r = reduce_half_pi(x, quadrant);
    switch (quadrant) {
        case 0:
            return sin_near_zero(r);
        case 1:
            return cos_near_zero(r);
        case 2:
            return -sin_near_zero(r);
        default:
            return -cos_near_zero(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    int quadrant = 0;
    const double r = reduce_half_pi(x, quadrant);
    switch (quadrant) {
        case 0:
            return cos_near_zero(r);
        case 1:
            return -sin_near_zero(r);
        case 2:
            return -cos_near_zero(r);
        default:
            return sin_near_zero(r);
    }
}

double tan(double x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    if (x == 0.0) {
        return x;
    }
    int quadrant = 0;
    const double r = reduce_half_pi(x, quadrant);
    const double s = sin_near_zero(r);
    const double c = cos_near_zero(r);
    return quadrant % 2 == 0 ? s / c : -c / s;
}

double atan(double x) {
    if (std::isnan(x)) {
        return x + x;
    }
    const double a = std::fabs(x);
    const double angle = a <= 1.0 ? atan_unit(a) : kHalfPi - atan_unit(1.0 / a);
    return std::copysign(angle, x);
}

// The cases of C's atan2 for zeros, infinities and not a number.
double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    if (y == 0.0) {
        return std::signbit(x) ? std::copysign(kPi, y) : y;
    }
    if (x == 0.0) {
        return std::copysign(kHalfPi, y);
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            return std::copysign(x > 0.0 ? kQuarterPi : 3.0 * kQuarterPi, y);
        }
        return x > 0.0 ? std::copysign(0.0, y) : std::copysign(kPi, y);
    }
    if (std::isinf(y)) {
        return std::copysign(kHalfPi, y);
    }
    // The smaller of the two over the larger keeps the quotient in range
    // and the series on its short side.
    const double ay = std::fabs(y);
    const double ax = std::fabs(x);
    double angle = ay <= ax ? atan_unit(ay / ax) : kHalfPi - atan_unit(ax / ay);
    if (x < 0.0) {
        angle = kPi - angle;
    }
    return std::copysign(angle, y);
}

double asin(double x) {
    if (!(std::fabs(x) <= 1.0)) {
        return std::isnan(x) ? x + x : kNaN;
    }
    return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double acos(double x) {
    if (!(std::fabs(x) <= 1.0)) {
        return std::isnan(x) ? x + x : kNaN;
    }
    return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double exp(double x) {
    if (std::isnan(x)) {
        return x + x;
    }
    if (x > 709.8) {
        return kInfinity;
    }
    if (x < -745.2) {
        return 0.0;
    }
    const double n = round_half_away(x * kInvLn2);
    const double r = (x - n * kLn2High) - n * kLn2Low;
    // Taylor series on |r| <= ln 2 / 2, to terms below 1e-19.
    static constexpr double kTerms[] = {1.0 / 1307674368000.0,
                                        1.0 / 87178291200.0,
                                        1.0 / 6227020800.0,
                                        1.0 / 479001600.0,
                                        1.0 / 39916800.0,
                                        1.0 / 3628800.0,
                                        1.0 / 362880.0,
                                        1.0 / 40320.0,
                                        1.0 / 5040.0,
                                        1.0 / 720.0,
                                        1.0 / 120.0,
                                        1.0 / 24.0,
                                        1.0 / 6.0,
                                        1.0 / 2.0,
                                        1.0,
                                        1.0};
    const double p = polynomial(kTerms, r);
    return scale(p, static_cast<std::int64_t>(n));
}

double log(double x) {
    if (std::isnan(x) || x < 0.0) {
        return std::isnan(x) ? x + x : kNaN;
    }
    if (x == 0.0) {
        return -kInfinity;
    }
    if (std::isinf(x)) {
        return x;
    }
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); a subnormal is first
    // lifted into the normal range.
    std::int64_t e = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= power_of_two(54);
        e = -54;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    e += static_cast<std::int64_t>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & ((std::uint64_t{1} << 52) - 1)) |
                                     (std::uint64_t{1023} << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172: the series'
    // terms fall below 1e-19 by the 23rd power.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double q = 1.0 / 23.0;
    for (int k = 21; k >= 3; k -= 2) {
        q = q * s2 + 1.0 / k;
    }
    const double log_m = 2.0 * (s + s * s2 * q);
    const double de = static_cast<double>(e);
    return de * kLn2High + (de * kLn2Low + log_m);
}

// The cases of C's pow for zeros, ones, infinities, negative bases and not
// a number; every other power is e^(y ln x).
double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) {
        return 1.0;
    }
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    if (x == 0.0) {
        if (y < 0.0) {
            return is_odd_integer(y) ? std::copysign(kInfinity, x) : kInfinity;
        }
        return is_odd_integer(y) ? x : 0.0;
    }
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        if (a == 1.0) {
            return 1.0;
        }
        return (a < 1.0) == (y < 0.0) ? kInfinity : 0.0;
    }
    if (std::isinf(x)) {
        const double magnitude = y > 0.0 ? kInfinity : 0.0;
        return x < 0.0 && is_odd_integer(y) ? -magnitude : magnitude;
    }
    if (is_integer(y) && std::fabs(y) <= 64.0) {
        return whole_power(x, y);
    }
    if (x < 0.0) {
        if (!is_integer(y)) {
            return kNaN;
        }
        const double magnitude = exp(y * log(-x));
        return is_odd_integer(y) ? -magnitude : magnitude;
    }
    return exp(y * log(x));
}

}  // namespace kr::platform
