#pragma once

#include <string>
#include <string_view>

// Vectors written as texts of numbers.
namespace kr::gameplay {

// The component-wise sum of two vector texts.
std::string add_vector_texts(std::string_view a, std::string_view b);

}  // namespace kr::gameplay
