/*
 * Draws the menu's controls anew in each frame and reports clicks on them. The caller passes in
 * what is selected and gets back a Response or the index of a click, so no state is kept here; the
 * entry box and the meter only draw. Both public button functions obtain the interaction first and
 * hand it to button, which paints through button_face; option_row borrows that face for its chosen
 * cell. Shapes are painted back to front, so the order of the drawing calls decides what covers
 * what.
 */
#include "menu/buttons.h"

#include <algorithm>
#include <cmath>

#include "menu/panels.h"
#include "menu/theme.h"

namespace kr::menu {
namespace {

// How much a lit face lightens; the gold face less, or it washes out.
constexpr float kLitAmount = 0.07f;
constexpr float kPrimaryLitAmount = 0.8f * kLitAmount;

constexpr float kButtonCut = 7.0f;
// A button this large carries rivets.
constexpr float kRivetMinHeight = 40.0f;
constexpr float kRivetMinWidth = 90.0f;

constexpr Rgba kTextOnGold = opaque(0x1D1B10);
constexpr Rgba kOutline = opaque(0x101210);

// The tab strip: tab height, the selected tab's extra height, the room
// around a label, where the first tab starts and the gap between tabs.
constexpr float kTabHeight = 36.0f;
constexpr float kTabRaise = 4.0f;
constexpr float kTabPadding = 40.0f;
constexpr float kTabIndent = 14.0f;
constexpr float kTabGap = 4.0f;
constexpr float kTabLabelSize = 24.0f;
constexpr float kTabIdleLabelSize = 22.0f;
constexpr Rgba kTabBase = opaque(0x2E322C);

constexpr float kEntryTextSize = 30.0f;
// The caret blinks within this many seconds even when nothing else changes.
constexpr double kCaretRepaint = 0.25;

constexpr int kMeterSegments = 12;

// Each colour channel moved towards white by w (w >= 0) or towards black
// by -w; alpha kept.
Rgba shade(Rgba c, float w) {
    Rgba out = c;
    for (int i = 0; i < 3; ++i) {
        const float v = static_cast<float>(c[i]);
        // A channel of 100 goes to about 111 with w = 0.07 and to 80 with w = -0.2.
        out[i] = colour_channel(w >= 0.0f ? v + w * (255.0f - v) : v * (1.0f + w));
    }
    return out;
}

// Limits a corner cut to half the shorter side, beyond which the cuts of two corners would
// overlap: a wanted 7 on a rect 10 high becomes 5.
float clamped_cut(const Rect& r, float wanted) {
    return std::min({wanted, r.width() / 2.0f, r.height() / 2.0f});
}

void fill(MenuCanvas& canvas, std::span<const Point> points, Rgba colour) {
    canvas.painter.convex_polygon(points, colour);
}

void stroke(MenuCanvas& canvas, std::span<const Point> points, bool closed, float width,
            Rgba colour) {
    canvas.painter.polyline(points, closed, width, colour);
}

// A face's rivet: its head a shade darker than the face under it.
void face_rivet(MenuCanvas& canvas, Point at, float r, Rgba face) {
    Rgba head = face;
    for (int i = 0; i < 3; ++i) {
        head[i] = colour_channel(static_cast<float>(face[i]) * 0.9f);
    }
    rivet(canvas, at, r, head);
}

// Paints a button whose interaction the caller has already obtained, and returns that response
// with the clicks of a disabled button removed.
Response button(MenuCanvas& canvas, Response response, const Rect& rect, std::string_view label,
                ButtonFlags flags, float s) {
    // A disabled button is shown, never used: whatever the toolkit sensed,
    // it neither presses nor clicks.
    if (!flags.enabled) {
        response.pressed = false;
        response.clicked = false;
        response.double_clicked = false;
    }
    // hovered is left as reported even for a disabled button, so the enabled flag has to be tested
    // again here.
    const bool lit = flags.enabled && (response.hovered || flags.selected);
    const bool primary = flags.enabled && flags.primary;
    const bool rivets = rect.height() >= kRivetMinHeight && rect.width() >= kRivetMinWidth;
    const Rect face = button_face(canvas, rect, primary ? ButtonKind::Primary : ButtonKind::Normal,
                                  lit, response.pressed, rivets, kButtonCut);
    if (flags.selected && flags.enabled && !flags.primary) {
        const auto ring = chamfer_octagon(rect, clamped_cut(rect, kButtonCut));
        stroke(canvas, ring, true, 1.5f, kThemeGold);
    }
    const Rgba colour = !flags.enabled ? kThemeTextDim
                        : primary      ? kTextOnGold
                        : lit          ? kThemeTextBright
                                       : kThemeText;
    // Centring on the face makes the label sink with it: for a button 40 high the centre goes from
    // 19 to 20.5 below the top when pressed.
    const Point c = centre_of(face);
    screen_title(canvas, c.x, c.y, label, s, colour, kCentre);
    return response;
}

// The six points of a tab from its bottom-left corner round its cut top.
std::array<Point, 6> tab_outline(float l, float t, float r, float b) {
    // The base corners come first and last, so an open stroke leaves the bottom free, and tab_bar
    // can lengthen the tab by moving front and back.
    return {{{l, b}, {l, t + 7.0f}, {l + 7.0f, t}, {r - 7.0f, t}, {r, t + 7.0f}, {r, b}}};
}

}  // namespace

void rivet(MenuCanvas& canvas, Point at, float r, Rgba head) {
    Painter& p = canvas.painter;
    p.circle_filled({at.x + 0.4f, at.y + 0.8f}, r + 0.7f, {0, 0, 0, 170});
    p.circle_filled(at, r, head);
    p.circle_filled({at.x - 0.25f * r, at.y - 0.3f * r}, 0.62f * r, {133, 133, 133, 60});
    p.circle_filled({at.x - 0.35f * r, at.y - 0.4f * r}, 0.28f * r, {189, 189, 189, 130});
}

ButtonColours button_palette(ButtonKind kind, bool lit) {
    ButtonColours c;
    switch (kind) {
        case ButtonKind::Normal:
            c = {opaque(0x454A43), opaque(0x2F332D), opaque(0x6E716C), opaque(0x181A17),
                 opaque(0x101210)};
            break;
        case ButtonKind::Accent:
            c = {opaque(0x58602F), opaque(0x4B5127), opaque(0xCEBD5A), opaque(0x242813),
                 opaque(0xAB9B3D)};
            break;
        case ButtonKind::Primary:
            c = {opaque(0xCFBF5E), opaque(0xA9993C), opaque(0xEAE3B9), opaque(0x50491D),
                 opaque(0x1A1708)};
            break;
    }
    // Only the two gradient colours of the face lighten; highlight, base and outline stay the
    // same. The Normal top's red channel, 0x45 or 69, becomes about 82.
    if (lit) {
        const float amount = kind == ButtonKind::Primary ? kPrimaryLitAmount : kLitAmount;
        c.top = shade(c.top, amount);
        c.bottom = shade(c.bottom, amount);
    }
    return c;
}

Rect button_face(MenuCanvas& canvas, const Rect& rect, ButtonKind kind, bool lit, bool pressed,
                 bool rivets, float cut) {
    const float w = rect.width();
    const float h = rect.height();
    // The strip left free below the face shows the base colour and gives the button its thickness:
    // 5% of the height, held between 2 and 4, so 3 for a height of 60. Pressed, the face starts 2
    // lower and leaves a strip of 1.
    const Rect face = pressed ? Rect{rect.x0, rect.y0 + 2.0f, rect.x1, rect.y1 - 1.0f}
                              : Rect{rect.x0, rect.y0, rect.x1,
                                     rect.y1 - std::min(4.0f, std::max(2.0f, 0.05f * h))};
    const float face_h = face.height();
    const ButtonColours colours = button_palette(kind, lit);
    const float c = clamped_cut(rect, cut);

    const Rect dropped{rect.x0, rect.y0 + 2.0f, rect.x1, rect.y1 + 2.0f};
    fill(canvas, chamfer_octagon(dropped, c), {0, 0, 0, 70});
    fill(canvas, chamfer_octagon(rect, c), colours.base);
    gradient_polygon(canvas, chamfer_octagon(face, std::min(c, face_h / 2.0f)), face.y0, face.y1,
                     colours.top, colours.bottom, false);
    // The lip is inset by half a unit on each side, hence the 1 taken off before halving.
    const float e = std::min({cut - 0.2f, (w - 1.0f) / 2.0f, (face_h - 1.0f) / 2.0f});
    const Rect lip{face.x0 + 0.5f, face.y0 + 0.5f, face.x1 - 0.5f, face.y1 - 0.5f};
    stroke(canvas, chamfer_top_edge(lip, e), false, 1.0f, colours.highlight);
    stroke(canvas, chamfer_octagon(rect, c), true, 1.0f, colours.outline);

    if (rivets) {
        // A face 80 high gets rivets of radius 2.88; the limits take over below about 61 and above
        // about 94.
        const float r = std::clamp(0.036f * face_h, 2.2f, 3.4f);
        // Keeps the rivet clear of the cut corner: with a cut of 7 and a radius of 2.2 the centre
        // lies 10.4 from both edges.
        const float m = 0.6f * cut + r + 4.0f;
        const Point centres[] = {{rect.x0 + m, face.y0 + m},
                                 {rect.x1 - m, face.y0 + m},
                                 {rect.x0 + m, face.y1 - m},
                                 {rect.x1 - m, face.y1 - m}};
        for (const Point& at : centres) {
            // The head starts from the gradient's colour at its own height, so upper and lower
            // rivets each match the face around them.
            face_rivet(canvas, at, r,
                       gradient_colour(at.y, face.y0, face.y1, colours.top, colours.bottom));
        }
    }
    return face;
}

// The whole rect takes part in the interaction, not the painted face, so the sensitive area does
// not shift when the button is pressed.
Response menu_button(MenuCanvas& canvas, std::string_view name, const Rect& rect,
                     std::string_view label, ButtonFlags flags, float s) {
    return button(canvas, interact_named(canvas, name, rect, flags.enabled), rect, label, flags, s);
}

// For several buttons under one name, told apart by the index, which must therefore differ between
// them.
Response menu_button_indexed(MenuCanvas& canvas, std::string_view name, std::uint64_t index,
                             const Rect& rect, std::string_view label, ButtonFlags flags, float s) {
    return button(canvas, interact_id(canvas, name, index, rect, flags.enabled), rect, label, flags,
                  s);
}

std::optional<std::size_t> option_row(MenuCanvas& canvas, std::string_view key, const Rect& rect,
                                      std::span<const std::string> labels, std::size_t selected) {
    framed_panel(canvas, rect, opaque(0x10120F), opaque(0x20221F), kThemeWellBorder, 4.0f);
    const std::size_t n = labels.size();
    const float x0 = rect.x0 + 2.0f;
    const float x1 = rect.x1 - 2.0f;
    const float y0 = rect.y0 + 2.0f;
    const float y1 = rect.y1 - 2.0f;
    // The maximum avoids dividing by zero for an empty row, which still shows its panel. A rect
    // 304 wide with three labels gives cells of 100.
    const float d = (x1 - x0) / static_cast<float>(std::max<std::size_t>(n, 1));
    // The chosen cell's face stands on its own, so the separators on both
    // its sides are left out.
    for (std::size_t i = 1; i < n; ++i) {
        // Separator i stands between cells i - 1 and i, so with cell 1 chosen, separators 1 and 2
        // are skipped.
        if (i == selected || i == selected + 1) {
            continue;
        }
        const float x = x0 + static_cast<float>(i) * d;
        canvas.painter.line({x, y0 + 6.0f}, {x, y1 - 6.0f}, 1.0f, {0, 0, 0, 160});
        canvas.painter.line({x + 1.0f, y0 + 6.0f}, {x + 1.0f, y1 - 6.0f}, 1.0f, opaque(0x333532));
    }
    if (n == 0) {
        return std::nullopt;
    }

    // The text stops growing at 23, reached at a height of about 37; the dot's radius follows the
    // text but does not fall below 3.5.
    const float s = std::min(0.62f * rect.height(), 23.0f);
    const float r = std::max(0.22f * s, 3.5f);
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < n; ++i) {
        // A selected index past the end matches no cell, so the row then shows no choice.
        const bool chosen = i == selected;
        const Rect cell{x0 + static_cast<float>(i) * d, y0, x0 + static_cast<float>(i + 1) * d, y1};
        const Response response = interact_id(canvas, key, i, cell, !chosen);
        Rect area = cell;
        if (chosen) {
            area = button_face(canvas, cell, ButtonKind::Accent, false, false, false, 3.0f);
        } else if (response.hovered) {
            canvas.painter.rect_filled({cell.x0 + 1.0f, y0 + 1.0f, cell.x1 - 1.0f, y1 - 1.0f},
                                       {66, 66, 66, 14}, 2.0f);
        }

        const Point c = centre_of(area);
        const float m = measure_text(canvas, labels[i], s);
        // Dot, gap of 8 and text are centred as one group: a radius of 5 and a text 62 wide make
        // 80, so the group starts 40 left of the centre.
        const float left = c.x - (m + 8.0f + 2.0f * r) / 2.0f;
        const Point dot{left + r, c.y};
        Rgba label_colour;
        if (chosen) {
            canvas.painter.circle_filled(dot, r + 1.0f, {0, 0, 0, 140});
            canvas.painter.circle_filled(dot, r, kThemeGold);
            canvas.painter.circle_filled({dot.x - 0.3f * r, dot.y - 0.3f * r}, 0.35f * r,
                                         {182, 182, 182, 120});
            label_colour = kThemeTextBright;
        } else {
            canvas.painter.circle(dot, r, 1.5f, response.hovered ? kThemeText : kThemeTextDim);
            label_colour = response.hovered ? kThemeText : kThemeTextSecondary;
        }
        field_label(canvas, left + 2.0f * r + 8.0f, c.y, labels[i], s, label_colour, kLeftCentre);
        if (response.clicked && !clicked) {
            clicked = i;
        }
    }
    return clicked;
}

