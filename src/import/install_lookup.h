#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/mapping.h"
#include "platform/result.h"
#include "platform/user_dir.h"

// Finding the earlier game's install folder from what the user typed or
// picked, explaining why a folder is not one, and locating the install's
// files. Every lookup ignores letter case (installs are often copied between
// systems), and a game path never leads out of the install folder.
namespace kr::import {

// The install folder for a typed or picked text, or a message for the user.
// The text is trimmed; "~/" at its start stands for the folder in HOME when
// HOME is set. The pick may be the installer beside the game, a folder up to
// three levels inside the install, or a folder holding the install one or two
// levels down (the first in path order wins; a level of more than 200
// folders ends the search there).
Result<std::filesystem::path> find_install(std::string_view text, const platform::EnvLookup& env);
// The same with this process's environment.
Result<std::filesystem::path> find_install(std::string_view text);

// Why `folder` is not an install: it has no "game" folder, or it lacks
// game/data/missions or game/server/scripts. Always a message.
std::string check_install(const std::filesystem::path& folder);

// Whether `folder` holds game/data/missions and game/server/scripts.
bool has_game_dirs(const std::filesystem::path& folder);

// Whether nothing exists at `relative` ("/"-separated) under `folder`.
bool missing_under(const std::filesystem::path& folder, std::string_view relative);

// The file on disk for a game path ("game/data/shapes/tanks/Tank01.jpg"), or
// none. When the named file is absent, a picture is looked for as .png,
// .jpg, .bmp and .gif and a sound as .wav and .ogg, in that order. A game
// path with a ".." step or a root or drive of its own finds nothing.
std::optional<std::filesystem::path> read_game_file(const std::filesystem::path& install,
                                                    std::string_view game_path);

// The game files the install lacks for the entries that need theirs (every
// entry but the optional ones, without Image masks), sorted by bytes and
// each once. Nothing is read, only located.
std::vector<std::string> missing_game_files(const std::filesystem::path& install,
                                            const Mapping& mapping);

// Why a game path cannot be read although it may be there: the first folder
// on its way (the install's own included) that exists but cannot be listed,
// or the file itself when it is found but cannot be read, as "{game path or
// folder} cannot be read ({the system's reason})". None when the path reads
// or is simply not there.
std::optional<std::string> game_file_read_problem(const std::filesystem::path& install,
                                                  std::string_view game_path);

// The read problems (game_file_read_problem) of the game files the entries
// that need theirs name, sorted by bytes and each once: folders the user may
// not read are not reported as the files in them missing.
std::vector<std::string> unreadable_game_files(const std::filesystem::path& install,
                                               const Mapping& mapping);

// The message for an install whose files cannot be read (`problems`, at
// least one): their number and the first three.
std::string unreadable_install_message(const std::filesystem::path& install,
                                       const std::vector<std::string>& problems);

// The message for an install that lacks the files in `missing` (at least
// one): their number and the first three.
std::string incomplete_install_message(const std::filesystem::path& install,
                                       const std::vector<std::string>& missing);

}  // namespace kr::import
