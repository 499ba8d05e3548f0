#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_utf8.h"
#include "platform/result.h"
#include "platform/user_dir.h"

// Where the program's files live, and how a path written in the game's data
// becomes a file on disk. Every operation is a free function without state of
// its own; the path resolvers ask the mod overlay (mod_overlay.h) first.
namespace kr::assets {

// One file of a listing: its path below the listed folder ('/' between the
// components, each name as UTF-8 with invalid sequences replaced) and the
// listed folder joined with it.
struct FileEntry {
    std::string relative_path;
    std::filesystem::path full_path;

    bool operator==(const FileEntry&) const = default;
};

using FileListing = std::vector<FileEntry>;

// The places of this machine the searches below start from. Each operation
// that takes them has a twin that asks the running process
// (`process_places`), so a test can stand in for the machine.
struct ProcessPlaces {
    // The source tree's top, when the tree the program was built from is
    // still on this machine (`build_tree_root`).
    std::optional<std::filesystem::path> build_tree;
    // The running executable's folder (`executable_directory`).
    std::optional<std::filesystem::path> executable_dir;
    // The per-user data directory (`user_data_directory`).
    std::filesystem::path user_data;
    // The asset folder of the source tree, answered untested when nothing
    // else holds the game's data.
    std::filesystem::path source_assets;
};

ProcessPlaces process_places();

// The asset root: $KR_ASSETS when set and not empty (with "x/.." pairs
// folded away, see `resolve_asset_path`), else the first gamedata
// candidate that holds the probe files, else "assets" when it has a missions
// folder, else the source tree's assets folder. Always some path; whether the
// game's data is there is the caller's to check.
std::filesystem::path find_asset_root();
std::filesystem::path find_asset_root(const platform::EnvLookup& env, const ProcessPlaces& places);

// True when missions/kr1_1.ron, data/tanks.ron and models/tanks/tank01.dts all
// resolve below `dir` (letter case ignored).
bool is_asset_root(const std::filesystem::path& dir);

// The first of those probe files that does not resolve below `dir`, or none
// when `dir` is an asset root.
std::optional<std::string_view> missing_probe_file(const std::filesystem::path& dir);

// The per-user data directory (not created): the platform's user data folder.
std::filesystem::path user_data_directory();

// The source tree's top when it exists on this machine.
std::optional<std::filesystem::path> build_tree_root();

// The folder of the running executable; none when it cannot be found.
std::optional<std::filesystem::path> executable_directory();

// Where imported game data may lie, in search order: "gamedata", then the
// gamedata folders of the source tree, beside the executable and in the
// per-user data directory.
std::vector<std::filesystem::path> gamedata_candidates();
std::vector<std::filesystem::path> gamedata_candidates(const ProcessPlaces& places);

// The gamedata folder the import writes to (not created).
std::filesystem::path gamedata_directory();
std::filesystem::path gamedata_directory(const ProcessPlaces& places);

// True when a file can be created in `dir` (the probe file is removed again).
bool probe_directory_writable(const std::filesystem::path& dir);

// The mods folders of an installation folder: base/mods, then
// ../share/korvel/mods and ../Resources/mods when base has a parent.
std::vector<std::filesystem::path> mods_candidates_near(const std::filesystem::path& base);

// The folders searched for mods, in priority order, each listed once.
std::vector<std::filesystem::path> mods_directories(
    const std::optional<std::filesystem::path>& base = std::nullopt);
std::vector<std::filesystem::path> mods_directories(
    const std::optional<std::filesystem::path>& base, const ProcessPlaces& places);

// Appends every file below `dir` to `out`, each relative path starting with
// `prefix`, in the order the file system gives. Names beginning with '.' are
// skipped together with everything below them; nothing is reported.
void walk_files(const std::filesystem::path& dir, std::string_view prefix, FileListing& out);

// Every file below `dir`, sorted by relative path (bytes), ties by full path.
FileListing list_asset_files(const std::filesystem::path& dir);

// "missions/{id lower-cased in ASCII}.ron".
std::string mission_asset_path(std::string_view id);

// The earlier game's text files are Latin-1: every byte becomes the character
// with the same code, written as UTF-8. No byte is rejected.
std::string latin1_to_string(std::string_view bytes);

// The asset path of a converted mission ("missions/desert.ron") for a mission
// written in the earlier game's forms (~/data/missions/Desert.mis,
// .\game\data\missions\KR1_1.MIS); none for any other text.
std::optional<std::string> normalize_mission_path(std::string_view text);

// The file name without its folder (split at '/' or '\') and without the part
// from its last '.', lower-cased in ASCII: "Models\Tanks\Tank01.DTS" gives
// "tank01".
std::string file_stem_of(std::string_view text);

// The file `path` names as it exists on disk, a mod's copy first, found
// component by component with letter case ignored where the spelling does not
// exist; where a folder holds a name in two cases, each is tried. None when there is no such file,
// and for a path that climbs out with a ".." step after one of its names (data must stay below its
// root): a root named by the user is to be passed through `lexically_normal` first.
std::optional<std::filesystem::path> resolve_asset_path(const std::filesystem::path& path);

// The file a reference found in a data file names: "./x" below `base` (the
// mission's folder), anything else below `root` with leading slashes dropped,
// backslashes read as '/'; a mod's copy when one replaces it. Existence is not
// checked. A reference with a ".." step or a drive or root of its own would
// leave those folders: it fails with `bad_path_error`.
// Whether a "/"-separated reference stays below the folder it is joined to:
// no ".." step, no root and no drive of its own.
bool stays_below(std::string_view reference);

Result<std::filesystem::path> join_asset_path(const std::filesystem::path& root,
                                              const std::filesystem::path& base,
                                              std::string_view reference);

// An existing image for a texture name: the path itself when it has an image
// extension (png, jpg, bmp, gif), else the path with ".png", ".jpg", ".bmp"
// or ".gif" appended, in that order.
std::optional<std::filesystem::path> resolve_image_path(const std::filesystem::path& path);

// The error text for a path that is refused: bad path "data/../x", the path
// quoted with its special characters escaped.
std::string bad_path_error(std::string_view path);

// The platform's conversions between paths and UTF-8, under the names the
// asset code has always called them by.
using platform::path_to_text;
using platform::text_to_path;

// A path below a folder as "/"-separated text, the form the game's own
// references take, on Windows too, whose paths part their names with '\'.
std::string relative_path_to_text(const std::filesystem::path& relative);

}  // namespace kr::assets
