#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "import/import_report.h"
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

// The probe file whose absence makes `has_game_data` false, or none.
std::optional<std::string_view> missing_game_data_file(const std::filesystem::path& assets);

// How the setup screen ends, put into the job's outcome slot: the game data
// were imported into the asset directory, the player kept the data already
// there, or the player quit.
struct Imported {
    std::filesystem::path asset_dir;
    ImportReport report;
    std::filesystem::path install_folder;
};
struct KeepCurrentData {};
struct QuitGame {};
using ImportOutcome = std::variant<Imported, KeepCurrentData, QuitGame>;

// What the player did on the setup screen: quit the game, or leave a
// re-import and keep the current data.
enum class ImportAction : std::uint8_t { Quit, Back };

// One import of the earlier game's data into `game_data_dir`.
struct ImportJob {
    // 0: the first start's import, which the command line uses too; 1: a
    // re-import.
    std::uint8_t mode = 0;
    std::filesystem::path game_data_dir;
    std::optional<std::filesystem::path> install_folder;
    // Where logs/import.log goes.
    std::filesystem::path log_dir;
    // An import is under way (on its own thread, once the import is built)
    // and whether it was told to stop.
    bool running = false;
    bool cancelled = false;
    // The screen offers the re-import because the data were made by another
    // version of the program.
    bool refresh_offered = false;
    // Filled once the screen is done; the setup screen takes it.
    std::optional<ImportOutcome> outcome;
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

// The setup screen's action: Quit cancels a running import and ends with
// QuitGame; Back (a re-import only) ends with KeepCurrentData.
void handle_import_action(ImportJob& job, ImportAction action);

// Relays the running import's progress and results into the job, once a
// frame. No import runs in this build: nothing changes.
void import_game_data(ImportJob& job);

// Makes the re-import screen say that the data were made by another version.
void offer_reimport_after_update(ImportJob& job);

// The settings keys that record where the game data came from and when
// (Unix seconds, in decimal).
inline constexpr std::string_view kImportSourceKey = "game_data.source";
inline constexpr std::string_view kImportedAtKey = "game_data.imported";

}  // namespace kr::import
