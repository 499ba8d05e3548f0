#pragma once

// The Host tab's bot list: a grid of cards, one per bot of the hosted game
// with its name, a remove button and its skill, tank and team to click
// through, then a "+ Add bot" card; above it the row that lets joining
// players take a bot's place. Everything edited is the caller's form.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"

namespace kr::menu {

struct BotCardGrid {
    float card_width = 0.0f;
    float card_height = 0.0f;
    // The cells the area holds, bots and the add card together.
    std::size_t capacity = 0;
};

// The cards' size for a list area and bot limit: three columns, rows for
// every bot and the add card, at most 84 high. An area too low for a card
// holds none.
BotCardGrid bot_card_grid(const Rect& area, std::uint64_t limit);

// A bot's name on its card: white space off the end, then an exact "[Bot]"
// tag and the white space before it.
std::string bot_card_name(std::string_view name);

// One frame of the list over `area`, the replace-bots row at the top right
// of `content`. `teams` shows the team values.
void host_bot_cards(MenuCanvas& canvas, const Rect& content, const Rect& area,
                    std::vector<BotSetup>& bots, bool& replace_bots,
                    std::span<const TankChoice> bot_tanks, std::span<const std::string> roster,
                    std::uint64_t limit, bool teams);

}  // namespace kr::menu
