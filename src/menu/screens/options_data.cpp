#include "menu/screens/options_data.h"

namespace kr::menu {

std::optional<MenuAction> game_data_tab(MenuCanvas&, const Rect&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> mods_tab(MenuCanvas&, const Rect&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
