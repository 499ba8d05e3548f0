#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Brings the user data directory up to date with the earlier game's saved
// scripts, when they lie there at their old relative paths: every missing
// user file is made from the scripts that feed it, every script whose user
// file now exists is moved below "legacy", and the emptied earlier-game
// folders are removed. The host runs it on every start; it acts only where
// something is left to do.
namespace kr::engine {

struct UserDataReport {
    // What was done, in order.
    std::vector<std::string> notes;
    // What failed or was left in place, in order.
    std::vector<std::string> problems;
};

// Never fails as a whole: each failure is one line of `problems` and the rest
// goes on. The asset directory is read only for the default key bindings.
UserDataReport import_user_data(const std::filesystem::path& user_dir,
                                const std::filesystem::path& asset_dir);

// Removes the temporary files that saves of the user files left in the
// directory when their process was killed or crashed before the save was
// done, and nothing else; the host runs it on every start, before anything
// is written. The number removed.
std::size_t remove_unfinished_saves(const std::filesystem::path& user_dir);

}  // namespace kr::engine
