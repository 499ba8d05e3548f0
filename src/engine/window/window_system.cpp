/*
 * Separates input from resize, close, focus and redraw events by which alternative the variant
 * holds.
 */
#include "engine/window/window_system.h"

namespace kr::engine {

bool is_input_event(const WindowEvent& event) {
    // An alternative not listed here compiles and yields false, so a new input type must be added
    // by hand.
    return std::holds_alternative<KeyboardEvent>(event) ||
           std::holds_alternative<ModifiersEvent>(event) ||
           std::holds_alternative<TextEvent>(event) ||
           std::holds_alternative<CursorMovedEvent>(event) ||
           std::holds_alternative<CursorLeftEvent>(event) ||
           std::holds_alternative<WheelEvent>(event) ||
           std::holds_alternative<MouseButtonEvent>(event);
}

}  // namespace kr::engine
