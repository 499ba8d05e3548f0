#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/layout.h"
#include "platform/result.h"

// The process-wide record of which enabled mods replace which files of an
// asset root. Every path resolution on every thread asks it first; the host
// installs its mods when it is created. While no mod is active a query costs
// one atomic load and takes no lock.
namespace kr::assets {

// The lookup of one set of enabled mods over one asset root.
struct ModIndex {
    // The asset root the mods overlay.
    std::filesystem::path root;
    // The mods' folders, in mod order.
    std::vector<std::filesystem::path> mod_dirs;
    // Relative path lower-cased in ASCII to the file of the last mod that has
    // it (its relative path as found on disk, and its full path).
    std::unordered_map<std::string, FileEntry> files;
};

// Replaces the overlay's entry for the index's root. Re-activating the same
// mods changes nothing (the generation stays, so path-keyed caches are kept);
// an index without mods removes the root's entry.
void activate_mods(ModIndex index);

// The mod file that replaces `path` (a path below an asset root, or below one
// of its mods' folders); none when no active mod has it.
std::optional<std::filesystem::path> resolve_in_mods(const std::filesystem::path& path);

// `resolve_in_mods` for one index. A path that points into one of the mods'
// folders is mapped back to the layered view: the last mod's copy when one
// exists, else the asset root's file.
std::optional<std::filesystem::path> find_in_mod_index(const ModIndex& index,
                                                       const std::filesystem::path& path);

// The full path of the mod file at `relative` (either separator, any ASCII
// letter case).
std::optional<std::filesystem::path> lookup_mod_file(const ModIndex& index,
                                                     std::string_view relative);

// `path` below `base` as "a/b/c": none when path does not lie below base
// (whole components compared), names nothing below it, or steps out with
// "..", a root or a drive.
std::optional<std::string> relative_mod_path(const std::filesystem::path& base,
                                             const std::filesystem::path& path);

// A text file of the asset root as the game sees it: an active mod's copy
// when one has it, else the file itself. `path` is the file actually read.
struct OverlaidText {
    std::filesystem::path path;
    std::string text;
};

// Reads the file `path` stands for. The bytes must be valid UTF-8: repairing
// them would silently change the texts the file holds. Errors read
// "{path read}: {reason}".
Result<OverlaidText> read_overlaid_text(const std::filesystem::path& path);

// "{path}: {reason}", the form of every error about a file's content.
std::string file_error(const std::filesystem::path& path, std::string_view reason);

// Increased on every change of the overlay: caches of files keyed by path
// drop their content when it differs from the value they last saw.
std::uint64_t mod_overlay_generation();

}  // namespace kr::assets
