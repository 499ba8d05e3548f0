#pragma once

#include <filesystem>

#include "content_files.h"
#include "missions_ground.h"
#include "missions_plans.h"

// The files a mission's ground is drawn from: the terrain file (heights and
// the blend of the plan's materials a cell) and the macro picture, which gives
// the ground its world's colour.
namespace kr::content::missions {

// Throws with the reason when the terrain does not encode.
void write_terrain(const std::filesystem::path& path, const Plan& plan, const Ground& g);

// Draws the picture's tint noise from `rng`.
void write_macro(const std::filesystem::path& path, const Plan& plan, const Ground& g, Rng& rng);

}  // namespace kr::content::missions
