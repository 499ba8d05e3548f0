#pragma once

#include <array>
#include <string>
#include <string_view>

// Positions cross the host seam as texts of three numbers "x y z", the form
// the mission files use. Each component is kept at 32-bit precision, as the
// world holds it.
namespace kr::gameplay {

using VectorValue = std::array<double, 3>;

// The first three words of the text (Unicode white space between them), each
// read leniently and rounded to 32-bit precision; a missing word reads 0 and
// words after the third are ignored.
VectorValue parse_vector_text(std::string_view text);

// The component-wise sum, each sum rounded to 32-bit precision and written
// with six significant digits, joined by single blanks.
std::string add_vector_texts(std::string_view first, std::string_view second);

}  // namespace kr::gameplay
