#include "menu/screens/players.h"

namespace kr::menu {

std::optional<MenuAction> player_select_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> new_player_dialog(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> delete_player_dialog(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
