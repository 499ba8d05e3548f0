#pragma once

// What the SDL window system's windows and its event loop share: the loop's
// state and the window's sizes as the events report them.

#include <SDL.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "engine/window/sdl_window.h"
#include "engine/window/test_input.h"

namespace kr::engine {

struct SdlWindowSystem::State {
    bool redraw_requested = false;
    bool exit = false;
    // The newest window: events the script pushes are its events.
    SDL_Window* window = nullptr;
    bool relative_mouse = false;
    // The cursor in window units, as SDL last reported or the script put it.
    int cursor_x = 0;
    int cursor_y = 0;
    std::optional<std::pair<double, double>> cursor_reported;
    std::optional<ModifiersEvent> modifiers_reported;
    // The script's held modifier keys.
    SDL_Keymod script_mods = KMOD_NONE;

    std::string script_file;
    std::optional<TestInputPlayer> script;
    // A script's mark travels through the queue behind the events pushed
    // before it, so it is asked for once they have been handled.
    Uint32 mark_event = 0;
    std::deque<std::string> marks;

    // A window size asked for and not yet seen on the usable desktop: a
    // window manager frames and places the window after it is asked, and
    // leaves full screen when it comes to it, so the fit is made once it has
    // (keep_on_desktop).
    struct DesktopFit {
        SDL_Window* window = nullptr;
        // Window units.
        int width = 0;
        int height = 0;
        std::pair<int, int> asked{};
        bool moved = false;
        // The size has been asked again since the window manager showed the
        // window framed: one asked while it still held the window full
        // screen may have been dropped, and leaving full screen gives back
        // the window manager's own idea of its size.
        bool asked_framed = false;
    };
    std::optional<DesktopFit> fit;
};

// SDL's last error after `what`.
std::string sdl_error(const std::string& what);
// The window's size in drawable pixels as the server has it.
std::pair<int, int> drawable_pixels(SDL_Window* window);
// Drawable pixels per window unit.
double pixel_scale(SDL_Window* window);
// Checked before each redraw: the window asked for a size kept on the usable
// desktop with its frame.
void keep_on_desktop(SdlWindowSystem::State& s);

}  // namespace kr::engine
