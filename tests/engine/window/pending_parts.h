#pragma once

// Stand-ins for the frame drawing's, the GUI toolkit's and the surface's
// records that are being written beside the window input; a test that
// destroys an Engine needs them whole. Removed once those parts are merged.

#include "engine/window/frame_state.h"
#include "render/gui/gui_draw.h"

namespace kr::render {
struct GuiRenderer {};
}  // namespace kr::render
