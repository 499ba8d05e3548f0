#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

// Showing a folder (or any path the desktop's file manager takes) to the
// user without making the caller wait: the import screen's logs, the options
// screen's mods folder and the menu's links.
namespace kr::import {

// The desktop's opener, looked up in PATH.
inline constexpr std::string_view kExplorerProgram = "xdg-open";

// Starts the opener with the path as its one argument and returns at once;
// a short-lived thread collects its exit, whose status is not looked at.
// "cannot open {path} with xdg-open: {reason}" when it cannot be started.
Status open_in_explorer(const std::filesystem::path& path);

}  // namespace kr::import
