#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_index.h"
#include "assets/mods.h"
#include "gameplay/server_state.h"

// The host's asset store, assembled once when the host is created: the
// enabled mods of the user's settings laid over the asset directory, the
// user's own files over both, and the console lines that say which mods
// are in play. Also the listing of the server's map rotation.
namespace kr::engine {

// The enabled mods found and the lines that describe them, for the console
// log once it is open.
struct EnabledMods {
    // In the order the settings enable them, each once.
    std::vector<assets::ModRecord> mods;
    std::vector<std::string> lines;
};

// The names of "mods.enabled" in the user's settings.ron; none when the
// file is missing, does not read (its loader reports that at boot) or
// enables nothing.
std::vector<std::string> read_enabled_mod_names(const std::filesystem::path& user_dir);

// The enabled mods of the settings among the mods of `mod_folders`: per mod
// "mod: {label} ({folder}, cosmetic|changes the game, {n} files)" and each
// of its problems as "mod: {}"; per enabled name without a mod
// "mod: {} is enabled but not installed".
EnabledMods load_enabled_mods(const std::filesystem::path& user_dir,
                              std::span<const std::filesystem::path> mod_folders);

struct AssetSetup {
    assets::AssetIndex index;
    std::vector<std::string> mod_lines;
};

// The asset index over the asset directory with the enabled mods of
// `mod_folders` laid over it (and made the process-wide overlay) and the
// user data directory's files, outside its "mods" and "gamedata" folders,
// over both. The host passes the mods folders of its user data directory
// (`assets::mods_directories`).
AssetSetup setup_mods(const std::filesystem::path& asset_dir, const std::filesystem::path& user_dir,
                      std::span<const std::filesystem::path> mod_folders);

// The console's rotation listing: "rotation (N maps, in turn|random
// order):", then per entry its number right-aligned in three columns, ". ",
// its file stem left-aligned in ten, a blank, its display name (empty when
// the file does not read) and "  <- now" on the current mission.
std::vector<std::string> list_map_rotation(const gameplay::ServerState& state,
                                           const assets::AssetIndex& assets);

}  // namespace kr::engine
