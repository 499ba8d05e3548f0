#pragma once

// What the X server holds of an SDL window, asked of it directly. SDL takes a
// full-screen switch as made the moment it is asked for and reports the
// monitor's size from then on, while a window manager may refuse it, make it
// later or give another size, and without a window manager nothing changes:
// the frame is drawn at the size the server really gives the window. Kept
// apart because Xlib's macros clash with everything else.

#include <optional>

struct SDL_Window;

namespace kr::engine {

struct XWindowSize {
    int width = 0;
    int height = 0;
};

// The window's size as the server has it; none when the window is no X11
// window (another video driver) or cannot be asked.
std::optional<XWindowSize> x11_window_size(SDL_Window* window);

// Where the window manager's frame around the window is: its top-left
// corner on the screen, and how far it reaches out of the window on each
// side (all 0 without a window manager). A full-screen state still in
// force is reported as such: its frame is no window's. On Windows the
// frame is the system's title bar and borders, as SDL has them.
struct XWindowFrame {
    int x = 0;
    int y = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool full_screen = false;
};
std::optional<XWindowFrame> x11_window_frame(SDL_Window* window);

// Asks for the frame's top-left corner at (x, y) on the screen (on Windows
// too).
void x11_move_frame(SDL_Window* window, int x, int y);

// Without a window manager a full-screen request goes unheard: the window
// is put over the monitor's rectangle directly. False, doing nothing, with
// a window manager or for a window that is no X11 window.
bool x11_cover_unmanaged(SDL_Window* window, int x, int y, int width, int height);

}  // namespace kr::engine
