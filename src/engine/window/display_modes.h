#pragma once

// The display modes the options menu offers: the monitor's modes as sizes.

#include <vector>

#include "engine/host/host.h"

namespace kr::engine {

// Ascending by width, then by height, each size once: a monitor lists a size
// for every refresh rate and colour depth it has.
std::vector<DisplayMode> list_display_modes(std::vector<DisplayMode> modes);

}  // namespace kr::engine
