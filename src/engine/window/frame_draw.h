#pragma once

// Drawing one frame of the windowed game.

#include <string>
#include <vector>

#include "engine/console/legacy_gui.h"
#include "engine/window/engine.h"
#include "render/gui/gui_draw.h"

namespace kr::engine {

void draw_frame(Engine& engine, const render::DrawTarget& target, float elapsed_ms);
// The legacy dialog stack as the debug title shows it.
std::string describe_canvas(const std::vector<LegacyDialog>& dialogs);

}  // namespace kr::engine
