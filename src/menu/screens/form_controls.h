#pragma once

// The small controls the menu's forms share: the one-line entry field and
// the handler that feeds it typed text, the value stepper, the check box
// with the On/Off toggle and the tick row built on it, the interaction of
// list rows and the names of a list of rows. No control keeps state: the
// text, the value and which field has the focus are the caller's.
// Rectangles are on the 1280 x 720 canvas.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_canvas.h"
#include "menu/painter.h"

namespace kr::menu {

// Paints the field with its text (stars when masked, elided to fit: its
// start while unfocused, its end while focused), the hint while empty and
// unfocused, the blinking caret while focused. True when it was clicked
// this frame; the caller then gives it the focus.
bool entry_field(MenuCanvas& canvas, std::string_view name, const Rect& rect, std::string_view text,
                 std::string_view hint, bool focused, bool masked);

// The keys typing sets; the handler only ever sets them.
struct TypedKeys {
    bool enter = false;
    bool escape = false;
    bool tab = false;
};

// Feeds the frame's typed text to `text`, at most `limit` characters
// (Unicode scalar values), control characters dropped; Backspace takes off
// the last whole character; Enter, Escape and Tab set their flags. The
// frame's text goes before its keys; a `text` that is not UTF-8 is first
// made valid, so it always comes back valid.
void apply_typed_text(MenuCanvas& canvas, std::string& text, std::size_t limit, TypedKeys& keys);

// The value between a left and a right arrow: +1 for a click on the right
// arrow, -1 on the left one, else 0.
int value_stepper(MenuCanvas& canvas, std::string_view name, const Rect& rect,
                  std::string_view value);
Response stepper_arrow(MenuCanvas& canvas, std::string_view name, std::uint32_t index,
                       const Rect& square, bool points_left);

// Paints a box, ticked or not; no interaction.
void check_box(MenuCanvas& canvas, const Rect& rect, bool ticked, bool hovered);
// A box with "On" or "Off" beside it; a click on the row flips `value`.
void on_off_toggle(MenuCanvas& canvas, std::string_view name, const Rect& rect, bool& value);
// A box with a label; a click flips `value` while enabled. True when it
// flipped.
bool tick_row(MenuCanvas& canvas, std::string_view name, const Rect& rect, std::string_view label,
              bool& value, bool enabled);

// The interaction of a list row under an id made of a name and two numbers.
Response interact_indexed(MenuCanvas& canvas, const Rect& rect, std::string_view name,
                          std::uint64_t first, std::uint64_t second, bool sounds);

// The names of a list of rows whose first member is their name, in order.
template <class Row>
std::vector<std::string> collect_row_names(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const Row& row : rows) {
        names.push_back(row.name);
    }
    return names;
}

}  // namespace kr::menu
