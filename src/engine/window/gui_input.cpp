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
    return std::max(fit, 0.5f);
}

std::uint8_t button_index(MouseButtonKind button) {
    switch (button) {
        case MouseButtonKind::Left:
            return 0;
        case MouseButtonKind::Right:
            return 1;
        case MouseButtonKind::Middle:
            return 2;
        case MouseButtonKind::Other:
            break;
    }
    return 255;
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
        const double scale = canvas_scale(width, height);
        queue.pointer_x = static_cast<float>(moved->x / scale);
        queue.pointer_y = static_cast<float>(moved->y / scale);
        queue.pointer_inside = true;
        queue.events.emplace_back(GuiPointerMoved{queue.pointer_x, queue.pointer_y});
    } else if (std::holds_alternative<CursorLeftEvent>(event)) {
        queue.pointer_inside = false;
        queue.events.emplace_back(GuiPointerGone{});
    } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
        if (gui_wants_input) {
            queue.events.emplace_back(GuiWheel{wheel->pixels, wheel->x, wheel->y, queue.modifiers});
        }
    } else if (const auto* button = std::get_if<MouseButtonEvent>(&event)) {
        const std::uint8_t index = button_index(button->button);
        if (gui_wants_input && index <= 2 && queue.pointer_inside) {
            queue.events.emplace_back(GuiPointerButton{queue.pointer_x, queue.pointer_y, index,
                                                       button->pressed, queue.modifiers});
        }
    }
}

}  // namespace kr::engine
