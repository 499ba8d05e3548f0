#pragma once

#include <filesystem>
#include <optional>

// The running program itself: what names it among the system's processes
// and where its executable lies.
namespace kr::platform {

// The process's id, as the system numbers it.
unsigned long process_id();

// The absolute path of the running program's executable; none where the
// system will not say.
std::optional<std::filesystem::path> executable_path();

}  // namespace kr::platform
