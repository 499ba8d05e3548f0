#pragma once

// The main menu's four cards.

#include <optional>
#include <string_view>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The community chat's invitation, which the chat button opens in the
// browser.
inline constexpr std::string_view kCommunityChatAddress = "https://korvel.invalid/chat";

std::optional<MenuAction> main_menu_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

// The community chat's logo drawn from shapes, centred on `centre`, `size`
// wide.
void chat_logo(MenuCanvas& canvas, Point centre, float size);

}  // namespace kr::menu
