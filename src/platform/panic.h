#pragma once

#include <source_location>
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
[[noreturn]] void panic(const std::string& message,
                        std::source_location where = std::source_location::current());

}  // namespace kr::platform
