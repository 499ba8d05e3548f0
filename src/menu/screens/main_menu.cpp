#include "menu/screens/main_menu.h"

namespace kr::menu {

std::optional<MenuAction> main_menu_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
