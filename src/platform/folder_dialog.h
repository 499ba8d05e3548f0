#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kr::platform {

// Whether the system itself has a folder dialog (Windows's): elsewhere a
// dialog program found in PATH has to serve.
#ifdef _WIN32
inline constexpr bool kHasSystemFolderDialog = true;
#else
inline constexpr bool kHasSystemFolderDialog = false;
#endif

// Shows the system's folder dialog titled `title`, opened in `start` when
// given, and waits for the user: the folder chosen, or none when the dialog
// was cancelled or could not open. It sets up the calling thread's COM
// apartment for the dialog's time, so a thread of its own calls it. Where
// kHasSystemFolderDialog is false it gives none at once.
std::optional<std::filesystem::path> choose_folder(
    std::string_view title, const std::optional<std::filesystem::path>& start);

}  // namespace kr::platform
