/*
 * Steps over digits and judges a decimal's magnitude from its digit texts, without converting it.
 */
#include "assets/decimal_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/ascii.h"

namespace kr::assets {

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_ascii_digit(text[pos])) {
        ++pos;
    }
    return pos;
}

bool magnitude_above_one(std::string_view int_digits, std::string_view frac_digits,
                         std::string_view exponent) {
    // The power of ten just above the digits: "00123" gives 3, and a fraction "00123" gives -2.
    // With exponent "3" the latter sums to 1, so 1.23 is above one.
    std::int64_t order = 0;
    if (const std::size_t first = int_digits.find_first_not_of('0');
        first != std::string_view::npos) {
        order = static_cast<std::int64_t>(int_digits.size() - first);
    } else if (const std::size_t first_frac = frac_digits.find_first_not_of('0');
               first_frac != std::string_view::npos) {
        order = -static_cast<std::int64_t>(first_frac);
    } else {
        return false;  // zero, whatever the exponent
    }
    std::int64_t exp = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) {
        negative = exponent[i] == '-';
        ++i;
    }
    for (; i < exponent.size(); ++i) {
        // The cap keeps a very long exponent from overflowing while its sign still decides the
        // sum.
        exp = std::min<std::int64_t>(exp * 10 + (exponent[i] - '0'), 1'000'000'000);
    }
    return order + (negative ? -exp : exp) > 0;
}

}  // namespace kr::assets
