#pragma once

// The Settings screen's Sound and Controls tabs: the volume sliders, the
// mouse and aiming rows, and the read-only list of key bindings. Both edit
// only the working copy of the options.

#include <cstdint>
#include <vector>

#include "menu/menu_canvas.h"
#include "menu/menu_host.h"

namespace kr::menu {

void sound_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options);
void controls_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options,
                  const std::vector<BindingRow>& bindings);

// How many binding rows the first of the two columns holds: half of them,
// rounded up, and at least 1.
std::uint32_t bindings_per_column(std::size_t count);

// The binding rows in two columns of `per_column` rows each, the first filled
// top to bottom before the second, moved up by `scroll` px and clipped to
// `area`: each action's label, then its keys joined with ", ".
void binding_list(MenuCanvas& canvas, const Rect& area, const std::vector<BindingRow>& bindings,
                  std::uint32_t per_column, float column_width, float row_height, float scroll);

}  // namespace kr::menu
