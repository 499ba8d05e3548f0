/*
 * Draws the menu's solid shapes by stacking simple painter calls. Cut-corner outlines come from
 * the chamfer functions, gradient_polygon turns an outline into a vertex-coloured fan, and the
 * panels, frames and bars add shadows, highlights and strokes around that fill. Later calls paint
 * over earlier ones, so the order inside each function is part of its look. Functions that answer
 * a rect or a DialogFrame tell the caller where to place content or what area the frame takes up.
 */
#include "menu/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include "menu/theme.h"

namespace kr::menu {

namespace {

// Texture coordinates run over the 512 texels of the grain.
constexpr float kSteelTexels = 512.0f;

constexpr Rgba kBlack80{0, 0, 0, 80};
constexpr Rgba kBlack90{0, 0, 0, 90};
constexpr Rgba kBlack110{0, 0, 0, 110};
constexpr Rgba kBlack130{0, 0, 0, 130};
constexpr Rgba kBlack160{0, 0, 0, 160};
constexpr Rgba kBlack170{0, 0, 0, 170};
constexpr Rgba kUntinted{255, 255, 255, 255};

// The card behind screens and dialogs.
constexpr float kPanelCut = 12.0f;
constexpr float kPanelHighlightCut = 11.6f;
constexpr Rgba kPanelTop = opaque(0x383C37);
constexpr Rgba kPanelBottom = opaque(0x292D28);
constexpr Rgba kPanelHighlight = opaque(0x4F534E);
constexpr Rgba kPanelShade = opaque(0x1C1E1A);
constexpr Rgba kPanelOutline = opaque(0x101210);

// The picture frame.
constexpr float kFrameBorder = 7.0f;
constexpr float kFrameHighlightCut = 6.8f;
constexpr Rgba kFrameTop = opaque(0x515650);
constexpr Rgba kFrameBottom = opaque(0x292D28);
constexpr Rgba kFrameHighlight = opaque(0x7C7F7A);
constexpr Rgba kFrameOutline = opaque(0x0E100E);
constexpr Rgba kPictureBottomEdge = opaque(0x727570);
constexpr Rgba kPictureRightEdge = opaque(0x4D524B);

// The dialog box.
constexpr float kDialogMargin = 28.0f;
constexpr float kDialogTitleTop = 24.0f;
constexpr float kDialogTitleSize = 30.0f;
constexpr float kDialogContentTop = 76.0f;
constexpr float kDialogContentBottom = 80.0f;
constexpr float kDialogButtonsAbove = 46.0f;
constexpr float kDialogButtonHalf = 25.0f;

// The progress bar's gold fill.
constexpr Rgba kFillTop = opaque(0xB5A441);
constexpr Rgba kFillBottom = opaque(0x52592B);
// Narrower than half a pixel a fill would only smear the bar's edge.
constexpr float kLeastFill = 0.5f;

// A negative `by` shrinks the rect, which is how the panels get their inner edges and content
// areas.
Rect grown(const Rect& r, float by) {
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

Rect moved_down(const Rect& r, float by) {
    return {r.x0, r.y0 + by, r.x1, r.y1 + by};
}

// The wanted cut, no more than half the rect's width and height.
float clamped_cut(const Rect& r, float wanted) {
    // Beyond half the size the ends of an edge would pass each other and the octagon would cross
    // itself. A 10 x 40 rect with a wanted cut of 12 gets 5.
    return std::min({wanted, r.width() / 2.0f, r.height() / 2.0f});
}

}  // namespace

std::uint8_t colour_channel(float value) {
    // The clamp comes before the narrowing cast, which would otherwise wrap 256 to 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::array<Point, 8> chamfer_octagon(const Rect& r, float c) {
    return {{{r.x0 + c, r.y0},
             {r.x1 - c, r.y0},
             {r.x1, r.y0 + c},
             {r.x1, r.y1 - c},
             {r.x1 - c, r.y1},
             {r.x0 + c, r.y1},
             {r.x0, r.y1 - c},
             {r.x0, r.y0 + c}}};
}

std::array<Point, 4> chamfer_top_edge(const Rect& r, float c) {
    return {{{r.x0, r.y0 + c}, {r.x0 + c, r.y0}, {r.x1 - c, r.y0}, {r.x1, r.y0 + c}}};
}

std::array<Point, 4> chamfer_bottom_edge(const Rect& r, float c) {
    // Runs left to right, against the octagon's clockwise order; it is meant for an open stroke,
    // where direction does not matter.
    return {{{r.x0, r.y1 - c}, {r.x0 + c, r.y1}, {r.x1 - c, r.y1}, {r.x1, r.y1 - c}}};
}

Rgba gradient_colour(float y, float y_top, float y_bottom, Rgba colour_top, Rgba colour_bottom) {
    float h = y_bottom - y_top;
    // A flat or inverted range counts as 0.001 high, which avoids a division by zero: points at or
    // above y_top get the top colour, points at least 0.001 below it the bottom one.
    if (h <= 0.001f) {
        h = 0.001f;
    }
    const float t = std::clamp((y - y_top) / h, 0.0f, 1.0f);
    Rgba out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float top = colour_top[i];
        const float bottom = colour_bottom[i];
        // Alpha is blended like the other channels. From 100 at y 0 to 200 at y 100, a point at y
        // 25 has t = 0.25 and gets 125.
        out[i] = colour_channel(top + (bottom - top) * t);
    }
    return out;
}

void gradient_polygon(MenuCanvas& canvas, std::span<const Point> points, float y_top,
                      float y_bottom, Rgba colour_top, Rgba colour_bottom, bool textured) {
    // Fewer than three points enclose no area, and returning here also keeps the division by n
    // away from zero.
    if (points.size() < 3) {
        return;
    }
    const PainterTexture* texture = textured ? &steel_texture(canvas) : nullptr;
    const float ppp = canvas.painter.pixels_per_point();

    // The mean of the points lies inside a convex outline, so the fan's triangles cover it without
    // overlapping. A concave outline could break that.
    Point centroid;
    for (const Point& p : points) {
        centroid.x += p.x;
        centroid.y += p.y;
    }
    const auto n = static_cast<float>(points.size());
    centroid = {centroid.x / n, centroid.y / n};

    std::vector<MeshVertex> vertices;
    vertices.reserve(points.size() + 1);
    const auto add = [&](Point p) {
        MeshVertex v;
        v.pos = p;
        // Colours are set per vertex, from its own y. As the ramp is linear, blending across a
        // triangle follows it while the points stay between y_top and y_bottom; beyond them the
        // vertex colour is clamped.
        v.colour = gradient_colour(p.y, y_top, y_bottom, colour_top, colour_bottom);
        if (texture != nullptr) {
            // Screen-space mapping: one texel per physical pixel on every
            // shape, the grain anchored at the window's origin.
            v.uv = {p.x * ppp / kSteelTexels, p.y * ppp / kSteelTexels};
            // Applied after the gradient, so that the blended colour is corrected for the grain
            // that will multiply it.
            v.colour = on_steel(v.colour);
        }
        vertices.push_back(v);
    };
    add(centroid);
    for (const Point& p : points) {
        add(p);
    }

    // A fan around the centroid.
    const auto last = static_cast<std::uint32_t>(points.size());
    std::vector<std::uint32_t> indices;
    indices.reserve(3 * points.size());
    // Vertex 0 is the centroid and the outline starts at 1. Four points give (0,1,2), (0,2,3),
    // (0,3,4), and the triangle (0,4,1) added after the loop closes the ring.
    for (std::uint32_t j = 1; j < last; ++j) {
        indices.insert(indices.end(), {0u, j, j + 1});
    }
    indices.insert(indices.end(), {0u, last, 1u});
    canvas.painter.mesh(vertices, indices, texture);
}

void framed_panel(MenuCanvas& canvas, const Rect& rect, Rgba colour_top, Rgba colour_bottom,
                  Rgba accent, float cut) {
    Painter& painter = canvas.painter;
    // Half a point out, a stroke 1 wide covers the band just outside the rect. The cut grows by
    // 0.2 so that the diagonals move out by a similar distance, about 0.57.
    const Rect rim = grown(rect, 0.5f);
    painter.polyline(chamfer_octagon(rim, clamped_cut(rim, cut + 0.2f)), true, 1.0f, kBlack130);

    gradient_polygon(canvas, chamfer_octagon(rect, clamped_cut(rect, cut)), rect.y0, rect.y1,
                     colour_top, colour_bottom, false);

    const float c2 = std::min(0.6f * cut, rect.width() / 2.0f);
    // Centred 1 below the top edge and 2 wide, the shade covers the first two points inside the
    // panel; the accent below covers the last one.
    painter.line({rect.x0 + c2, rect.y0 + 1.0f}, {rect.x1 - c2, rect.y0 + 1.0f}, 2.0f, kBlack110);
    painter.line({rect.x0 + cut, rect.y1 - 0.5f}, {rect.x1 - cut, rect.y1 - 0.5f}, 1.0f, accent);
}

Rect chamfered_panel(MenuCanvas& canvas, const Rect& rect, float inset) {
    Painter& painter = canvas.painter;
    const float c = clamped_cut(rect, kPanelCut);
    // The shadow is the same shape 3 points lower. It goes first, so the body hides all but a
    // strip at the bottom.
    painter.convex_polygon(chamfer_octagon(moved_down(rect, 3.0f), c), kBlack80);

    const auto outline = chamfer_octagon(rect, c);
    gradient_polygon(canvas, outline, rect.y0, rect.y1, kPanelTop, kPanelBottom, true);

    // Highlight and shade run 1 inside the edge, so the outline stroked last does not cover them.
    const Rect inner = grown(rect, -1.0f);
    const float c_inner = clamped_cut(inner, kPanelHighlightCut);
    painter.polyline(chamfer_top_edge(inner, c_inner), false, 1.0f, kPanelHighlight);
    painter.polyline(chamfer_bottom_edge(inner, c_inner), false, 1.0f, kPanelShade);
    painter.polyline(outline, true, 1.0f, kPanelOutline);
    // `inset` changes only the answer, not the drawing. dialog_title passes 0 and applies its own
    // margins.
    return grown(rect, -inset);
}

Rect chamfered_frame(MenuCanvas& canvas, const Rect& content) {
    Painter& painter = canvas.painter;
    const Rect o = grown(content, kFrameBorder);
    const float c = clamped_cut(o, kFrameBorder);
    painter.convex_polygon(chamfer_octagon(moved_down(o, 3.0f), c), kBlack90);

    const auto outline = chamfer_octagon(o, c);
    gradient_polygon(canvas, outline, o.y0, o.y1, kFrameTop, kFrameBottom, false);

    const Rect inner = grown(o, -0.5f);
    painter.polyline(chamfer_top_edge(inner, clamped_cut(inner, kFrameHighlightCut)), false, 1.0f,
                     kFrameHighlight);
    painter.polyline(outline, true, 1.0f, kFrameOutline);
    // Fills the opening with the dark well colour. Callers draw the picture over it afterwards,
    // and where there is none this fill stays visible.
    painter.rect_filled(content, kThemeWellBottom);
    return o;
}

DialogFrame dialog_title(MenuCanvas& canvas, float width, float height, std::string_view title) {
    // The dimming covers the whole screen, while the card is centred on the canvas area. It must
    // precede the card, or it would darken that as well.
    canvas.painter.rect_filled(canvas.screen, kBlack160);

    const Rect panel = centred_in(canvas.canvas, width, height);
    chamfered_panel(canvas, panel, 0.0f);
    screen_title(canvas, panel.x0 + kDialogMargin, panel.y0 + kDialogTitleTop, title,
                 kDialogTitleSize, kThemeText, kLeftTop);

    DialogFrame frame;
    // For a 600 x 300 card at (0, 0) the content is x 28 to 572 and y 76 to 220. The button line
    // is at 254, so dialog_button spans 229 to 279, 9 below the content.
    frame.content = {panel.x0 + kDialogMargin, panel.y0 + kDialogContentTop,
                     panel.x1 - kDialogMargin, panel.y1 - kDialogContentBottom};
    frame.buttons_y = panel.y1 - kDialogButtonsAbove;
    return frame;
}

void well_panel(MenuCanvas& canvas, const Rect& rect, float cut) {
    framed_panel(canvas, rect, kThemeWellTop, kThemeWellBottom, kThemeWellBorder, cut);
}

void progress_bar(MenuCanvas& canvas, const Rect& rect, float cut, float fraction) {
    well_panel(canvas, rect, cut);
    // NaN reads as empty.
    const float p = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // The 2 taken off is the 1 point left free on either side. A bar 202 wide at fraction 0.25
    // gets a fill of 50.
    const float fill = p * (rect.width() - 2.0f);
    // Also returns for a bar less than 2 wide, whose fill would be negative.
    if (!(fill > kLeastFill)) {
        return;
    }
    const Rect bar{rect.x0 + 1.0f, rect.y0 + 1.0f, rect.x0 + 1.0f + fill, rect.y1 - 1.0f};
    const Point corners[] = {
        {bar.x0, bar.y0}, {bar.x1, bar.y0}, {bar.x1, bar.y1}, {bar.x0, bar.y1}};
    gradient_polygon(canvas, corners, bar.y0, bar.y1, kFillTop, kFillBottom, false);
}

Rect dialog_button(const DialogFrame& frame, float from_right, float to_right) {
    const float r = frame.content.x1;
    // Both distances count leftwards, so from_right must be the larger. With the content ending at
    // 572, 200 and 0 give a button from 372 to 572.
    return {r - from_right, frame.buttons_y - kDialogButtonHalf, r - to_right,
            frame.buttons_y + kDialogButtonHalf};
}

Rect fitted_picture(MenuCanvas& canvas, const PainterTexture& texture, float x, float y,
                    float box_width, float box_height) {
    Painter& painter = canvas.painter;
    const float ppp = painter.pixels_per_point();
    const auto texels_wide = static_cast<float>(texture.width);
    const auto texels_high = static_cast<float>(texture.height);

    const float natural_width = texels_wide / ppp;
    const float natural_height = texels_high / ppp;
    // The 7 added leaves room for the frame, so its outer corner lands near (x, y). Rounding in
    // physical pixels puts the picture on the pixel grid.
    const Point origin{std::round((x + kFrameBorder) * ppp) / ppp,
                       std::round((y + kFrameBorder) * ppp) / ppp};

    // The frame takes 7 from both sides. For 800 x 400 texels at one pixel per point in a 400 x
    // 200 box, across is 386 / 800 = 0.4825 and down is 186 / 400 = 0.465, so the picture becomes
    // 372 x 186.
    const float across = (box_width - 2.0f * kFrameBorder) / natural_width;
    const float down = (box_height - 2.0f * kFrameBorder) / natural_height;
    float scale = std::isnan(down) ? across : std::min(across, down);
    // Never enlarged; and a box too small for the frame, or a picture
    // without texels, shows nothing rather than a picture turned inside out.
    scale = std::isnan(scale) ? 0.0f : std::clamp(scale, 0.0f, 1.0f);

    // The size is rounded to whole physical pixels too, so the far edges meet the grid like the
    // origin.
    const Rect picture{origin.x, origin.y, origin.x + std::round(scale * texels_wide) / ppp,
                       origin.y + std::round(scale * texels_high) / ppp};
    // The frame fills the picture's area, so it has to be drawn before the image.
    const Rect frame = chamfered_frame(canvas, picture);
    painter.image(texture, picture, {0.0f, 0.0f}, {1.0f, 1.0f}, kUntinted);
    sunken_edge(canvas, picture);
    return frame;
}

void sunken_edge(MenuCanvas& canvas, const Rect& rect) {
    Painter& painter = canvas.painter;
    const float left = rect.x0 - 1.0f;
    const float top = rect.y0 - 1.0f;
    const float right = rect.x1 + 1.0f;
    const float bottom = rect.y1 + 1.0f;
    // Centred 1 above the rect and 2 wide, this line ends exactly at the picture's top and hides
    // none of it.
    painter.line({left, top}, {right, top}, 2.0f, kBlack170);
    painter.line({left, top}, {left, bottom}, 1.0f, kBlack130);
    painter.line({left, bottom}, {right, bottom}, 1.0f, kPictureBottomEdge);
    painter.line({right, top}, {right, bottom}, 1.0f, kPictureRightEdge);
}

}  // namespace kr::menu
