/*
 * Wraps a menu's focus index by the arrow keys and reports activation, and tells when a newly
 * hovered widget may take that focus.
 */
#include "menu/focus_cycle.h"

#include <algorithm>

namespace kr::menu {

bool keyboard_focus_cycle(const MenuCanvas& canvas, std::uint64_t& index, std::uint64_t count) {
    if (count == 0) {
        return false;
    }
    const MenuUi& ui = canvas.ui;
    if (ui.key_pressed(MenuKey::ArrowDown)) {
        index = (index + 1) % count;
    }
    // For index 0 of 3 items this gives (0 + 3 - 1) % 3 = 2, the last one.
    if (ui.key_pressed(MenuKey::ArrowUp)) {
        // (index + count - 1) mod count, kept from overflowing.
        index = (index % count + count - 1) % count;
    }
    index = std::min(index, count - 1);
    return ui.key_pressed(MenuKey::Enter) || ui.key_pressed(MenuKey::Space);
}

bool pointer_takes_focus(const MenuCanvas& canvas, const MenuState& state,
                         const Response& response) {
    return response.hovered && !canvas.covered && response.id != state.last_hover_id;
}

}  // namespace kr::menu
