#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What sees a panic before its thread unwinds (panic.h).
namespace kr::platform {

struct PanicInfo {
    std::string message;
    // The source file and line of the panic() call; empty and 0 where
    // panic() is not told them.
    std::string file;
    std::uint32_t line = 0;
};

// Called by panic() on the panicking thread, before it throws. None is
// installed at start: the process entry installs the crash report's.
using PanicHook = std::function<void(const PanicInfo& info)>;

// Installs `hook` (an empty one removes it) and returns the one it replaces,
// so that the new hook can pass each panic on. Safe from any thread.
PanicHook set_panic_hook(PanicHook hook);

}  // namespace kr::platform
