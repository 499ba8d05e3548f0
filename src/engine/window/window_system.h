#pragma once

// The window library as the windowed game sees it: one table of operations
// on a window, one to make windows, and the events the loop hands over. The
// SDL implementation is sdl_window.cpp; tests stand recording fakes in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/host/host.h"
#include "platform/result.h"
#include "render/gpu/gl_context.h"

namespace kr::engine {

// Physical keys are SDL scancodes.
using KeyCode = std::uint16_t;

enum class GrabMode : std::uint8_t { None, Locked, Confined };

// The pointer's look over the window, as the GUI toolkit asks for it.
enum class CursorShape : std::uint8_t {
    Arrow,
    Text,
    ResizeAll,
    ResizeNS,
    ResizeEW,
    ResizeNESW,
    ResizeNWSE,
    Hand,
    NotAllowed,
    Hidden,
};

struct WindowAttributes {
    std::string title = "Korvel";
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    bool full_screen = false;
    // RGBA, 8 bits a channel; none: no icon.
    std::optional<std::vector<std::uint8_t>> icon_rgba;
    std::uint32_t icon_width = 0;
    std::uint32_t icon_height = 0;
};

struct Window {
    virtual ~Window() = default;
    virtual void set_title(const std::string& title) = 0;
    // False when the library refuses the mode.
    virtual bool set_grab(GrabMode mode) = 0;
    virtual void set_cursor_visible(bool visible) = 0;
    // The GUI's cursor shape; a window that has no shapes keeps its arrow.
    virtual void set_cursor_shape(CursorShape) {}
    // False on failure.
    virtual bool set_cursor_position(std::int32_t x, std::int32_t y) = 0;
    // Physical pixels.
    virtual DisplayMode inner_size() const = 0;
    virtual void set_full_screen(bool on) = 0;
    virtual void request_inner_size(std::uint32_t width, std::uint32_t height) = 0;
    virtual void request_redraw() = 0;
    virtual double scale_factor() const = 0;
    // The monitor that holds the window: its size, its modes (unsorted, as the
    // library lists them) and the refresh rate of its current mode in hertz
    // (none when unreadable).
    virtual DisplayMode monitor_size() const = 0;
    virtual std::vector<DisplayMode> monitor_modes() const = 0;
    virtual std::optional<double> refresh_rate_hz() const = 0;
    // The window's GL context (OpenGL 4.5 core), made once; its swap shows
    // the back buffer.
    virtual Result<std::shared_ptr<render::gpu::GlContext>> gl_context() = 0;
};

struct WindowSystem {
    virtual ~WindowSystem() = default;
    // A window with an OpenGL 4.5 core context; the error is the library's
    // own text.
    virtual Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) = 0;
    // Tells the loop to exit after the current event.
    virtual void exit_loop() = 0;
};

// ---- Events ----

struct ResizedEvent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct CloseRequestedEvent {};
struct FocusEvent {
    bool focused = false;
};
struct KeyboardEvent {
    KeyCode key = 0;
    bool pressed = false;
    bool repeat = false;
    // Reported for a key already down when the window gains focus.
    bool synthetic = false;
    // The text the key produced, when it produced any.
    std::optional<std::string> text;
};
struct ModifiersEvent {
    bool shift = false;
    bool control = false;
    bool alt = false;
};
// Text typed that no key event carried (input methods).
struct TextEvent {
    std::string text;
};
struct CursorMovedEvent {
    double x = 0.0;
    double y = 0.0;
};
struct CursorLeftEvent {};
struct WheelEvent {
    // Lines, or pixels when `pixels`.
    bool pixels = false;
    float x = 0.0f;
    float y = 0.0f;
};
enum class MouseButtonKind : std::uint8_t { Left, Right, Middle, Other };
struct MouseButtonEvent {
    MouseButtonKind button = MouseButtonKind::Left;
    bool pressed = false;
    // The quick successive presses this one completes (2 for a double
    // click), as the window library counts them.
    std::uint8_t clicks = 1;
};
struct RedrawRequestedEvent {};

using WindowEvent = std::variant<ResizedEvent, CloseRequestedEvent, FocusEvent, KeyboardEvent,
                                 ModifiersEvent, TextEvent, CursorMovedEvent, CursorLeftEvent,
                                 WheelEvent, MouseButtonEvent, RedrawRequestedEvent>;

// Raw mouse motion in counts.
struct MouseMotionEvent {
    double dx = 0.0;
    double dy = 0.0;
};

// Keyboard, modifiers, text, cursor, wheel and button events.
bool is_input_event(const WindowEvent& event);

// What the event loop drives (the application handler). Every call comes on
// the loop's thread, between two events.
struct LoopHandler {
    virtual ~LoopHandler() = default;
    // First of all, before any event.
    virtual void on_resumed(WindowSystem& system) = 0;
    virtual void window_event(WindowSystem& system, const WindowEvent& event) = 0;
    // Raw mouse motion, whether or not the cursor moved.
    virtual void device_event(WindowSystem& system, const MouseMotionEvent& motion) = 0;
    // Last of all, after the loop was told to exit.
    virtual void loop_exiting(WindowSystem& system) = 0;
    // The test input script's mark: the next frame drawn is also written as
    // `path_without_extension`.png (the picture read back) and .txt (every
    // text painted, with its position).
    virtual void request_mark(const std::string& path_without_extension) = 0;
    // The host's steps so far, each one of the game's (32 ms of its time):
    // the test input script's waits for ticks count them. A new engine starts
    // again from none; outside the game, none.
    virtual std::uint64_t game_ticks() const { return 0; }
};

}  // namespace kr::engine
