#include "menu/screens/in_game.h"

namespace kr::menu {

std::optional<MenuAction> pause_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> vote_map_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> results_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> loading_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
