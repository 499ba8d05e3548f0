#pragma once

// Help (the keys and the rules) and the credits, under two tabs.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> help_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> credits_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

// The strip of the two tabs, 0 "How to play" (Help) and 1 "Credits", on the
// top edge of `panel`. A click on the other tab starts the menu again from
// its root with that screen over it: [Pause, X] in the in-game menu, whose
// stack starts at Pause, [MainMenu, X] everywhere else.
void help_tabs(MenuCanvas& canvas, MenuState& state, std::size_t selected, const Rect& panel);

// The credits text as shown: without markup and without control characters
// but tab and line feed (so a CR LF end is a line feed), and every
// "{product}" replaced by the product name.
std::string prepare_credits(std::string_view text);
// The lines of a prepared text: one per line feed, plus one when text
// follows the last line feed.
std::size_t credits_line_count(std::string_view text);
// Paints the lines of a prepared text that overlap `content`, line i with
// its top at content.y0 + line_height * i - offset, centred, the first in
// gold; clipped to `content`.
void credits_lines(MenuCanvas& canvas, const Rect& content, std::string_view text,
                   float line_height, float offset);

}  // namespace kr::menu
