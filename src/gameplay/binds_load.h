#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/action_maps.h"
#include "gameplay/binds_apply.h"
#include "gameplay/key_binds.h"
#include "platform/result.h"
#include "shell/user_dir_files.h"

// The boot-time load of the key bindings: the defaults of the asset folder
// (or an active mod's copy), the player's binds.ron merged over them, and the
// result put into the action maps.
namespace kr::gameplay {

struct KeyBindsSources {
    std::filesystem::path asset_dir;
    const shell::UserDirFiles* user_files = nullptr;
    // The defaults' text in place of the asset folder's data/binds.ron, for
    // a screen that runs before the folder has any.
    std::optional<std::string_view> default_text;
};

// What the load could not use. The defaults' problems go to standard error
// (the console is not up for them yet); the rest are console notices.
struct KeyBindsLoadReport {
    std::vector<std::string> error_lines;
    std::vector<std::string> notices;
};

// data/binds.ron (or the given text), or no maps when it cannot be read or parsed.
Binds load_default_binds(const KeyBindsSources& sources, KeyBindsLoadReport& report);
// The defaults with the player's binds.ron merged over them; a missing file
// leaves the defaults, a broken one leaves them with a notice.
Binds read_key_binds(const KeyBindsSources& sources, KeyBindsLoadReport& report);
// Creates "MoveMap" and applies the read bindings; the caller then sets the
// camera's field of view value to 90, which the mouse steps scale by.
KeyBindsLoadReport load_key_binds(ActionMaps& maps, const KeyBindsSources& sources,
                                  const BindConditions& conditions);

}  // namespace kr::gameplay
