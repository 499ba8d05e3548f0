#pragma once

#include <string>

// Numbers and texts written and read as the earlier game's scripts did.
namespace kr::gameplay {

// Three decimals, trailing zeros and point dropped; "0" for a value that is
// not finite and for minus zero.
std::string format_script_number(double value);

}  // namespace kr::gameplay
