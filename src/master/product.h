#pragma once

#include <string_view>

namespace kr::master {

inline constexpr std::string_view kProductName = "Korvel";
// The program's version as the statistics document shows it. The master
// library sits below the engine, which keeps its own copy of the same text.
inline constexpr std::string_view kProgramVersion = "0.4.3";

}  // namespace kr::master
