#pragma once

// What the X server shows of another process's window, asked of the server
// as a player's eyes would: the window's place and size on the screen and
// its pixels; and the keys a player's keyboard presses into it, through the
// server's test extension. Kept apart because Xlib's macros clash with
// everything else.

#include <cstdint>
#include <cstdlib>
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

// The share of the window's points 40 pixels apart (from 10 in) where
// `picture` (its `at` giving a pixel's RGB bytes) is what the window
// shows, within 12 over the three channels; 0 without points.
template <class Picture>
double share_as_shown(const ShownWindow& window, const Picture& picture) {
    int points = 0;
    int same = 0;
    for (int y = 10; y < window.visible_height; y += 40) {
        for (int x = 10; x < window.visible_width; x += 40) {
            const std::uint8_t* p = picture.at(x, y);
            const std::uint32_t q = window.at(x, y);
            const int d = std::abs(p[0] - static_cast<int>((q >> 16) & 0xFF)) +
                          std::abs(p[1] - static_cast<int>((q >> 8) & 0xFF)) +
                          std::abs(p[2] - static_cast<int>(q & 0xFF));
            ++points;
            same += d <= 12 ? 1 : 0;
        }
    }
    return points == 0 ? 0.0 : static_cast<double>(same) / points;
}

// Gives the keyboard focus to the mapped window whose title begins with
// `title` and presses each chord into it as a keyboard would, one after the
// other: a chord is X key names joined by "+" ("Control_L+p", "Alt_L+Return",
// "grave"), pressed in that order and released in the reverse. False, with
// the reason in `error`, when there is no such window or a key has no name.
bool press_keys(const std::string& title, const std::vector<std::string>& chords,
                std::string& error);

// Moves the pointer to (x, y) inside that window, as a mouse would; and
// there clicks the left button.
bool point_window(const std::string& title, int x, int y, std::string& error);
bool click_window(const std::string& title, int x, int y, std::string& error);

}  // namespace kr::test
