#pragma once

// The game's window and everything it draws with: create_window builds them
// on a new window or on the one the setup screen hands over, release_graphics
// takes them down again and gives the window back. Also the window icon the
// program carries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/window/engine.h"
#include "engine/window/window_system.h"

namespace kr::engine {

// 8-bit RGBA, rows top first.
struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The carried icon (a 256 × 256 PNG) decoded; none, after the warning
// "warning: window icon: {}" on standard error, when it does not decode.
std::optional<WindowIcon> load_window_icon();
// The same for any PNG bytes (the tests hand broken ones).
std::optional<WindowIcon> decode_window_icon(std::string_view png);

// Gives a new window the carried icon; none when it does not decode.
void add_window_icon(WindowAttributes& attributes);

// The PNG bytes of the carried icon.
std::string_view window_icon_png();

// Gives the engine its window (the handed-over one or a new one), the desktop
// size, the display modes, the GPU device, the configured surface and the
// frame-drawing state; a mission already loaded is rebuilt on the new device
// before the first frame. Nothing when the engine has its graphics already.
// A failure ends the engine thread (panic "window: {}", "graphics: cannot draw
// in the window: {}", "graphics: {}" or "surface config").
void create_window(Engine& engine, WindowSystem& system);

// Takes the graphics out of the engine: the cursor released, the GPU idle,
// the drawing state dropped. The window, or none when the engine had no
// graphics.
std::shared_ptr<Window> release_graphics(Engine& engine);

}  // namespace kr::engine
