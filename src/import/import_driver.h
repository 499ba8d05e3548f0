#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "import/import_options.h"
#include "import/import_report.h"
#include "import/import_run.h"
#include "import/mapping.h"
#include "platform/result.h"

// The whole import of the earlier game's install into an asset directory D.
// Nothing is written into D while the import works: a complete new
// directory is built beside it (D.tmp, the work directory) and only swapped
// in, through D.old, once every entry has been handled, so a cancelled or
// failed import leaves D as it was.
namespace kr::import {

inline constexpr std::string_view kWorkDirSuffix = ".tmp";
inline constexpr std::string_view kOldDirSuffix = ".old";
// The file beside D whose lock an import holds while it runs: D.lock.
inline constexpr std::string_view kLockFileSuffix = ".lock";

// The sibling of `dir` named after its last component (or "gamedata" when it
// has none, as a drive root) followed by `suffix`: "a/gamedata" and ".tmp"
// give "a/gamedata.tmp". A trailing separator does not count as a component.
std::filesystem::path sibling_dir_path(const std::filesystem::path& dir, std::string_view suffix);

// The refusal of an import into `dir` while another one into it runs.
std::string import_running_error(const std::filesystem::path& dir);

// The error of a version marker that could not be written, naming the
// marker and the system's reason.
std::string marker_write_error(std::string_view reason);

// The import inside the run's work directory (`options.assets`): checks the
// install, writes the project's own files, runs the four passes over the
// mapping's entries (install files; weapon effects and sounds; normal maps;
// mission pictures), then writes the version marker. Entry errors are
// collected and fail the run after the last pass, all on their own lines; a
// run that would leave no playable game data fails too. The error is the
// text the import gives; "import cancelled" when the cancel flag was seen.
Result<ImportReport> run_import(ImportRun& run);

// Moves one directory to another name; the system's error on failure.
using DirectoryRename = std::function<std::error_code(const std::filesystem::path& from,
                                                      const std::filesystem::path& to)>;

// The rename of the file system.
std::error_code rename_directory(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Puts the finished work directory in the place of `dir`: the previous
// `dir` (when there is one) goes to `old`, `work` becomes `dir`, and `old` is
// removed. When `dir` cannot be moved aside, nothing changes but the error
// "{dir}: {reason}". When `work` cannot take its place, the previous data
// are moved back; should that fail too, the error names both renames and
// `old`, where the previous data then stay.
Status swap_in_work_dir(const std::filesystem::path& dir, const std::filesystem::path& work,
                        const std::filesystem::path& old, const DirectoryRename& rename);

// Whether `dir` can take the game data: fine when it is a folder (or a link
// to one) or not there yet; "{dir} is a file, not a folder" when something
// else has its name, which the import must leave as it is.
Status check_game_data_target(const std::filesystem::path& dir);

// The import thread's whole import into `options.assets` with the program's
// own mapping; runs to its end on the calling thread. Cancelled when the
// cancel flag was seen at a file or after the passes (D untouched, the work
// directory removed), Failed with the import's text otherwise. While another
// import into the same folder holds D.lock, Failed with
// `import_running_error` and nothing touched.
Result<ImportReport, ImportError> import_into_assets(ImportOptions options);

// The same with a given mapping and directory rename.
Result<ImportReport, ImportError> import_into_assets(
    ImportOptions options, const Mapping& mapping,
    const DirectoryRename& rename = rename_directory);

}  // namespace kr::import
