#pragma once

// Text layout with the toolkit's fonts: the one layout both the toolkit
// painter and the recording painter of the tests use, so that a test
// measures what the window draws.

#include "menu/painter.h"

struct ImGuiContext;
struct ImFont;

namespace kr::menu {

// The context's bake of the family that a text of toolkit font size `size`
// at `pixels_per_point` is measured and drawn from: the one of its pixel
// size once baked, the nearest until then (render::gui_font_at). Layout and
// drawing ask it alike, and the atlas changes only between frames, so a
// text draws from the bake it was laid out with. Its fonts must be
// installed and the atlas built.
const ImFont* toolkit_font(ImGuiContext* context, FontFamily family, float size,
                           float pixels_per_point);

// Lines break at line feeds and, with a wrap width, at the toolkit's word
// wrap positions; each line is as high as the font size. Runs of one
// section on one line follow each other without kerning, as the toolkit
// draws.
LaidOutText lay_out_toolkit_text(ImGuiContext* context, TextLayoutJob job, float pixels_per_point);

}  // namespace kr::menu
