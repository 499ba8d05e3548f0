#pragma once

#include <filesystem>
#include <optional>

#include "engine/userdata/user_file_state.h"
#include "shell/vars.h"

// The host's user data: the settings and players, the user data directory
// and the records kept in its files.
namespace kr::engine {

struct UserDataPart {
    // Settings and players: filled by the boot script.
    shell::Vars vars;
    // None when the player has no user data directory.
    std::optional<std::filesystem::path> dir;
    UserFileState files;
};

}  // namespace kr::engine
