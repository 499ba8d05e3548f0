#pragma once

// The program's logo, carried inside it ("art/logo.png", 2124 x 525 RGBA),
// and the header banner that shows it above the player's name.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_canvas.h"

namespace kr::menu {

struct LogoImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Unmultiplied RGBA, row-major.
    std::vector<std::uint8_t> rgba;
};

// The carried PNG's bytes.
std::span<const std::uint8_t> logo_png();
// Decoded once per process; a logo that does not decode ends the program
// with a message beginning "art/logo.png".
const LogoImage& logo_image();
// The logo resized (Lanczos-3) to a height, premultiplied.
struct LogoPixels {
    // The height asked for; the one made is at most the logo's own.
    std::uint32_t requested = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
// The banner's logo height in pixels at this many pixels per point.
std::uint32_t logo_pixel_height(float pixels_per_point);
// The logo's pixels at h pixels high; the last height made is kept for the
// process, so that a thread can make them ahead of the first frame.
std::shared_ptr<const LogoPixels> logo_pixels(std::uint32_t h);
// The logo resized (Lanczos-3) to h pixels high (at most its own height),
// made once per height in the context.
const PainterTexture& logo_texture(MenuCanvas& canvas, std::uint32_t h);
// The text, or its longest prefix with "..." that fits max_width at s in the
// regular face ("..." alone when none does).
std::string elide_text(MenuCanvas& canvas, std::string_view text, float s, float max_width);
// Draws the logo and the bar with the title and subtitle; answers the
// logo's rect.
Rect header_banner(MenuCanvas& canvas, std::string_view title,
                   std::optional<std::string_view> subtitle);

}  // namespace kr::menu
