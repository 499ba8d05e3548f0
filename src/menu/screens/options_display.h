#pragma once

// The Settings screen's Display and Graphics tabs: both edit only the
// working copy of the options.

#include <vector>

#include "menu/menu_canvas.h"
#include "menu/menu_host.h"

namespace kr::menu {

// The host's modes and then the desktop, each at least 640 x 480, largest
// first (by pixel count, then wider first), without repeats.
std::vector<DisplayMode> resolution_choices(const std::vector<DisplayMode>& modes,
                                            PixelSize desktop);

// The window resolution, window mode, detail, vertical sync, HUD size,
// frame limit and shadow rows; `choices` as resolution_choices gives them.
void display_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options,
                 const std::vector<DisplayMode>& choices, PixelSize desktop);
// The ten effect rows under the "Look" preset, scrolled by the wheel.
void graphics_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options);

}  // namespace kr::menu
