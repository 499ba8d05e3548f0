#pragma once

// The menu's solid shapes: the gradient-filled polygon everything is made
// of, cut-corner panels and cards, the picture frame, the dialog box, and
// the steel surfaces mapped with the steel texture in screen space.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "menu/menu_canvas.h"

namespace kr::menu {

// The eight points of a rectangle with its corners cut by c, clockwise from
// the top edge's left end; callers clamp c to half the width and height.
std::array<Point, 8> chamfer_octagon(const Rect& rect, float c);
// The open top and bottom edges of a cut rectangle, four points each.
std::array<Point, 4> chamfer_top_edge(const Rect& rect, float c);
std::array<Point, 4> chamfer_bottom_edge(const Rect& rect, float c);

// A convex polygon filled with a vertical gradient from colour_top at y_top
// to colour_bottom at y_bottom; textured, it shows the steel grain and its
// colours are divided by the grain's mean brightness.
void gradient_polygon(MenuCanvas& canvas, std::span<const Point> points, float y_top,
                      float y_bottom, Rgba colour_top, Rgba colour_bottom, bool textured);
// A colour channel from a float: rounded half away from zero, clamped to
// 0..255.
std::uint8_t colour_channel(float value);
// The colour of the gradient at y, as gradient_polygon gives its vertices.
Rgba gradient_colour(float y, float y_top, float y_bottom, Rgba colour_top, Rgba colour_bottom);

void framed_panel(MenuCanvas& canvas, const Rect& rect, Rgba colour_top, Rgba colour_bottom,
                  Rgba accent, float cut);
// The card behind screens and dialogs; answers the rect shrunk by inset.
Rect chamfered_panel(MenuCanvas& canvas, const Rect& rect, float inset);
// A frame around pictures; answers the rect grown by 7.
Rect chamfered_frame(MenuCanvas& canvas, const Rect& content);

struct DialogFrame {
    Rect content;
    float buttons_y = 0.0f;
};
// The dimmed window, a width x height card centred on the canvas and its
// title.
DialogFrame dialog_title(MenuCanvas& canvas, float width, float height, std::string_view title);
// A button of the dialog's row, 50 high round its button line, from
// `from_right` to `to_right` back from the content's right edge.
Rect dialog_button(const DialogFrame& frame, float from_right, float to_right);

// A progress bar: the frame over `rect` (corners cut by `cut`) and, 1 px
// inside it, the gold fill over `fraction` (clamped to 0..1) of the inner
// width; a fill narrower than half a pixel is not drawn.
void progress_bar(MenuCanvas& canvas, const Rect& rect, float cut, float fraction);

// A picture at most at its natural size at the box's top-left corner, in a
// frame; answers the frame's outer rect.
Rect fitted_picture(MenuCanvas& canvas, const PainterTexture& texture, float x, float y,
                    float box_width, float box_height);
// The picture's sunken edge on the rect grown by 1: a dark top and left
// edge, a lit bottom and right one.
void sunken_edge(MenuCanvas& canvas, const Rect& rect);

// ---- Steel ----

// The context's "kr-steel" texture, made on first use in the context.
const PainterTexture& steel_texture(MenuCanvas& canvas);
// The vertex colour that shows `nominal` on the steel grain: r, g and b
// divided by the grain's mean brightness, alpha kept.
Rgba on_steel(Rgba nominal);
// The full plate, the darkening vignette over it, and the header plate with
// its drop shadow.
void steel_texture_panel(MenuCanvas& canvas, const Rect& rect);
void steel_vignette(MenuCanvas& canvas, const Rect& rect);
void steel_backdrop(MenuCanvas& canvas, const Rect& rect);

}  // namespace kr::menu
