#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the engine's start-up asks of the game data: where an import writes,
// whether an asset directory holds the game's data, and the settings that
// record where the data came from.
namespace kr::import {

// The directory an import fills: the asset directory when it was named by
// the user or is itself called "gamedata", else the per-user gamedata
// directory. Nothing is created.
std::filesystem::path choose_game_data_dir(const std::filesystem::path& assets, bool assets_given);

// Whether the directory holds the game's data (the asset-root probe files).
bool has_game_data(const std::filesystem::path& assets);

// The probe file whose absence makes `has_game_data` false, or none.
std::optional<std::string_view> missing_game_data_file(const std::filesystem::path& assets);

// The settings keys that record where the game data came from (the install
// folder as displayed) and when (the import log's time stamp, in UTC).
inline constexpr std::string_view kImportSourceKey = "game_data.source";
inline constexpr std::string_view kImportedAtKey = "game_data.imported";

}  // namespace kr::import
