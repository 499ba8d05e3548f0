#include "menu/screens/tutorial.h"

namespace kr::menu {

std::optional<MenuAction> tutorial_prompt_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

std::optional<MenuAction> tutorial_screen(MenuCanvas&, MenuState&, MenuHost&) {
    return std::nullopt;
}

}  // namespace kr::menu
