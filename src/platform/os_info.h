#pragma once

#include <string>

namespace kr::platform {

// The system the process runs on, for reports: lower-case names such as
// "linux" or "windows", and "x86_64" or "aarch64".
struct OsInfo {
    std::string os;
    std::string arch;
};

// Asks the running system (not what the program was built for), falling back
// to the build's target when the system will not say.
OsInfo os_info();

}  // namespace kr::platform
