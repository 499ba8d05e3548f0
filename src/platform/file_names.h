#pragma once

namespace kr::platform {

// Whether the system's file systems take names that differ only in the case
// of their letters for one file: Windows's (and Wine's) do, so there a file
// found under a spelling of other letters is still that one file.
#ifdef _WIN32
inline constexpr bool kFileNamesFoldLetterCase = true;
#else
inline constexpr bool kFileNamesFoldLetterCase = false;
#endif

}  // namespace kr::platform
