#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "gameplay/bots.h"
#include "support/window_marks.h"

// What a custom game of a first visit to the Custom game screen shows on the
// HUD's score board: the player and the first three bots of the built-in
// roster. Needs kr_gameplay.
namespace kr::test {

// The first three of the built-in roster: the custom game's bots at first.
inline std::vector<std::string> first_custom_bots() {
    return {gameplay::kBuiltinBots[0].name, gameplay::kBuiltinBots[1].name,
            gameplay::kBuiltinBots[2].name};
}

inline bool custom_board_painted(const Mark& mark, const std::string& player) {
    std::vector<std::string> bots = mark.hud_bot_names();
    std::vector<std::string> want = first_custom_bots();
    std::sort(bots.begin(), bots.end());
    std::sort(want.begin(), want.end());
    return mark.hud_shows(player) && bots == want;
}

}  // namespace kr::test
