#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/settings_record.h"
#include "shell/user_dir_files.h"
#include "shell/vars.h"

// Loading the user data files at start: settings.ron, players.ron,
// progress.ron and hiscores.ron are read when they exist; a missing one is
// imported from the earlier game's script that held the same data, created at
// once and read back; one that does not read as its record is reported and
// replaced in memory by its default, and left on disk as it is.
namespace kr::shell {

// One user data file created by import.
struct UserFileImport {
    // The earlier game's files that were found for it, in candidate order.
    std::vector<std::string> sources;
    // The user data file written ("players.ron", "settings.ron", ...).
    std::string file;
    bool operator==(const UserFileImport&) const = default;
};

// What the loaders did; the caller makes it empty and logs it afterwards.
struct UserFileReport {
    // In the order of creation.
    std::vector<UserFileImport> imported;
    // "{file}: {error}" for each file that did not read as its record or
    // could not be written, in order of occurrence.
    std::vector<std::string> problems;
    // The user data files present that did not read as their record, so that
    // the caller's keeper sets each aside before it first saves over it.
    std::vector<std::string> unreadable;
    bool operator==(const UserFileReport&) const = default;
};

// Everything `load_user_files` loaded.
struct UserFiles {
    // The player roster keys (players.count, players.lastSelection, ...).
    Vars roster;
    Progress progress;
    // As read from a file: exactly ten entries or none.
    std::vector<HiScore> hiscores;
    std::optional<Settings> settings;
    UserFileReport report;
};

// The earlier game's scripts each user data file is imported from.
inline const std::vector<std::string> kLegacyPlayersSources = {"game/client/players.cs"};
inline const std::vector<std::string> kLegacyProgressSources = {"game/client/progress.cs"};
inline const std::vector<std::string> kLegacyHiScoresSources = {"game/client/hiscores.cs"};
inline const std::vector<std::string> kLegacySettingsSources = {"game/client/prefs.cs",
                                                                "game/server/prefs.cs"};

// players.ron, then progress.ron: the roster (an empty roster by default)
// and the campaign progress (both lists empty by default).
std::pair<Vars, Progress> load_players_and_progress(UserDirFiles& files, UserFileReport& report);

// hiscores.ron: the table, empty by default.
std::vector<HiScore> load_hiscores(UserDirFiles& files, UserFileReport& report);

// settings.ron: the record, none by default. Its import reads both prefs
// scripts, the client's and the server's, even when the first is found.
std::optional<Settings> load_settings(UserDirFiles& files, UserFileReport& report);

// The players, progress, high-score and settings loaders in this order, with
// one report.
UserFiles load_user_files(UserDirFiles& files);

}  // namespace kr::shell
