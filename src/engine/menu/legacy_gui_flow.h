#pragma once

#include "engine/host/host.h"
#include "engine/menu/menu_states.h"
#include "gameplay/host_hooks.h"

// The earlier game's flow turned into the menu: its scripts drive the screen
// by naming GUIs (the content of the legacy dialog stack, legacy_gui.h) and
// raise the pause, help and vote-menu requests; once per frame, before the
// menu is drawn, that becomes the menu's mode, the shell's screens, the
// overlay over a running game and the end of a match for the results.
// Engine thread only, between host ticks.
namespace kr::engine {

// Follows the legacy GUIs for this frame. A new content GUI (none when the
// stack is empty) sets the mode (InGame for play and the end-game screen,
// Shell otherwise), drops the overlay, records the results for the end-game
// screen and moves the shell to the matching screen; a game or a load left
// for another GUI puts the shell back on the main menu (the player screen
// for "loadPlayerGui"). Then the three requests are taken: pause and vote
// open their overlay over a game (a vote finding one already open ends the
// frame's steps), help pushes Help in the shell, and once the player has
// left the high scores of a finished solo game, that game is left.
void show_legacy_gui(MenuStates& menus, HostContext& host, gameplay::HostHooks& hooks);

// Whether a menu is on screen: always in the shell; over a game only with
// an overlay, a pending dialog or the match's results up. The menu's frame,
// the window's input routing and its mouse capture all ask this.
bool menu_on_screen(const MenuStates& menus, const LegacyGuiPart& legacy);

// The menu state the frame shows: the shell's, or over a game the overlay,
// else the pending dialog's, else the results'.
menu::MenuState& shown_menu_state(MenuStates& menus, const LegacyGuiPart& legacy);
const menu::MenuState& shown_menu_state(const MenuStates& menus, const LegacyGuiPart& legacy);

}  // namespace kr::engine
