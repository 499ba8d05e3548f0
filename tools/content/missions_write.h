#pragma once

#include <filesystem>

#include "missions_plans.h"

namespace kr::content::missions {

// Grows the plan's ground and layout from its seed and writes its files into
// `missions`: the terrain, the macro picture when the plan has one, and the
// mission file, each named after the plan's id.
void write_mission(const Plan& plan, const std::filesystem::path& missions);

}  // namespace kr::content::missions
