/*
 * Plain helpers behind the painter interface: rectangle arithmetic, conversion of colours and
 * pixels to premultiplied form, family names, and recolouring of a finished layout. They call no
 * painter, so their results depend on the arguments alone.
 */
#include "menu/painter.h"

#include <algorithm>

namespace kr::menu {

Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Rect translate(const Rect& rect, Point by) {
    return {rect.x0 + by.x, rect.y0 + by.y, rect.x1 + by.x, rect.y1 + by.y};
}

Rect centred_in(const Rect& area, float width, float height) {
    const float cx = (area.x0 + area.x1) / 2.0f;
    const float cy = (area.y0 + area.y1) / 2.0f;
    return {cx - width / 2.0f, cy - height / 2.0f, cx + width / 2.0f, cy + height / 2.0f};
}

Point centre_of(const Rect& rect) {
    return {(rect.x0 + rect.x1) / 2.0f, (rect.y0 + rect.y1) / 2.0f};
}

Rgba premultiply(Rgba unmultiplied) {
    const unsigned alpha = unmultiplied[3];
    Rgba out = unmultiplied;
    for (std::size_t i = 0; i < 3; ++i) {
        // Adding 127 before the division rounds to the nearest byte. 200 at alpha 128 gives (25600
        // + 127) / 255 = 100.
        out[i] = static_cast<std::uint8_t>((unmultiplied[i] * alpha + 127u) / 255u);
    }
    return out;
}

void premultiply_pixels(std::span<std::uint8_t> rgba) {
    // Bytes after the last whole group of four stay untouched.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const Rgba p = premultiply({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        std::copy(p.begin(), p.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

const char* family_name(FontFamily family) {
    switch (family) {
        case FontFamily::heading:
            return "kr-heading";
        case FontFamily::display:
            return "kr-display";
        case FontFamily::game:
            break;
    }
    // Also answers for a value outside the enum.
    return "kr-game";
}

bool LaidOutText::empty() const {
    // True without runs too; a run of spaces counts as text.
    return std::all_of(runs.begin(), runs.end(),
                       [](const TextRun& run) { return run.text.empty(); });
}

LaidOutText recoloured(const LaidOutText& text, Rgba colour) {
    LaidOutText out = text;
    for (TextRun& run : out.runs) {
        run.colour = colour;
    }
    // The job carries the colours too and takes part in operator==, so both copies must change
    // together.
    for (TextSection& section : out.job.sections) {
        section.colour = colour;
    }
    return out;
}

}  // namespace kr::menu
