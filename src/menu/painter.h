#pragma once

// The painter seam: everything the HUD and the menu draw goes through one
// abstract painter, so that the toolkit stays behind it and a test reads
// the draw list of a recording painter instead of pixels. Coordinates are
// the painter's points, y growing downwards; colours are premultiplied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/hud_view.h"

namespace kr::menu {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

// (x0, y0) the top-left corner, (x1, y1) the bottom-right one.
struct Rect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool operator==(const Rect&) const = default;
};

// The intersection of two rectangles; empty (x1 <= x0 or y1 <= y0) when
// they do not meet.
Rect intersect(const Rect& a, const Rect& b);
// The rectangle moved by `by`: a layout given from the canvas's corner
// placed on the canvas.
Rect translate(const Rect& rect, Point by);
// The width x height rectangle with the same centre as `area`.
Rect centred_in(const Rect& area, float width, float height);
// The middle of a rectangle.
Point centre_of(const Rect& rect);

// An opaque colour from 0xRRGGBB.
constexpr Rgba opaque(std::uint32_t rrggbb) {
    return {static_cast<std::uint8_t>((rrggbb >> 16) & 0xffu),
            static_cast<std::uint8_t>((rrggbb >> 8) & 0xffu),
            static_cast<std::uint8_t>(rrggbb & 0xffu), 255};
}

// The painter's premultiplied form of an unmultiplied colour, converted as
// the toolkit converts its style colours: each colour channel times alpha,
// rounded to the nearest byte.
Rgba premultiply(Rgba unmultiplied);
// Every pixel of unmultiplied RGBA bytes premultiplied in place, as
// `premultiply` does a colour.
void premultiply_pixels(std::span<std::uint8_t> rgba);

// The theme's font families.
enum class FontFamily : std::uint8_t {
    // "kr-game", the regular face.
    game,
    // "kr-heading", the bold face.
    heading,
    // "kr-display", the display face.
    display,
};

// The family's name in the toolkit ("kr-game", "kr-heading", "kr-display").
const char* family_name(FontFamily family);

struct TextSection {
    std::string text;
    Rgba colour{};
    bool operator==(const TextSection&) const = default;
};

// What a text is laid out from: sections in one family at one toolkit font
// size, one after the other; a line feed starts a new line.
struct TextLayoutJob {
    std::vector<TextSection> sections;
    FontFamily family = FontFamily::game;
    // The toolkit's font size in points.
    float size = 0.0f;
    // Lines break at word boundaries to stay within it; none: only line
    // feeds break.
    std::optional<float> wrap_width;
    // Each line centred on the widest one.
    bool centred = false;
    // Layout stops after this many lines: a caller that can show only so
    // many never pays for the rest of a long text.
    std::optional<std::size_t> max_lines;
    bool operator==(const TextLayoutJob&) const = default;
};

// A piece of one section on one line, placed from the text's top-left
// corner.
struct TextRun {
    std::string text;
    Rgba colour{};
    Point offset;
    bool operator==(const TextRun&) const = default;
};

struct LaidOutText {
    TextLayoutJob job;
    std::vector<TextRun> runs;
    // The size of the text's box: the widest line by the lines' height.
    float width = 0.0f;
    float height = 0.0f;
    // How far the first line's baseline lies below the box's top.
    float baseline = 0.0f;
    // No visible character: nothing to draw.
    bool empty() const;
    bool operator==(const LaidOutText&) const = default;
};

// The same layout with every run in `colour` (colours do not move glyphs).
LaidOutText recoloured(const LaidOutText& text, Rgba colour);

// A texture the painter made; the painter's own kind behind it.
struct PainterTexture {
    virtual ~PainterTexture() = default;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};
using TextureHandle = std::shared_ptr<const PainterTexture>;

// How a texture is sampled: linear or nearest, its edges clamped or
// repeating; never mipmapped.
struct TextureOptions {
    bool nearest = false;
    bool repeat = false;
    bool operator==(const TextureOptions&) const = default;
};

// A vertex of a painter mesh: its position in points, its texture
// coordinates and its premultiplied colour, which multiplies the texture.
struct MeshVertex {
    Point pos;
    Point uv;
    Rgba colour{};
    bool operator==(const MeshVertex&) const = default;
};

struct Painter {
    virtual ~Painter() = default;

    // Physical pixels per point.
    virtual float pixels_per_point() const = 0;
    // The whole screen in points: R.
    virtual Rect screen() const = 0;

    // The current clip; push_clip intersects it with `rect` until the
    // matching pop_clip.
    virtual Rect clip() const = 0;
    virtual void push_clip(const Rect& rect) = 0;
    virtual void pop_clip() = 0;

    // Filled, the points in order around a convex outline.
    virtual void convex_polygon(std::span<const Point> points, Rgba fill) = 0;
    // A stroke of `width` through the points; closed joins the last to the
    // first.
    virtual void polyline(std::span<const Point> points, bool closed, float width, Rgba colour) = 0;
    // Filled, square corners unless `rounding` is above 0.
    virtual void rect_filled(const Rect& rect, Rgba fill, float rounding = 0.0f) = 0;
    virtual void circle_filled(Point centre, float radius, Rgba fill) = 0;
    // The outline only, a stroke of `width`.
    virtual void circle(Point centre, float radius, float width, Rgba colour) = 0;
    virtual void line(Point from, Point to, float width, Rgba colour) = 0;
    // The texture over `rect`, its coordinates uv0 at the top-left corner
    // and uv1 at the bottom-right one, multiplied by `tint`.
    virtual void image(const PainterTexture& texture, const Rect& rect, Point uv0, Point uv1,
                       Rgba tint) = 0;
    // Triangles, three indices into `vertices` each; without a texture the
    // vertices' colours alone.
    virtual void mesh(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices,
                      const PainterTexture* texture) = 0;
    // A laid-out text with its top-left corner at `origin`.
    virtual void text(Point origin, const LaidOutText& text) = 0;

    // Lays a text out with the fonts the painter draws in.
    virtual LaidOutText lay_out(TextLayoutJob job) = 0;
    // A texture of width x height premultiplied RGBA pixels, sampled as
    // `options` say; `name` says what it shows.
    virtual TextureHandle new_texture(const std::string& name, std::uint32_t width,
                                      std::uint32_t height, std::span<const std::uint8_t> pixels,
                                      TextureOptions options) = 0;
};

}  // namespace kr::menu