std::optional<std::size_t> tab_bar(MenuCanvas& canvas, std::string_view key,
                                   std::span<const std::string> labels, std::size_t selected,
                                   Point at) {
    std::optional<std::size_t> clicked;
    // Every tab is as wide as its label at the selected size, so the strip
    // keeps its place whichever tab is selected.
    float l = at.x + kTabIndent;
    // The strip grows upwards from at.y: with 100 there, idle tabs start at 64 and the selected
    // one at 60.
    const float b = at.y;
    const float t = b - kTabHeight;
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const float r = l + measure_display_text(canvas, labels[j], kTabLabelSize) + kTabPadding;
        const bool current = j == selected;
        const float top = current ? t - kTabRaise : t;
        // The sensitive area includes the raised part of the selected tab; the gaps between tabs
        // belong to none.
        const Response response = interact_id(canvas, key, j, {l, top, r, b}, !current);
        if (current) {
            // The shadow reaches 2 beyond either side, which stays inside the gap of 4 to the
            // neighbouring tabs.
            const Point shadow[] = {{l - 2.0f, b - 1.0f},   {l - 2.0f, top + 6.0f},
                                    {l + 5.0f, top - 1.0f}, {r - 5.0f, top - 1.0f},
                                    {r + 2.0f, top + 6.0f}, {r + 2.0f, b - 1.0f}};
            fill(canvas, shadow, {0, 0, 0, 60});
            // The face reaches below the base line, over the panel beneath.
            auto face = tab_outline(l, top, r, b);
            face.front().y = b + 2.5f;
            face.back().y = b + 2.5f;
            gradient_polygon(canvas, face, top, b, opaque(0x474B45), opaque(0x383C37), true);
            // Built afresh with b, as only the fill may reach below the base line; left open, so
            // no line parts the tab from the panel.
            stroke(canvas, tab_outline(l, top, r, b), false, 1.0f, kOutline);
            const float f = std::min({6.4f, (r - l - 3.0f) / 2.0f, (b - top - 3.0f) / 2.0f});
            stroke(canvas, chamfer_top_edge({l + 1.5f, top + 1.5f, r - 1.5f, b - 1.5f}, f), false,
                   2.0f, kThemeGold);
            canvas.painter.line({l + 1.0f, top + 8.0f}, {l + 1.0f, b + 1.0f}, 1.0f,
                                opaque(0x585B56));
            screen_title(canvas, (l + r) / 2.0f, (top + b) / 2.0f + 1.0f, labels[j], kTabLabelSize,
                         kThemeTextBright, kCentre);
        } else {
            // Both gradient ends stay darker than kTabBase: the shades are -0.04 and -0.22 when
            // hovered, -0.18 and -0.36 otherwise.
            const float v = response.hovered ? -0.06f : -0.20f;
            gradient_polygon(canvas, tab_outline(l, t, r, b), t, b, shade(kTabBase, 0.02f + v),
                             shade(kTabBase, v - 0.16f), true);
            const float f = std::min({6.6f, (r - l - 2.0f) / 2.0f, (b - t - 2.0f) / 2.0f});
            stroke(canvas, chamfer_top_edge({l + 1.0f, t + 1.0f, r - 1.0f, b - 1.0f}, f), false,
                   1.0f, shade(kTabBase, response.hovered ? 0.2f : 0.06f));
            stroke(canvas, tab_outline(l, t, r, b), false, 1.0f, kOutline);
            canvas.painter.line({l, b - 1.0f}, {r, b - 1.0f}, 2.0f, {0, 0, 0, 90});
            screen_title(canvas, (l + r) / 2.0f, (t + b) / 2.0f, labels[j], kTabIdleLabelSize,
                         response.hovered ? kThemeText : kThemeTextSecondary, kCentre);
            if (response.clicked && !clicked) {
                clicked = j;
            }
        }
        // A label 60 wide gives a tab of 100, so the next tab starts 104 further on.
        l = r + kTabGap;
    }
    return clicked;
}

