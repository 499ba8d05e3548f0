#include "import/game_data.h"

#include "assets/layout.h"

namespace kr::import {

namespace fs = std::filesystem;

fs::path choose_game_data_dir(const fs::path& assets, bool assets_given) {
    // "dir/" ends in an empty component: the name that counts is the one
    // before it.
    const fs::path last =
        assets.has_filename() ? assets.filename() : assets.parent_path().filename();
    if (assets_given || last == "gamedata") {
        return assets;
    }
    // Not made here: an import that fails before it writes leaves no empty
    // folder behind; the import makes it with its first file.
    return assets::gamedata_directory();
}

bool has_game_data(const fs::path& assets) {
    return !missing_game_data_file(assets).has_value();
}

std::optional<std::string_view> missing_game_data_file(const fs::path& assets) {
    return assets::missing_probe_file(assets);
}

}  // namespace kr::import
