/*
 * Each call paints one control for the current frame, asks the canvas for the pointer's response
 * under an id built from the caller's name, and hands the result back as a flag, a step or an edit
 * through a reference. An entry field takes two calls: entry_field shows the string and reports
 * the click, while apply_typed_text changes the string. The latter knows nothing of focus and
 * reads the whole frame's input, so it belongs to the focused field alone. value_stepper is built
 * from two stepper_arrow calls, and check_box paints the box for both on_off_toggle and tick_row.
 */
#include "menu/screens/form_controls.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "gameplay/script_text.h"
#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/theme.h"
#include "platform/utf8.h"

namespace kr::menu {

namespace {

constexpr Rgba kTickTop = opaque(0xD1C163);
constexpr Rgba kTickBottom = opaque(0xA1923A);
constexpr Rgba kTickOutline{0, 0, 0, 120};

// Entry field.
constexpr float kFieldCut = 4.0f;
// Taken off the width before eliding: 12 for the left inset and 18 on the right, where the caret
// needs 3 of gap and 2 of its own.
constexpr float kFieldPadding = 30.0f;
constexpr float kFieldTextInset = 12.0f;
constexpr float kFieldTextSize = 24.0f;
constexpr float kHintSize = 22.0f;
constexpr float kCaretGap = 3.0f;
constexpr float kCaretEmptyInset = 13.0f;
constexpr float kCaretMargin = 8.0f;
constexpr float kCaretWidth = 2.0f;
// Four frames a second at least, so the caret blinks without input.
constexpr double kCaretRepaintSeconds = 0.25;

// Value stepper.
constexpr float kStepperGap = 4.0f;
constexpr float kStepperCut = 3.0f;
constexpr float kArrowCut = 4.0f;
// Shares that size the arrow from its square: with a height of 40, w is 8, so the tip lies 8 from
// the centre and the base 6.4 on the other side.
constexpr float kArrowHalfShare = 0.2f;
constexpr float kArrowBaseShare = 0.8f;
constexpr float kValueSize = 24.0f;

// Check box, toggle and tick row.
constexpr float kBoxCut = 3.0f;
constexpr float kTickInsetShare = 0.22f;
constexpr float kTickCut = 2.0f;
constexpr float kToggleBoxShare = 0.72f;
constexpr float kToggleBoxMin = 22.0f;
constexpr float kToggleBoxMax = 30.0f;
constexpr float kToggleLabelGap = 12.0f;
constexpr float kToggleLabelSize = 24.0f;
constexpr float kTickBox = 24.0f;
constexpr float kTickLabelOffset = 34.0f;
constexpr float kTickLabelSize = 20.0f;

// Shortened by whole characters to fit with "..." beside it: from its end
// while unfocused (the start stays in view), from its start while focused
// (the end, where typing happens, stays in view).
std::string fitted_field_text(MenuCanvas& canvas, const std::string& shown, float available,
                              bool focused) {
    return focused ? elide_start(canvas, shown, kFieldTextSize, available)
                   : elide_end(canvas, shown, kFieldTextSize, available);
}

// Covers the control codes below the space, DEL and the range 128 to 159, so line breaks and tabs
// in the typed text cannot enter a one-line field.
bool dropped_when_typed(char32_t cp) {
    return cp < 32 || (cp >= 127 && cp <= 159);
}

}  // namespace

bool entry_field(MenuCanvas& canvas, std::string_view name, const Rect& rect, std::string_view text,
                 std::string_view hint, bool focused, bool masked) {
    const Response response = interact_hashed(canvas, "field", name, rect, true);
    framed_panel(canvas, rect, kThemeWellTop, kThemeWellBottom,
                 focused || response.hovered ? kThemeGold : kThemeWellBorder, kFieldCut);

    // One star per character, not per byte, so a two-byte letter shows as one star.
    std::string shown =
        masked ? std::string(gameplay::count_chars(text), '*') : to_valid_utf8(text);
    shown = fitted_field_text(canvas, shown, rect.width() - kFieldPadding, focused);

    const float x = rect.x0 + kFieldTextInset;
    const float cy = (rect.y0 + rect.y1) * 0.5f;
    // Stays empty when no text was painted; the caret then stands at a fixed inset instead of
    // after the text.
    std::optional<Rect> painted;
    if (!shown.empty()) {
        painted = field_label(canvas, x, cy, shown, kFieldTextSize, kThemeText, kLeftCentre);
    } else if (!focused) {
        field_label(canvas, x, cy, hint, kHintSize, kThemeTextDim, kLeftCentre);
    }

    if (focused) {
        const double t = canvas.ui.input().time;
        // Half a second on, half a second off: at 0.3 s the product truncates to 0 and the caret
        // shows, at 0.7 s to 1 and it hides, at 1.2 s to 2 and it shows again.
        if (static_cast<std::int64_t>(2.0 * t) % 2 == 0) {
            const float caret_x = painted ? painted->x1 + kCaretGap : rect.x0 + kCaretEmptyInset;
            canvas.painter.line({caret_x, rect.y0 + kCaretMargin},
                                {caret_x, rect.y1 - kCaretMargin}, kCaretWidth, kThemeGold);
        }
        // Asked for in the hidden half too, or nothing would bring the caret back while the user
        // is idle.
        canvas.ui.request_repaint(kCaretRepaintSeconds);
    }
    return response.clicked;
}

void apply_typed_text(MenuCanvas& canvas, std::string& text, std::size_t limit, TypedKeys& keys) {
    const MenuInput& input = canvas.ui.input();
    // Comes before the count, so that the limit and Backspace work on whole characters.
    if (!is_valid_utf8(text)) {
        text = to_valid_utf8(text);
    }
    std::size_t held = gameplay::count_chars(text);
    const std::string_view typed = input.text;
    // Typing and the editing keys act in the order they came: a key takes
    // effect after the text typed before it.
    std::size_t pos = 0;
    // Consumes the typed bytes up to `end`. `pos` only moves forward, so no character is entered
    // twice, and an offset beyond the text is cut to its size.
    const auto type_until = [&](std::size_t end) {
        end = std::min(end, typed.size());
        while (pos < end) {
            const Decoded d = decode_utf8(typed.substr(0, end), pos);
            pos += d.len;
            // The character is already consumed here, so one that is dropped or over the limit is
            // lost, not kept for later. A string that starts out longer than the limit is not cut;
            // it merely takes nothing more.
            if (dropped_when_typed(d.cp) || held >= limit) {
                continue;
            }
            append_utf8(text, d.cp);
            ++held;
        }
    };
    // With "abc" typed and Backspace pressed after two bytes, "ab" goes in, "b" comes off, then
    // "c" follows: "ac". Enter, Escape and Tab only raise flags and do not stop the loop, so text
    // typed after them still goes in.
    for (const MenuKeyPress& press : input.keys) {
        type_until(press.text_before);
        switch (press.key) {
            case MenuKey::Escape:
                keys.escape = true;
                break;
            case MenuKey::Tab:
                keys.tab = true;
                break;
            case MenuKey::Enter:
                keys.enter = true;
                break;
            case MenuKey::Backspace:
                text.resize(drop_last_character(text).size());
                // Recounted so that text typed later in the same frame can use the room just
                // freed.
                held = gameplay::count_chars(text);
                break;
            default:
                break;
        }
    }
    // The text after the last key, or all of it when no key was pressed.
    type_until(typed.size());
}

// The arrows are squares as wide as the row is high, so a 200 x 40 row leaves the well from 44 to
// 156. The value painted is the one passed in; the caller applies the step afterwards, including
// its range or wrapping.
int value_stepper(MenuCanvas& canvas, std::string_view name, const Rect& rect,
                  std::string_view value) {
    const float h = rect.height();
    const Rect middle{rect.x0 + h + kStepperGap, rect.y0, rect.x1 - h - kStepperGap, rect.y1};
    well_panel(canvas, middle, kStepperCut);
    const Response left =
        stepper_arrow(canvas, name, 0, {rect.x0, rect.y0, rect.x0 + h, rect.y0 + h}, true);
    const Response right =
        stepper_arrow(canvas, name, 1, {rect.x1 - h, rect.y0, rect.x1, rect.y0 + h}, false);
    const Point c = centre_of(middle);
    field_label(canvas, c.x, c.y, value, kValueSize, kThemeText, kCentre);
    if (right.clicked) {
        return 1;
    }
    return left.clicked ? -1 : 0;
}

Response stepper_arrow(MenuCanvas& canvas, std::string_view name, std::uint32_t index,
                       const Rect& square, bool points_left) {
    std::string key(name);
    // Keeps the ids of two arrows under the same name apart, even if a caller gives both the same
    // index.
    key += points_left ? "<" : ">";
    const Response response = interact_id(canvas, key, index, square, true);
    const Rect face = button_face(canvas, square, ButtonKind::Normal, response.hovered,
                                  response.pressed, false, kArrowCut);
    const Point c = centre_of(face);
    const float w = kArrowHalfShare * square.height();
    const float base = points_left ? c.x + kArrowBaseShare * w : c.x - kArrowBaseShare * w;
    const float tip = points_left ? c.x - w : c.x + w;
    const std::array<Point, 3> triangle{Point{tip, c.y}, Point{base, c.y - w},
                                        Point{base, c.y + w}};
    canvas.painter.convex_polygon(triangle, response.hovered ? kThemeGold : kThemeTextSecondary);
    return response;
}

void check_box(MenuCanvas& canvas, const Rect& rect, bool ticked, bool hovered) {
    framed_panel(canvas, rect, kThemeWellTop, kThemeWellBottom,
                 hovered ? kThemeGold : kThemeWellBorder, kBoxCut);
    if (!ticked) {
        return;
    }
    const float inset = kTickInsetShare * rect.width();
    const Rect inner{rect.x0 + inset, rect.y0 + inset, rect.x1 - inset, rect.y1 - inset};
    // The corner cut may not exceed half of either side, or the octagon's corners would cross in a
    // tiny box. A 24-wide box has an inset of 5.28 and an inner side of 13.44, so the full cut of
    // 2 applies.
    const float cut =
        std::max(0.0f, std::min({kTickCut, inner.width() * 0.5f, inner.height() * 0.5f}));
    const std::array<Point, 8> outline = chamfer_octagon(inner, cut);
    gradient_polygon(canvas, outline, inner.y0, inner.y1, kTickTop, kTickBottom, false);
    canvas.painter.polyline(outline, true, 1.0f, premultiply(kTickOutline));
}

void on_off_toggle(MenuCanvas& canvas, std::string_view name, const Rect& rect, bool& value) {
    // A row 36 high gives a box of 25.92; a row of 20 is raised to 22 and one of 50 is held at 30.
    const float s = std::clamp(kToggleBoxShare * rect.height(), kToggleBoxMin, kToggleBoxMax);
    const float cy = (rect.y0 + rect.y1) * 0.5f;
    const Rect box{rect.x0, cy - s * 0.5f, rect.x0 + s, cy + s * 0.5f};
    const Response response = interact_named(canvas, name, rect, true);
    // Flipped before painting, so the box and its word show the new state in the frame of the
    // click.
    if (response.clicked) {
        value = !value;
    }
    check_box(canvas, box, value, response.hovered);
    field_label(canvas, rect.x0 + s + kToggleLabelGap, cy, value ? "On" : "Off", kToggleLabelSize,
                value ? kThemeText : kThemeTextSecondary, kLeftCentre);
}

bool tick_row(MenuCanvas& canvas, std::string_view name, const Rect& rect, std::string_view label,
              bool& value, bool enabled) {
    const Response response = interact_hashed(canvas, "tick", name, rect, enabled);
    const float cy = (rect.y0 + rect.y1) * 0.5f;
    const Rect box{rect.x0, cy - kTickBox * 0.5f, rect.x0 + kTickBox, cy + kTickBox * 0.5f};
    // A disabled row looks unticked whatever `value` holds, and the value itself is left alone, so
    // it shows again once the row is enabled.
    check_box(canvas, box, enabled && value, enabled && response.hovered);
    text_at(canvas, rect.x0 + kTickLabelOffset, cy, label, kTickLabelSize,
            enabled ? kThemeText : kThemeTextDim, rect.width() - kTickLabelOffset);
    // The box is already painted here, so unlike on_off_toggle the new state shows from the next
    // call on.
    if (response.clicked && enabled) {
        value = !value;
        return true;
    }
    return false;
}

Response interact_indexed(MenuCanvas& canvas, const Rect& rect, std::string_view name,
                          std::uint64_t first, std::uint64_t second, bool sounds) {
    // The '#' keeps name and number apart: "a1" with 2 gives "a1#2" and "a" with 12 gives "a#12",
    // which would otherwise both be "a12". The second number goes on as the index.
    std::string key(name);
    key += '#';
    key += std::to_string(first);
    return interact_id(canvas, key, second, rect, sounds);
}

}  // namespace kr::menu
