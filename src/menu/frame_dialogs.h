#pragma once

// The two modal dialogs of the menu frame itself, drawn on its overlay over
// the covered screen: the engine's message or question, and the quit
// confirmation shown while QuitConfirm is on top of the stack.

#include <cstdint>
#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The engine's question (No and Yes) or message (OK) with its cleaned text.
// A click sets `answer`: 0 for No, 1 for Yes or OK; the button drawn later
// wins, and a click replaces whatever answer the keys gave before.
void message_dialog(MenuCanvas& canvas, const PendingDialog& dialog,
                    std::optional<std::uint8_t>& answer);

// "Quit Korvel?" with Stay and Quit. The arrow keys move the focus between
// Quit (0) and Stay (1), and Enter or Space takes the focused one; a fresh
// confirmation has Quit focused. Quit answers the Quit action; Stay takes
// the confirmation off the stack as pop_screen does, and does nothing when
// it is the stack's only entry. A click on Stay wins over the keys.
std::optional<MenuAction> quit_confirm(MenuCanvas& canvas, MenuState& state);

}  // namespace kr::menu
