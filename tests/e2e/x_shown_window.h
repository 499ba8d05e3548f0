#pragma once

// What the X server shows of another process's window, asked of the server
// as a player's eyes would: the window's place and size on the screen and
// its pixels. Kept apart because Xlib's macros clash with everything else.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr::test {

struct ShownWindow {
    // The window's inside (no window manager's frame) on the screen.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The screen's size.
    int screen_width = 0;
    int screen_height = 0;
    // How much of it is on the screen, from its top-left corner, and the
    // pixels of that part: rows top first, each pixel 0xRRGGBB.
    int visible_width = 0;
    int visible_height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int px, int py) const {
        return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(visible_width) +
                      static_cast<std::size_t>(px)];
    }
};

// The mapped window on $DISPLAY whose title begins with `title`; none, with
// the reason in `error`, when there is none or it cannot be read.
std::optional<ShownWindow> shown_window(const std::string& title, std::string& error);

}  // namespace kr::test
