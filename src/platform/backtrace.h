#pragma once

#include <string>

namespace kr::platform {

// The calling thread's stack as the platform's backtrace facility gives it,
// one frame a line (numbered from 0, innermost first); a line saying so where
// the platform has none.
std::string capture_backtrace();

}  // namespace kr::platform
