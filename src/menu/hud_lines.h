#pragma once

// The bottom-left corner of the HUD: the message lines with the player
// names in their colours, and the chat input with its badge and caret.
// hud_ui draws them last.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "menu/hud_view.h"
#include "menu/painter.h"

namespace kr::menu {

// A message line split into sections: the highlight names in their colours,
// everything else in `line_colour`. A name matches with its exact bytes
// between word boundaries (a Unicode letter or number on neither side). The
// work is bounded per line, whatever a server sends: the first 256 names,
// names of at most 64 bytes, matches starting in the first 1024 bytes and
// at most 256 x 64 name tests; the rest of the line stays plain.
std::vector<TextSection> line_sections(std::string_view text, Rgba line_colour,
                                       std::span<const HighlightName> names);

// The index of the name to colour at byte `position`: among names[first]
// (which matches there) and every name after it, the longest that matches,
// the later one of equal length.
std::size_t longest_name_match(std::span<const HighlightName> names, std::string_view text,
                               std::size_t position, std::size_t first);

// The view's message lines.
void draw_message_lines(Painter& painter, const HudView& view);
// The chat input, when the view has one.
void draw_chat_input(Painter& painter, const HudView& view);

}  // namespace kr::menu
