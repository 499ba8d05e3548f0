/*
 * Declares the player list and its two dialogs, which share MenuState: the list opens a dialog by
 * setting its optional name there, and the dialog closes by leaving that name unset.
 */
#pragma once

// The player list with its new-player and delete-player prompts.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> player_select_screen(MenuCanvas& canvas, MenuState& state,
                                               MenuHost& host);
std::optional<MenuAction> new_player_dialog(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> delete_player_dialog(MenuCanvas& canvas, MenuState& state,
                                               MenuHost& host);

}  // namespace kr::menu
