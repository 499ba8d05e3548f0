#pragma once

// The plate every shell screen stands on: the steel over the whole window,
// the main menu's darkened mission picture behind the lower part, the header
// plate with the banner, the five tabs and Quit. top_bar draws it all before
// the screen and reports the click; the menu frame turns that into stack
// changes.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// What the bar's clicks picked: a tab (its value the tab group that
// screen_tab_group gives), Quit, or nothing.
enum class TopBarPick : std::uint8_t {
    Play = 0,
    Garage = 1,
    Players = 2,
    Options = 3,
    Help = 4,
    Quit = 5,
    Nothing = 6,
};

// The tabs' captions in tab order.
inline constexpr std::array<std::string_view, 5> kTopBarTabs = {"Play", "Garage", "Players",
                                                                "Options", "Help"};

// How the tab strip fits between the logo and Quit.
struct TabFit {
    // Where the first tab starts.
    float x0 = 0.0f;
    // The captions' size and the padding each tab adds to its caption.
    float size = 30.0f;
    float padding = 40.0f;
};

// Starts at 36 past the logo, and no nearer the canvas's left edge than
// 360; shrinks the padding from 40 by 8 down to 24, then the captions from
// 30 by 3, until the strip ends at 176 before the canvas's right edge or six
// tries are spent (size 18 and padding 24 at the least).
TabFit fit_top_bar_tabs(MenuCanvas& canvas, float logo_right,
                        std::span<const std::string_view> captions);

// Draws the steel, the picture when one is given (the backdrop of the main
// menu's solo mission), the header plate with the banner, the tabs and
// Quit. `under` is the screen the bar belongs to: it lights that screen's
// tab; under Loading, QuitConfirm and the in-game screens, and without a
// current player, the tabs do nothing.
TopBarPick top_bar(MenuCanvas& canvas, Screen under, MenuHost& host, const PainterTexture* picture);

// A soft, dark copy of the picture filling `rect`: 17 copies shifted round
// two rings, each over the ones before at alpha 255 / (n + 1), so the
// result is their even average, cropped to the rect's proportions (centred)
// and darkened towards its top and bottom edges. `aspect` is the picture's
// width over its height.
void menu_backdrop_picture(MenuCanvas& canvas, const Rect& rect, const PainterTexture& texture,
                           float aspect);

}  // namespace kr::menu
