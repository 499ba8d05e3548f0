#pragma once

// The pixels the X server holds for the current GL window: what the player
// sees. Kept apart because Xlib's macros clash with everything else.

#include <cstdint>
#include <string>
#include <vector>

namespace kr::test {

// Rows top first, each pixel 0xRRGGBB; empty with the reason in `error` when
// the window is not an X11 one or cannot be read.
std::vector<std::uint32_t> x_window_pixels(std::uint32_t width, std::uint32_t height,
                                           std::string& error);

}  // namespace kr::test
