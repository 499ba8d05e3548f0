#include "menu/screens/host_tab.h"

namespace kr::menu {

std::optional<MenuAction> host_tab(MenuCanvas&, MenuState&, MenuHost&, const Rect&) {
    return std::nullopt;
}

HostGame default_host_form(MenuHost&) {
    return HostGame{};
}

}  // namespace kr::menu
