#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths and the UTF-8 texts the program keeps inside: paths are bytes on the
// POSIX systems and UTF-16 on Windows, and only these calls know which.
namespace kr::platform {

// A path's text as UTF-8, invalid sequences replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The path a UTF-8 text names (never read in a code page).
std::filesystem::path text_to_path(std::string_view text);

// A path's text when it is valid Unicode (valid UTF-8, or UTF-16 without a
// lone surrogate); none otherwise, since such a name cannot be compared by
// its letters.
std::optional<std::string> unicode_path_text(const std::filesystem::path& path);

}  // namespace kr::platform
