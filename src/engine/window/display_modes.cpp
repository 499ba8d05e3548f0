/*
 * Sorts the monitor's modes by width, then height, and drops repeats; the sort comes first because
 * std::unique removes only neighbouring equals.
 */
#include "engine/window/display_modes.h"

#include <algorithm>
#include <tuple>

namespace kr::engine {

std::vector<DisplayMode> list_display_modes(std::vector<DisplayMode> modes) {
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return std::tie(a.width, a.height) < std::tie(b.width, b.height);
    });
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}

}  // namespace kr::engine
