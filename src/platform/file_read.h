#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace kr::platform {

// The whole file as bytes, or the system's reason it could not be opened or
// read ("No such file or directory"); the caller adds the path.
kr::Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace kr::platform
