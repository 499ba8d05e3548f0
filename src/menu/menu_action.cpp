/*
 * Reads a mode number's two properties; mode 3 has both.
 */
#include "menu/menu_action.h"

namespace kr::menu {

bool is_team_mode(std::uint32_t mode) {
    return (mode & 1u) != 0;
}

bool is_scrum_mode(std::uint32_t mode) {
    return mode >= 2;
}

}  // namespace kr::menu
