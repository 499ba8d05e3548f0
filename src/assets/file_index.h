#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

// The files of one directory tree, found by relative path whatever its letter
// case, the way the earlier game's data and saved files were named, while each
// file keeps its own spelling on disk.
namespace kr::assets {

// Key (the relative path with A to Z lower-cased, nothing else changed) to the
// relative path as spelled on disk, both with "/" separators. Only files are
// listed; the index does not watch the disk, so code that creates, moves or
// removes files below the root updates it itself.
using FileIndex = std::unordered_map<std::string, std::string>;

// The key a relative path is listed under.
std::string file_index_key(std::string_view relative_path);

// Lists every file below `dir` (the root itself on the first call) into the
// index, depth first in the order the system lists each folder; of two paths
// with the same key the one met later wins. Entries directly below `root`
// whose name equals one of `skip` (ASCII case ignored) are passed over, files
// and folders alike. Links to folders are not followed, so a link back into
// the tree cannot make the walk endless. A folder that cannot be listed adds
// nothing; nothing is reported.
void build_file_index(const std::filesystem::path& root, const std::filesystem::path& dir,
                      std::span<const std::string_view> skip, FileIndex& index);

// The on-disk relative path of the file the path names, or none. The path is
// only lower-cased, not normalised: the caller passes "/" separators and no
// "." or ".." parts.
std::optional<std::string> find_indexed_file(const FileIndex& index,
                                             std::string_view relative_path);

}  // namespace kr::assets
