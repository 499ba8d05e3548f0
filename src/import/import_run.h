#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/import_options.h"
#include "import/mapping.h"
#include "platform/result.h"

// The state of one import run and the operations every conversion uses on
// it: write an asset, count a file written, skip an entry, note a missing
// install file, and the cancel check and progress report before each file.
// A run lives on the import thread and is touched by nothing else.
namespace kr::import {

struct ImportRun {
    // The report's warnings.
    std::vector<std::string> warnings{};
    // (asset path, reason), in the order the entries were skipped.
    std::vector<std::pair<std::string, std::string>> skipped{};
    // Game paths not found in the install, each once.
    std::vector<std::string> missing{};
    // Files written into the work directory.
    std::uint64_t written = 0;
    // The run's options (`assets` is the work directory) and the mapping,
    // both borrowed for the length of the run.
    const ImportOptions& options;
    const Mapping& mapping;
    // A game path in ASCII lower case -> the asset path made from it (the
    // game file's own entry, or the project's file that replaces it).
    std::map<std::string, std::string> game_paths{};
    // Files reported so far, and how many the progress counts.
    std::uint64_t index = 0;
    std::uint64_t total = 0;
};

// A run at its start, with `game_paths` filled from the mapping: the game
// file of every Copy, Image, Ifl, Dml, Terrain and Mission entry in mapping
// order, then the `replaced` pairs; a later game path replaces an equal one.
ImportRun new_import_run(const ImportOptions& options, const Mapping& mapping);

inline constexpr std::string_view kImportCancelled = "import cancelled";

// Before each file: "import cancelled" when the cancel flag is set (nothing
// else happens then); otherwise the progress callback, when there is one,
// hears of `file` at the run's position, and the position moves on by one.
Status check_cancel_and_report(ImportRun& run, std::uint8_t stage, std::string_view file);

// The file of an asset path in the work directory; an asset path that would
// leave the work directory is refused with `bad_path_error`.
Result<std::filesystem::path> asset_file(const ImportRun& run, std::string_view asset);

// Writes `bytes` at the asset path in the work directory (missing folders
// created, the file replaced), then counts it as `note_written` does. The
// error names the folder or file and the system's reason; an asset path
// that would leave the work directory is refused with `bad_path_error`.
Status write_asset(ImportRun& run, std::string_view asset, std::string_view bytes);

// Counts a file written into the work directory by other means; with the
// listing switch on, prints its asset path and a line feed on standard
// output.
void note_written(ImportRun& run, std::string_view asset);

void skip_entry(ImportRun& run, std::string asset, std::string reason);

// Adds a game path to `missing` unless it is already there.
void note_missing(ImportRun& run, std::string_view game_path);

}  // namespace kr::import
