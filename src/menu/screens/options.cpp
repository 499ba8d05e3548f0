#include "menu/screens/options.h"

namespace kr::menu {

std::optional<MenuAction> settings_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
