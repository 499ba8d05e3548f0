#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr::platform {

// The system the process runs on, for reports: lower-case names such as
// "linux" or "windows", the system's own version ("6.1.0-13-amd64", the
// kernel release of Linux and macOS; "10.0.19045", major, minor and build
// of Windows; empty when the system will not say), and "x86_64" or
// "aarch64".
struct OsInfo {
    std::string os;
    std::string version;
    std::string arch;
};

// The system the program was built for: "linux", "windows", "macos" or
// "unknown".
std::string_view built_os_name();

// Asks the running system (not what the program was built for), falling back
// to the build's target when the system will not say.
OsInfo os_info();

// The processor description the system keeps (/proc/cpuinfo); none where
// there is no such file or it does not read.
std::optional<std::string> cpu_info_text();

}  // namespace kr::platform
