#pragma once

#include <cstdio>
#include <cstdlib>

namespace kr::fuzz {

// A broken promise must stop the fuzzer with a crash it can report, in every
// build type: assert would vanish where NDEBUG is set. It names the promise's
// line first, since the fuzzer's stack stops at the function. (The fuzz
// compiler's library has no std::source_location yet; the builtins serve.)
inline void require(bool condition, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "broken promise at %s:%d\n", file, line);
        std::abort();
    }
}

}  // namespace kr::fuzz
