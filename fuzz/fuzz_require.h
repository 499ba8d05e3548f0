#pragma once

#include <cstdlib>

namespace kr::fuzz {

// A broken promise must stop the fuzzer with a crash it can report, in every
// build type: assert would vanish where NDEBUG is set.
inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace kr::fuzz
