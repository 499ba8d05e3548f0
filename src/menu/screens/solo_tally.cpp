#include "menu/screens/solo_tally.h"

namespace kr::menu {

void level_tally_panel(MenuCanvas& canvas, MenuHost& host, const Rect& content,
                       TallyAnimation& animation, std::uint32_t level, std::int64_t score,
                       std::int32_t lives, const std::optional<SoloTally>& tally) {
    (void)canvas;
    (void)host;
    (void)content;
    (void)animation;
    (void)level;
    (void)score;
    (void)lives;
    (void)tally;
}

}  // namespace kr::menu
