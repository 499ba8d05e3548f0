#include "menu/screens/help_credits.h"

namespace kr::menu {

std::optional<MenuAction> help_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> credits_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
