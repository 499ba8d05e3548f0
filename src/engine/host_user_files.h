#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/host.h"

// The host's side of the settings store and the user files: loading them at
// boot, and writing each file after the change that concerns it. Every file
// goes through write_user_file, so a failed write is one console line naming
// the file and the in-memory state stays as it is; a file that did not read
// at boot is kept as NAME.bad before the first write over it.
namespace kr::engine {

// The current Unix time in seconds; 0 when the clock reads before 1970.
std::int64_t unix_time_seconds();

// Boot: settings.ron (imported from the earlier game's preference scripts
// when missing). Logs the loader's notes and merges the record's entries into
// the settings store, equal keys replaced. Without a user data directory
// nothing is read.
void host_load_settings(HostContext& host);

// Boot: players.ron with progress.ron, then hiscores.ron (each imported when
// missing). Logs the loaders' notes and replaces the host's player records,
// progress and high-score table with what was loaded.
void host_load_user_files(HostContext& host);

// Reads banlist.ron the first time it is called; later calls do nothing. The
// file's bans go in front of those already in memory, a ban of the same guid
// and address in memory taking precedence. A file that does not read is
// logged and kept as banlist.ron.bad at the next save.
void load_ban_list(HostContext& host);

// settings.ron from the settings store.
void save_settings(HostContext& host);

// banlist.ron (after loading the list, so that bans on disk are not lost),
// leaving out every ban that no longer holds at `now` (Unix seconds): its
// `until` is not above `now`. The list in memory is not changed.
void save_ban_list(HostContext& host, std::int64_t now);

// players.ron, hiscores.ron and progress.ron from the host's copies.
void host_save_players(HostContext& host);
void host_save_hiscores(HostContext& host);
void host_save_progress(HostContext& host);

// A new best solo score for the selected player; players.ron is written when
// the records changed. Gives whether they did.
bool host_record_solo_hiscore(HostContext& host, double score);

// One finished game's kills and deaths for the current player, then
// players.ron.
void host_record_game_stats(HostContext& host, double kills, double deaths);

// Raises the player's reached level; progress.ron is written when the
// progress changed. Gives whether it did.
bool host_mark_level_reached(HostContext& host, std::string_view name, std::uint32_t level);

// The records of a finished solo game, for the run the host holds: the best
// score, the high-score table (under `name`) and the level start of a new
// row; then players.ron, hiscores.ron and progress.ron in that order. Gives
// whether the score entered the table and its rank (10 when it did not);
// without a run nothing is recorded or written and the result is (false, 10).
std::pair<bool, unsigned> host_record_solo_game_end(HostContext& host, std::string_view name);

}  // namespace kr::engine
