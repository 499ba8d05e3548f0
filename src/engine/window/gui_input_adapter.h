#pragma once

// Our window-input adapter of the GUI toolkit (Dear ImGui 1.86): window
// events become the input of the toolkit's next frame (keys by SDL
// scancode, text, modifiers, focus, and the pointer in canvas units), and
// the toolkit's platform output (cursor shape) goes back to the window; the
// toolkit's copy and paste use the system's clipboard.
//
// The toolkit of this version reads level state (keys and buttons down, the
// pointer position) rather than a queue of events, so a frame's input is a
// record of what happened since the last frame: `apply_gui_input` turns it
// into that state. A key or button pressed and released between two frames
// still shows as a press: it is held down for one frame and let go in the
// next.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/window/window_system.h"
#include "menu/menu_canvas.h"

struct ImGuiContext;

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
    // A press's click count (2 for a double click).
    std::uint8_t clicks = 1;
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
    // An auto-repeat of a key held down.
    bool repeat = false;
    // Ctrl was held as the key changed (the modifiers reported before it).
    bool control = false;
    // The bytes of the frame's text typed before the key, so that typing
    // and editing keys keep their order.
    std::uint32_t text_before = 0;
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
    // The clipboard's text at each Ctrl+V and Shift+Insert, in order.
    std::string pasted;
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

// A wheel that counts in lines scrolls this many canvas units a line.
inline constexpr float kGuiPointsPerLine = menu::kWheelPointsPerLine;

// The slot of a pointer button in the toolkit's buttons: 0 primary, 1
// secondary, 2 middle; none for any other button.
std::optional<std::size_t> gui_button_slot(MouseButtonKind button);

// An empty input for a screen of width x height units.
GuiFrameInput empty_gui_input(float width, float height, float delta_seconds);

// What a toolkit frame leaves for the window.
struct GuiFrameOutput {
    CursorShape cursor = CursorShape::Arrow;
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
    std::string pasted;
    std::optional<bool> focused;
    std::vector<GuiPointerEvent> pointer;
    std::optional<GuiPointerMoved> last_position;
    // Releases held back a frame, after a press in the same frame.
    std::vector<GuiKeyEvent> deferred_keys;
    std::vector<GuiPointerButton> deferred_buttons;
    // The cursor shape last shown, to tell the window only of changes.
    std::optional<CursorShape> cursor_shown;
    // What a paste reads; empty: the system's clipboard.
    std::function<std::string()> clipboard;
};

GuiInputAdapter new_gui_input_adapter(double scale_factor, std::uint32_t max_texture_side);

// One window event: keys, text, modifiers, focus, cursor, wheel (lines, or
// pixels made canvas units) and buttons; other events add nothing. Ctrl+V
// and Shift+Insert (auto-repeats too) also paste: the clipboard's text is
// read then.
void gui_window_event(GuiInputAdapter& adapter, const WindowEvent& event);

// The frame's input and a fresh start for the next: screen = configured
// size / zoom, delta time = `time_seconds` - the last frame's time (1/60 s
// for the first, a tiny positive value when the time did not move).
GuiFrameInput take_gui_input(GuiInputAdapter& adapter, double time_seconds,
                             std::uint32_t configured_width, std::uint32_t configured_height,
                             float zoom);

// Feeds the input to the context for its next frame: display size and
// scale, delta time, keys (SDL scancodes, with the navigation and editing
// keys mapped), modifiers, text, focus, pointer position, buttons and wheel.
// Releases held back from the last frame come first.
void apply_gui_input(GuiInputAdapter& adapter, ImGuiContext* context, const GuiFrameInput& input);

// Gives the context the system's clipboard: what the toolkit copies goes
// there at once, and pasting reads it.
void attach_gui_clipboard(ImGuiContext* context);
// The frame's output, after the frame ended: the cursor it asked for.
GuiFrameOutput take_gui_output(ImGuiContext* context);
// The output to the window: the cursor shape, when it changed.
void apply_gui_output(GuiInputAdapter& adapter, Window& window, const GuiFrameOutput& output);

// The toolkit key index an SDL scancode maps its navigation key to, for the
// toolkit's key map (the keys are indexed by scancode).
std::optional<int> toolkit_key_for(KeyCode scancode);

}  // namespace kr::engine
