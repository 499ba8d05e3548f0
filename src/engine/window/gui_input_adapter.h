#pragma once

// Our window-input adapter of the GUI toolkit (Dear ImGui 1.86): window
// events become the input of the toolkit's next frame (keys by SDL
// scancode, text, modifiers, focus, and the pointer in canvas units).
//
// (The part of the toolkit adapter's header the window events use; the
// adapter itself is written beside them and brings the whole header.)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/window/window_system.h"

namespace kr::engine {

// ---- The pointer in canvas units ----

struct GuiPointerMoved {
    float x = 0.0f;
    float y = 0.0f;
};
struct GuiPointerGone {};
struct GuiWheel {
    // Lines, or points (canvas units) when `points`.
    bool points = false;
    float dx = 0.0f;
    float dy = 0.0f;
};
struct GuiPointerButton {
    float x = 0.0f;
    float y = 0.0f;
    MouseButtonKind button = MouseButtonKind::Left;
    bool pressed = false;
};
using GuiPointerEvent = std::variant<GuiPointerMoved, GuiPointerGone, GuiWheel, GuiPointerButton>;

struct GuiModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool command = false;
    bool operator==(const GuiModifiers&) const = default;
};

struct GuiKeyEvent {
    KeyCode key = 0;
    bool pressed = false;
};

// The input of one toolkit frame.
struct GuiFrameInput {
    // The screen in canvas units (configured size / zoom) and the pixels per
    // unit (the zoom).
    float screen_width = 0.0f;
    float screen_height = 0.0f;
    float pixels_per_point = 1.0f;
    // Seconds since the last frame, never 0.
    float delta_seconds = 1.0f / 60.0f;
    std::vector<GuiKeyEvent> keys;
    std::string text;
    GuiModifiers modifiers;
    // Set when the window's focus changed.
    std::optional<bool> focused;
    // The adapter's own pointer events (from the window's events).
    std::vector<GuiPointerEvent> adapter_pointer;
    // The pointer events the input routing collected (collect_gui_input),
    // added by the caller; when there are any they stand for the pointer
    // and the adapter's are left aside, so nothing counts twice.
    std::vector<GuiPointerEvent> pointer;
};

// The adapter's state between frames.
struct GuiInputAdapter {
    double scale_factor = 1.0;
    std::uint32_t max_texture_side = 0;
    // The zoom pointer positions are divided by.
    float zoom = 1.0f;
    // The time the last frame's input was taken at, once one was.
    std::optional<double> last_time;
    GuiModifiers modifiers;
    // Events since the last frame.
    std::vector<GuiKeyEvent> keys;
    std::string text;
    std::optional<bool> focused;
    std::vector<GuiPointerEvent> pointer;
    std::optional<GuiPointerMoved> last_position;
    // Releases held back a frame, after a press in the same frame.
    std::vector<GuiKeyEvent> deferred_keys;
    std::vector<GuiPointerButton> deferred_buttons;
};

// One window event: keys, text, modifiers, focus, cursor, wheel (lines, or
// pixels made canvas units) and buttons; other events add nothing.
void gui_window_event(GuiInputAdapter& adapter, const WindowEvent& event);

// The frame's input and a fresh start for the next: screen = configured
// size / zoom, delta time = `time_seconds` - the last frame's time (1/60 s
// for the first, a tiny positive value when the time did not move).
GuiFrameInput take_gui_input(GuiInputAdapter& adapter, double time_seconds,
                             std::uint32_t configured_width, std::uint32_t configured_height,
                             float zoom);

}  // namespace kr::engine
