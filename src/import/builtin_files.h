#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string_view>

#include "assets/layout.h"
#include "platform/result.h"
#include "platform/version.h"

// The project's own content files, carried inside the program, and the
// start-up refresh that puts them into an asset directory made by an older
// version of the program.
namespace kr::import {

// One carried file: its asset path ("/" separators, lower case) and its exact
// bytes. Both views point into the program's read-only data.
struct BuiltinFile {
    std::string_view name;
    std::string_view bytes;
};

// Every carried file, in the order of builtin/manifest.txt (ascending byte
// order of the names). The rows are assembled into the program at build
// time; a name whose file was not in builtin/ then has no row.
extern const std::span<const BuiltinFile> BUILTIN_FILES;

// The version that writes the asset directory's marker, and the marker's
// name at the top of the asset directory.
inline constexpr std::string_view kOursVersion = platform::kVersion;
inline constexpr std::string_view kOursVersionFile = ".ours-version";

// The row of that exact name, or none.
const BuiltinFile* find_builtin_file(std::string_view name);

// Creates the missing parent folders of `path`, then writes the bytes,
// creating or truncating the file. The error names the folder or the file
// and gives the system's reason ("{path}: {reason}").
Status write_builtin_file(const std::filesystem::path& path, std::string_view bytes);

// Writes every row into `assets` unless its marker already holds this
// version: true when the files were written, false when the directory was
// current. The marker itself is left as it is. The first failed write ends
// the refresh with its error; the rows before it stay written.
Result<bool> refresh_builtin_files(const std::filesystem::path& assets);

// The refresh with its outcome reported as one line on `log`, which the
// caller chooses; nothing when the directory was current.
void refresh_builtin_files_logged(const std::filesystem::path& assets, std::ostream& log);

// Whether start-up should refresh the carried files in `assets`: a readable
// marker decides by its version; without one, only a directory that is one
// of the places imported game data live (`gamedata_candidates`) is refreshed.
bool check_game_data(const std::filesystem::path& assets);
bool check_game_data(const std::filesystem::path& assets, const assets::ProcessPlaces& places);

}  // namespace kr::import
