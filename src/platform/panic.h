#pragma once

#include <stdexcept>
#include <string>

namespace kr::platform {

// Thrown only by panic(); caught only at a thread's entry, which turns it into
// the fatal-error report. Nothing in between catches it.
struct Panic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ends the current thread because an invariant broke.
[[noreturn]] void panic(const std::string& message);

}  // namespace kr::platform
