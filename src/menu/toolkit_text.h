#pragma once

// Text layout with the toolkit's fonts: the one layout both the toolkit
// painter and the recording painter of the tests use, so that a test
// measures what the window draws.

#include "menu/painter.h"

struct ImGuiContext;
struct ImFont;

namespace kr::menu {

// The context's font of the family; its fonts must be installed and the
// atlas built.
const ImFont* toolkit_font(ImGuiContext* context, FontFamily family);

// Lines break at line feeds and, with a wrap width, at the toolkit's word
// wrap positions; each line is as high as the font size. Runs of one
// section on one line follow each other without kerning, as the toolkit
// draws.
LaidOutText lay_out_toolkit_text(ImGuiContext* context, TextLayoutJob job);

}  // namespace kr::menu
