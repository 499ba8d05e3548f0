#pragma once

#include <cstdint>

namespace kr::shell {

// How a logged line reads; the console colours warnings and errors. The
// values are the ones the script layer's logging commands pass.
enum class LogLevel : std::uint8_t { normal = 0, warning = 1, error = 2 };

}  // namespace kr::shell
