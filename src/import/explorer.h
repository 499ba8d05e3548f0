#pragma once

#include <filesystem>

#include "platform/result.h"

// Showing a folder (or any path the desktop's file manager takes) to the
// user without making the caller wait: the import screen's logs, the options
// screen's mods folder and the menu's links.
namespace kr::import {

// Starts the desktop's opener (platform::kDesktopOpener) with the path as
// its one argument and returns at once; its exit status is not looked at.
// "cannot open {path} with {opener}: {reason}" when it cannot be started.
Status open_in_explorer(const std::filesystem::path& path);

}  // namespace kr::import
