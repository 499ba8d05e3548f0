#pragma once

// How the menu shows what it draws: every screen, prompt and dialog runs in
// one of the menu's two windows on a drawing context of its own.

#include <functional>

#include "menu/menu_canvas.h"
#include "menu/menu_frame.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The 1280 x 720 canvas centred on the screen.
Rect centred_canvas(const Rect& screen);

// Runs `page` in the layer's window of the running frame (the central panel,
// or the overlay "kr-menu-layer" on the foreground order) on a drawing
// context holding the toolkit's screen, the canvas centred on it, the
// covered flag, no sounds and no hovered widget; then appends the sounds the
// page queued to the state's queue, and its hovered widget, when there is
// one, becomes the state's.
void modal_layer(MenuUi& ui, const MenuFrameHooks& hooks, MenuState& state, MenuLayer layer,
                 bool covered, const std::function<void(MenuCanvas&)>& page);

}  // namespace kr::menu
