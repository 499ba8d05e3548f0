#pragma once

// The controls a player clicks: the bevelled button and its face, the row
// of exclusive options, the tab strip, the text entry box and the segment
// meter.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/menu_canvas.h"

namespace kr::menu {

enum class ButtonKind : std::uint8_t { Normal, Accent, Primary };

struct ButtonColours {
    Rgba top{};
    Rgba bottom{};
    Rgba highlight{};
    Rgba base{};
    Rgba outline{};
    bool operator==(const ButtonColours&) const = default;
};

struct ButtonFlags {
    bool primary = false;
    bool selected = false;
    bool enabled = true;
};

ButtonColours button_palette(ButtonKind kind, bool lit);
// A rivet of radius r at `at`: its shadow, the head in `head`, two glints.
void rivet(MenuCanvas& canvas, Point at, float r, Rgba head);
// Answers the face rect (it moves when pressed).
Rect button_face(MenuCanvas& canvas, const Rect& rect, ButtonKind kind, bool lit, bool pressed,
                 bool rivets, float cut);
Response menu_button(MenuCanvas& canvas, std::string_view name, const Rect& rect,
                     std::string_view label, ButtonFlags flags, float s);
Response menu_button_indexed(MenuCanvas& canvas, std::string_view name, std::uint64_t index,
                             const Rect& rect, std::string_view label, ButtonFlags flags, float s);
// The index of the option clicked in this frame (the chosen one included).
std::optional<std::size_t> option_row(MenuCanvas& canvas, std::string_view key, const Rect& rect,
                                      std::span<const std::string> labels, std::size_t selected);
// The index of a tab other than the selected one clicked in this frame;
// (x, y) is the strip's bottom-left corner.
std::optional<std::size_t> tab_bar(MenuCanvas& canvas, std::string_view key,
                                   std::span<const std::string> labels, std::size_t selected,
                                   Point at);
void text_entry_box(MenuCanvas& canvas, const Rect& rect, std::string_view text);
void segment_meter(MenuCanvas& canvas, const Rect& rect, float fraction);

}  // namespace kr::menu
