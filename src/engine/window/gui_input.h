#pragma once

// The menu GUI's pointer input: the queue of pointer events in canvas units
// that the window events fill (collect_gui_input), with the modifier state.
// The next menu frame takes its events beside the toolkit adapter's keys and
// text (gui_input_adapter.h).

#include <cstdint>
#include <vector>

#include "engine/window/gui_input_adapter.h"
#include "engine/window/window_system.h"

namespace kr::engine {

struct GuiInputQueue {
    // Oldest first; the next menu frame takes them.
    std::vector<GuiPointerEvent> events;
    GuiModifiers modifiers;
    bool pointer_inside = false;
    // The last pointer position, canvas units.
    GuiPointerMoved pointer;
};

// Adds what the menu GUI needs of one window event to the queue: modifiers,
// pointer moves while the cursor is free, the pointer leaving, and wheel and
// button events while the GUI takes the input. `width` and `height` are the
// configured surface size, which the canvas is fitted to.
void collect_gui_input(GuiInputQueue& queue, const WindowEvent& event, std::uint32_t width,
                       std::uint32_t height, bool cursor_released, bool gui_wants_input);

}  // namespace kr::engine
