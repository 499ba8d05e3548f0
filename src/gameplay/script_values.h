#pragma once

#include <string>

// Numbers as the script layer writes them.
namespace kr::gameplay {

// Three decimals, trailing zeros and point removed; "0" when not finite.
std::string format_script_number(double value);

}  // namespace kr::gameplay
