#include "menu/screens/online_screen.h"

#include "menu/screens/host_tab.h"

namespace kr::menu {

std::optional<MenuAction> online_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Rect content{56.0f, 184.0f, 1224.0f, 610.0f};
    if (state.online_tab == 1) {
        return host_tab(canvas, state, host, content);
    }
    return server_browser(canvas, state, host, content);
}

std::optional<MenuAction> server_browser(MenuCanvas&, MenuState&, MenuHost&, const Rect&) {
    return std::nullopt;
}

}  // namespace kr::menu
