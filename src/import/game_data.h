#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

// What the engine's start-up asks of the game data: where an import writes,
// whether an asset directory holds the game's data, and the command-line
// import. The import of the earlier game's install itself is not part of
// this build: the command-line import reports so.
namespace kr::import {

// The directory an import fills: the asset directory when it was named by
// the user or is itself called "gamedata", else the per-user gamedata
// directory. Nothing is created.
std::filesystem::path choose_game_data_dir(const std::filesystem::path& assets, bool assets_given);

// Whether the directory holds the game's data (the asset-root probe files).
bool has_game_data(const std::filesystem::path& assets);

// One import of the earlier game's data into `game_data_dir`.
struct ImportJob {
    // 0: the first start's import, which the command line uses too; 1: a
    // re-import.
    std::uint8_t mode = 0;
    std::filesystem::path game_data_dir;
    std::optional<std::filesystem::path> install_folder;
    // Where logs/import.log goes.
    std::filesystem::path log_dir;
};

struct ImportReport {
    std::uint64_t files_written = 0;
};

// The job for `game_data_dir`; its log goes to the "logs" folder of the
// crash-report directory `crash_dir`, or of the per-user data directory when
// there is none. Nothing runs yet.
ImportJob new_import_job(std::uint8_t mode, const std::filesystem::path& game_data_dir,
                         std::optional<std::filesystem::path> install_folder,
                         const std::optional<std::filesystem::path>& crash_dir);

// The text the command-line import gives while the import is not built.
inline constexpr std::string_view kImportNotBuilt =
    "the import did not run: importing the Varnath game data is not part of this build";

// The command-line import of the install folder `folder`.
Result<ImportReport> run_cli_import(ImportJob& job, const std::string& folder);

}  // namespace kr::import