// Draws the text and a caret at its end; nothing is typed or changed here.
void text_entry_box(MenuCanvas& canvas, const Rect& rect, std::string_view text) {
    framed_panel(canvas, rect, kThemeWellTop, kThemeWellBottom, kThemeGold, 4.0f);
    const float cy = (rect.y0 + rect.y1) / 2.0f;
    const Rect box =
        field_label(canvas, rect.x0 + 12.0f, cy, text, kEntryTextSize, kThemeText, kLeftCentre);
    // Shown for the first half of every second.
    const double t = canvas.ui.input().time;
    // At 3.2 seconds the truncated double is 6, which is even, and the caret shows; at 3.7 it is 7
    // and the caret is hidden.
    if (std::fmod(std::trunc(2.0 * t), 2.0) == 0.0) {
        // The caret follows the right edge of the drawn text; empty text gets a fixed place near
        // the left border.
        const float cx = text.empty() ? rect.x0 + 13.0f : box.x1 + 3.0f;
        canvas.painter.line({cx, rect.y0 + 9.0f}, {cx, rect.y1 - 9.0f}, 2.0f, kThemeGold);
    }
    // Half the length of a blink phase, so that a change of phase is not missed for long.
    canvas.ui.request_repaint(kCaretRepaint);
}

void segment_meter(MenuCanvas& canvas, const Rect& rect, float fraction) {
    framed_panel(canvas, rect, kThemeWellTop, kThemeWellBottom, kThemeWellBorder, 0.0f);
    const float w = (rect.width() - 2.0f) / static_cast<float>(kMeterSegments);
    const float lit = std::clamp(fraction, 0.0f, 1.0f);
    for (int i = 0; i < kMeterSegments; ++i) {
        // A segment lights once the fraction reaches its middle (a fraction
        // that is no number lights none).
        if (!((static_cast<float>(i) + 0.5f) / static_cast<float>(kMeterSegments) <= lit)) {
            continue;
        }
        // A rect 122 wide gives a pitch of 10: segments are 8 wide with gaps of 2, and the last
        // ends 2 before the right edge.
        const float xa = rect.x0 + 2.0f + static_cast<float>(i) * w;
        const float xb = rect.x0 + static_cast<float>(i) * w + w;
        const float ya = rect.y0 + 2.0f;
        const float yb = rect.y1 - 2.0f;
        const Point corners[] = {{xa, ya}, {xb, ya}, {xb, yb}, {xa, yb}};
        gradient_polygon(canvas, corners, ya, yb, opaque(0xCEBD5A), opaque(0x978936), false);
    }
}

}  // namespace kr::menu
