#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "assets/file_index.h"
#include "assets/layout.h"
#include "assets/mods.h"
#include "platform/result.h"

// The engine's view of the game's files, built once per host. A relative
// path in any letter case and with either separator names one file, looked
// for in three layers: the user's own files (which win), the enabled mods
// (each over the ones before it), and the asset root. Lookups never touch
// the disk; only reads and writes do.
namespace kr::assets {

struct AssetIndex {
    std::filesystem::path asset_root;
    // Every write goes below it.
    std::filesystem::path user_root;
    // The enabled mods in their enabled order.
    std::vector<ModRecord> mods;
    // Key (the relative path lower-cased in ASCII) to the file: every base
    // file, replaced or extended by every mod file.
    std::unordered_map<std::string, FileEntry> files;
    // The asset root's own files only.
    std::unordered_map<std::string, FileEntry> base_files;
    // Key to the relative path below `user_root`: every file found there at
    // the build outside the top-level "mods" and "gamedata" folders, and
    // every file written since.
    FileIndex user_files;
};

// A failed write: the system's error, or std::errc::invalid_argument for a
// path that is refused.
struct AssetWriteError {
    std::error_code code;
    std::string message;
};

// Lists the asset root, lays the mods over it and the user's files over
// both, and installs the same mods in the process-wide overlay.
AssetIndex build_asset_index(std::filesystem::path asset_root, std::filesystem::path user_root,
                             std::vector<ModRecord> mods);

// The path in canonical relative form: '/' separators, no empty or "."
// parts, letter case kept. None for a path that names nothing or could leave
// its root: a ".." part, or a ':' (a drive or a stream name) in any part.
std::optional<std::string> normalize_asset_path(std::string_view path);

// Whether the path names a user file or a file of the merged view.
bool asset_exists(const AssetIndex& index, std::string_view path);

// The file on disk that stands for the path: the user's copy, else the
// merged view's.
std::optional<std::filesystem::path> resolve_indexed_path(const AssetIndex& index,
                                                          std::string_view path);

// The bytes of the file that stands for the path; none when there is none or
// it cannot be read.
std::optional<std::string> read_asset_file(const AssetIndex& index, std::string_view path);

// The bytes of the user's copy alone.
std::optional<std::string> read_user_file(const AssetIndex& index, std::string_view path);

// Every copy of a file that mods extend rather than replace (catalogues):
// the asset root's, then each mod's in mod order. The user's copy is not
// among them; unreadable copies are left out.
std::vector<std::string> read_asset_layers(const AssetIndex& index, std::string_view path);

// Writes (or, with `append`, appends) the bytes to the user's copy of the
// path, creating folders as needed, and answers the full path written. A
// file that replaces an asset keeps the asset's letter case.
kr::Result<std::filesystem::path, AssetWriteError> write_asset_file(AssetIndex& index,
                                                                    std::string_view path,
                                                                    std::string_view bytes,
                                                                    bool append);

}  // namespace kr::assets
