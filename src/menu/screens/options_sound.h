#pragma once

// The Settings screen's Sound and Controls tabs.

#include <vector>

#include "menu/menu_canvas.h"
#include "menu/menu_host.h"

namespace kr::menu {

void sound_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options);
void controls_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options,
                  const std::vector<BindingRow>& bindings);

}  // namespace kr::menu
