#pragma once

#include <cstdint>
#include <vector>

// The host's three menus as the boot leaves them. The menu screens
// themselves are not built yet: a menu state is only its stack of screens.
namespace kr::engine {

enum class MenuScreen : std::uint8_t { PlayerSelect, Pause, Results };

struct MenuState {
    // The screen shown is the last.
    std::vector<MenuScreen> screens;
};

// A menu whose stack holds the one screen.
inline MenuState new_menu_state(MenuScreen screen) {
    return MenuState{{screen}};
}

struct MenuBlock {
    MenuState shell;
    MenuState in_game;
    MenuState results;
};

}  // namespace kr::engine
