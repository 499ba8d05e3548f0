#pragma once

// The menu GUI's input: the queue of pointer events in canvas units that the
// window events fill (collect_gui_input), and the seam of the GUI toolkit's
// window-input adapter (keys, text, modifiers, cursor shape, clipboard).

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "engine/window/window_system.h"

namespace kr::engine {

struct FrameState;

struct GuiModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    // The toolkit's shortcut modifier: control on this system.
    bool command = false;
    bool operator==(const GuiModifiers&) const = default;
};

// Positions are in units of the 1280 x 720 canvas the menus are laid out on.
struct GuiPointerMoved {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const GuiPointerMoved&) const = default;
};
struct GuiPointerGone {
    bool operator==(const GuiPointerGone&) const = default;
};
struct GuiWheel {
    // Points (pixel deltas) rather than lines.
    bool points = false;
    float x = 0.0f;
    float y = 0.0f;
    GuiModifiers modifiers;
    bool operator==(const GuiWheel&) const = default;
};
struct GuiPointerButton {
    float x = 0.0f;
    float y = 0.0f;
    // 0 left, 1 right, 2 middle.
    std::uint8_t button = 0;
    bool pressed = false;
    GuiModifiers modifiers;
    bool operator==(const GuiPointerButton&) const = default;
};

using GuiQueuedEvent = std::variant<GuiPointerMoved, GuiPointerGone, GuiWheel, GuiPointerButton>;

struct GuiInputQueue {
    // Oldest first; the next menu frame takes them.
    std::vector<GuiQueuedEvent> events;
    GuiModifiers modifiers;
    bool pointer_inside = false;
    // The last pointer position, canvas units.
    float pointer_x = 0.0f;
    float pointer_y = 0.0f;
};

// Adds what the menu GUI needs of one window event to the queue: modifiers,
// pointer moves while the cursor is free, the pointer leaving, and wheel and
// button events while the GUI takes the input. `width` and `height` are the
// configured surface size, which the canvas is fitted to.
void collect_gui_input(GuiInputQueue& queue, const WindowEvent& event, std::uint32_t width,
                       std::uint32_t height, bool cursor_released, bool gui_wants_input);

// The GUI toolkit's window-input adapter as the window events use it: the
// toolkit's own one drives Dear ImGui; tests record the calls.
struct GuiInputAdapter {
    virtual ~GuiInputAdapter() = default;
    // A window event for the toolkit (keys, text, modifiers, focus ...).
    virtual void window_event(Window& window, const WindowEvent& event) = 0;
    // Stores the input of the next menu frame, with the queue's pointer
    // events added, as the frame-drawing state's pending menu input (one left
    // over is dropped); the queue's events are taken.
    virtual void take_frame_input(Window& window, GuiInputQueue& queue, FrameState& frame) = 0;
    // The platform output the last menu frame left on the frame-drawing state
    // (cursor shape, copied text, links opened), given to the window.
    virtual void platform_output(Window& window, FrameState& frame) = 0;
};

}  // namespace kr::engine
