#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "shell/vars.h"

// What the key-bound console functions leave for the menus, the camera and
// the frame (legacy_commands.h).
namespace kr::engine {

struct KeyFunctionState {
    // Raised for the menus: the help screen, the pause screen, the vote menu.
    bool help_requested = false;
    bool pause_requested = false;
    bool vote_menu_requested = false;
    bool free_look = false;
    // The camera's field of view in degrees, which also scales mouse steps.
    std::optional<shell::SettingValue> camera_fov;
    // Reset to 0 by the client start; the frame takes the pending path, saves
    // the picture there and clears it.
    float screenshot_counter = 0.0f;
    std::optional<std::string> pending_screenshot;
    // How often each console function without an effect here was asked for.
    std::map<std::string, std::uint32_t> command_use_counts;
};

}  // namespace kr::engine
