#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

// The stand-in's missions and terrains, grown by the built-in missions'
// generator from plans of the earlier game's three worlds: the first
// campaign on the green world, the second on the blue, the third on the
// red; each brain mission and the target range play on a campaign map's
// ground. Every reference is written in one of the earlier game's forms
// ("~/data/...", "./KR1_1.ter"), to files the mapping makes.
namespace kr::standin {

// The .mis text of the mission script at a game path
// ("game/data/missions/KR1_1.mis"); an error for a mission the stand-in has
// no plan for.
Result<std::string> mission_script(std::string_view game_path);

// Writes the terrain of a game path ("game/data/missions/KR1_1.ter") at
// `file`, its materials named in the earlier game's form
// ("~/data/terrains/FTerrain/fterrain01").
Status write_mission_terrain(std::string_view game_path, const std::filesystem::path& file);

}  // namespace kr::standin
