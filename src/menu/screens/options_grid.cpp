#include "menu/screens/options_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menu/buttons.h"
#include "menu/panels.h"
#include "menu/theme.h"

namespace kr::menu {
namespace {

// The track: a progress bar 8 px high round the rectangle's middle line,
// its corners cut by 2; the bar shows the fraction.
constexpr float kTrackHalf = 4.0f;
constexpr float kTrackCut = 2.0f;
// The knob, 16 x 28 round the value's point.
constexpr float kKnobHalfWidth = 8.0f;
constexpr float kKnobHalfHeight = 14.0f;
constexpr float kKnobCut = 3.0f;
// The number, 16 px right of the rectangle.
constexpr float kNumberGap = 16.0f;
constexpr float kNumberSize = 24.0f;

}  // namespace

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

void percent_slider(MenuCanvas& canvas, std::string_view id, const Rect& rect, float& f, float low,
                    float high) {
    const float w = rect.width();
    const float cy = (rect.y0 + rect.y1) / 2.0f;
    // No sound and no hover record: dragging a slider is not a button.
    const Response response = canvas.ui.interact(widget_id("kr-menu", id), rect, canvas.covered);
    const std::optional<Point>& pointer = canvas.ui.input().pointer;
    if (pointer && (response.pressed || response.clicked) && w > 0.0f) {
        f = std::clamp((pointer->x - rect.x0) / w, 0.0f, 1.0f);
    }

    progress_bar(canvas, {rect.x0, cy - kTrackHalf, rect.x1, cy + kTrackHalf}, kTrackCut, f);
    const float kx = rect.x0 + w * f;
    const bool lit = response.hovered || response.pressed;
    button_face(
        canvas,
        {kx - kKnobHalfWidth, cy - kKnobHalfHeight, kx + kKnobHalfWidth, cy + kKnobHalfHeight},
        lit ? ButtonKind::Primary : ButtonKind::Normal, false, false, false, kKnobCut);
    const long percent = std::lround(low + (high - low) * f);
    paint_text(canvas, rect.x1 + kNumberGap, cy, std::to_string(percent) + "%", FontFamily::game,
               kNumberSize, kThemeTextSecondary, kLeftCentre);
}

}  // namespace kr::menu
