#pragma once

#include <filesystem>
#include <vector>

#include "assets/data/registry.h"

namespace kr::engine {

// What a mission's render scene is built from: the mission's objects (each
// field list rebuilt), the definitions, the folder of its files and whether
// it is the game's scene. Equal inputs build equal scenes from the same
// asset files, so that a scene the menu built ahead can stand for the one a
// mission start would build.
struct MissionSceneInputs {
    std::vector<assets::FieldRecord> objects;
    std::vector<assets::FieldRecord> definitions;
    std::filesystem::path mission_dir;
    bool full = true;

    friend bool operator==(const MissionSceneInputs&, const MissionSceneInputs&) = default;
};

}  // namespace kr::engine
