// Until the UI font lands in this tree: every character half the size wide.
// Built only while src/render/gui holds no source.

#include "render/gui/ui_font.h"

namespace kr::render {

float measure_gui_text(std::string_view text, float size, bool) {
    return static_cast<float>(text.size()) * size * 0.5f;
}

}  // namespace kr::render
