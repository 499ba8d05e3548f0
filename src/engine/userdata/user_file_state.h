#pragma once

#include <string>
#include <vector>

#include "shell/banlist.h"
#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "shell/vars.h"

// The player records and user files the host keeps, loaded at boot and
// written after each change (host_user_files.h).
namespace kr::engine {

struct UserFileState {
    // The keys of players.ron ("players.count", "players.name0", ...).
    shell::Vars roster = shell::new_roster();
    shell::Progress progress;
    // As loaded: exactly ten entries or none.
    std::vector<shell::HiScore> hiscores;
    shell::BanList bans;
    // Whether banlist.ron has been read into `bans`.
    bool ban_list_loaded = false;
    // The user files present at boot that did not read ("players.ron", ...):
    // each is kept as NAME.bad before the first write over it.
    std::vector<std::string> unreadable_user_files;
};

}  // namespace kr::engine
