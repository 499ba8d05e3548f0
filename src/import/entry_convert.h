#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "import/import_options.h"
#include "import/import_run.h"
#include "import/mapping.h"
#include "platform/result.h"

// One mapping entry of an import run made into its asset file, by kind: the
// install's files read as bytes, frame and material lists and terrains with
// their references rewritten to the assets made from them, missions, normal
// maps, and the picture and sound kinds. A failed entry leaves no file.
namespace kr::import {

// The install file for a game path (looked up ignoring case, with the other
// extensions of its group), or "{game path}: not in the game install
// {install}": the one message of an install file an entry needs and lacks.
Result<std::filesystem::path> find_game_file(const ImportOptions& options,
                                             std::string_view game_path);

// The whole install file for a game path (looked up ignoring case, with the
// other extensions of its group): "{game path}: not in the game install
// {install}" when there is none, "{file}: {reason}" when it cannot be read.
Result<std::string> read_game_bytes(const ImportOptions& options, std::string_view game_path);

// The asset path the run made from the install file a reference names
// ("~/data/...", "./name" inside `folder`, or "game/..."), trying the other
// picture or sound extensions; none for any other text.
std::optional<std::string> resolve_game_ref(const ImportRun& run, std::string_view text,
                                            std::string_view folder);

// Makes the entry's asset in the run's output directory and counts it.
Status convert_entry(ImportRun& run, const Entry& entry);

// Writes the normal map of the entry's picture at `asset` without counting
// it: true when a file was written, false for a picture too small to have
// one. It reads only the run's options, so that several can be made at once
// while the run goes on.
Result<bool> write_normal_map(const ImportRun& run, std::string_view asset,
                              const how::NormalMap& normal);

}  // namespace kr::import
