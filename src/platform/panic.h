#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kr::platform {

// Thrown only by panic(); caught only at a thread's entry, which turns it into
// the fatal-error report. Nothing in between catches it.
struct Panic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ends the current thread because an invariant broke; the crash report names
// the place of the call.
// (The builtins rather than std::source_location, which clang's fuzz build
// does not have with this standard library.)
[[noreturn]] void panic(const std::string& message, const char* file = __builtin_FILE(),
                        std::uint32_t line = __builtin_LINE());

}  // namespace kr::platform
