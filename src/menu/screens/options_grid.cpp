#include "menu/screens/options_grid.h"

namespace kr::menu {

float settings_row_y(const Rect& content, int row) {
    return content.y0 + 26.0f + 52.0f * static_cast<float>(row);
}

Rect settings_row_control(const Rect& content, int row) {
    const float y = settings_row_y(content, row);
    return {content.x0 + 340.0f, y - 20.0f, content.x0 + 820.0f, y + 20.0f};
}

Rect settings_row_toggle(const Rect& content, int row) {
    const float y = settings_row_y(content, row);
    return {content.x0 + 340.0f, y - 20.0f, content.x0 + 500.0f, y + 20.0f};
}

void percent_slider(MenuCanvas&, std::string_view, const Rect&, float&, float, float) {}

}  // namespace kr::menu
