#pragma once

// What the Settings screen's tabs share: the row grid of the panel's content
// and the percent slider.

#include <string_view>

#include "menu/menu_canvas.h"

namespace kr::menu {

// The panel's content rectangle, (56, 184) to (1224, 610) on the canvas.
inline constexpr Rect kSettingsContent{56.0f, 184.0f, 1224.0f, 610.0f};

// Row k's label y: content top + 26 + 52 k.
float settings_row_y(const Rect& content, int row);
// Row k's control: 480 x 40 from content left + 340.
Rect settings_row_control(const Rect& content, int row);
// Row k's toggle: 160 x 40 from content left + 340.
Rect settings_row_toggle(const Rect& content, int row);

// Edits the fraction `f` (0..1) under the id ("kr-menu", id), showing
// round(low + (high - low) f) followed by "%".
void percent_slider(MenuCanvas& canvas, std::string_view id, const Rect& rect, float& f, float low,
                    float high);

}  // namespace kr::menu
