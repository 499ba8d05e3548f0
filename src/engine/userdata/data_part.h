#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_index.h"
#include "assets/data/registry.h"
#include "assets/dts.h"
#include "assets/mod_overlay.h"
#include "gameplay/gameplay_data.h"
#include "shell/mission_catalog.h"

// The host's game data: the asset directory with its mods, the definitions
// and the game-data tables built from them, the asset store and the map list.
namespace kr::engine {

// A parsed shape by path, null when it does not load.
using ShapeLookup =
    std::function<std::shared_ptr<const assets::Shape>(const std::filesystem::path&)>;

struct DataPart {
    // Paths and mods.
    std::filesystem::path asset_dir;
    assets::ModIndex mods;

    // Definitions and the game-data tables built from them.
    assets::DefRegistry defs;
    std::vector<gameplay::PowerUpWeaponEntry> power_up_weapons;
    std::shared_ptr<const gameplay::GameplayData> gameplay_data;
    std::vector<std::string> used_data_names;

    // The asset store (the asset directory with the mods and the user's
    // files laid over it) and the map list built from it.
    assets::AssetIndex assets;
    shell::MissionCatalog catalog;

    // The shared parsed shape of a path below the asset folder, for the
    // treads' measure; the window sets the renderer's shape cache, and
    // without one (a dedicated server) no tank gets tread states.
    ShapeLookup shape_lookup;
};

}  // namespace kr::engine
