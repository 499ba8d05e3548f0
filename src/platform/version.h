#pragma once

#include <string_view>

namespace kr::platform {

// The program's name where it names itself (files' headers, reports, the
// master server's pages).
inline constexpr std::string_view kProductName = "Korvel";

// The program's version, the one text behind every place that names it: the
// update check, the server information, the asset directory's marker and the
// fatal-error report. CMakeLists.txt's project version must agree, as a test
// checks.
inline constexpr std::string_view kVersion = "0.4.3";

}  // namespace kr::platform
