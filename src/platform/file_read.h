#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace kr::platform {

// The whole file as bytes, or the system's reason it could not be opened or
// read ("No such file or directory"); the caller adds the path.
kr::Result<std::string> read_whole_file(const std::filesystem::path& path);

// Opens the file for binary reading, with a path of any characters the
// system allows. Null on failure, errno set.
std::FILE* open_for_reading(const std::filesystem::path& path);

// The path's text in UTF-8, as messages and keys hold it (the system's own
// bytes where paths are bytes, converted where they are UTF-16).
std::string path_text(const std::filesystem::path& path);

}  // namespace kr::platform
