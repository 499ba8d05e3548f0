/*
 * Translates window events into the pointer queue the next menu frame reads, with positions in
 * canvas units. The queue also remembers the last position and whether the pointer is inside,
 * which later button events depend on.
 */
#include "engine/window/gui_input.h"

#include <algorithm>
#include <cmath>

namespace kr::engine {
namespace {

// The canvas the menus are laid out on.
constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;

// Window pixels per canvas unit, never below one half.
float canvas_scale(std::uint32_t width, std::uint32_t height) {
    const float by_width = static_cast<float>(width) / kCanvasWidth;
    const float by_height = static_cast<float>(height) / kCanvasHeight;
    const float fit = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    // The smaller ratio wins so the whole canvas fits: 1920x1080 gives 1.5, 1920x720 gives 1, and
    // 600x900 would give 0.47 but is held at 0.5.
    return std::max(fit, 0.5f);
}

}  // namespace

void collect_gui_input(GuiInputQueue& queue, const WindowEvent& event, std::uint32_t width,
                       std::uint32_t height, bool cursor_released, bool gui_wants_input) {
    if (const auto* modifiers = std::get_if<ModifiersEvent>(&event)) {
        queue.modifiers = {modifiers->alt, modifiers->control, modifiers->shift,
                           modifiers->control};
    } else if (const auto* moved = std::get_if<CursorMovedEvent>(&event)) {
        if (!cursor_released) {
            return;
        }
        // At 1920x1080 the window position (960, 540) becomes (640, 360).
        const double scale = canvas_scale(width, height);
        queue.pointer = {static_cast<float>(moved->x / scale),
                         static_cast<float>(moved->y / scale)};
        queue.pointer_inside = true;
        queue.events.emplace_back(queue.pointer);
    } else if (std::holds_alternative<CursorLeftEvent>(event)) {
        queue.pointer_inside = false;
        queue.events.emplace_back(GuiPointerGone{});
    } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
        if (gui_wants_input) {
            // The modifiers go with the frame's input (queue.modifiers).
            queue.events.emplace_back(GuiWheel{wheel->pixels, wheel->x, wheel->y});
        }
    } else if (const auto* button = std::get_if<MouseButtonEvent>(&event)) {
        // A button is queued at the last known position, so it needs an earlier move:
        // pointer_inside starts false and is cleared when the pointer leaves.
        if (gui_wants_input && button->button != MouseButtonKind::Other && queue.pointer_inside) {
            queue.events.emplace_back(GuiPointerButton{
                queue.pointer.x, queue.pointer.y, button->button, button->pressed, button->clicks});
        }
    }
}

}  // namespace kr::engine
