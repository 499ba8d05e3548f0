#pragma once

#include <cstddef>
#include <string_view>

namespace kr::assets {

// Small scanning steps shared by the number parsers of field texts and of
// console and settings texts.

// The position after the run of decimal digits that starts at pos.
std::size_t skip_digits(std::string_view text, std::size_t pos);

// Whether a decimal number, given as its integer digits, fraction digits and
// exponent text (optional sign, digits), lies above one in magnitude. Asked
// only after a conversion reported "out of range", where the value is never
// near one, to tell overflow from underflow.
bool magnitude_above_one(std::string_view int_digits, std::string_view frac_digits,
                         std::string_view exponent);

}  // namespace kr::assets
