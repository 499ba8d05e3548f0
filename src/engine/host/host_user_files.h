#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "engine/host/host.h"
#include "gameplay/server_state.h"
#include "platform/clock.h"
#include "shell/setting_keys.h"
#include "shell/vars.h"

// The host's side of the settings store and the user files: loading them at
// boot, and writing each file after the change that concerns it. Every file
// goes through write_user_file, so a failed write is one console line naming
// the file and the in-memory state stays as it is; a file that did not read
// at boot is kept as NAME.bad before the first write over it.
namespace kr::engine {

using platform::unix_time_seconds;

// Boot: settings.ron (imported from the earlier game's preference scripts
// when missing). Logs the loader's notes and merges the record's entries into
// the settings store, equal keys replaced. Without a user data directory
// nothing is read.
void host_load_settings(UserDataPart& user, ConsoleLog& log);

// Boot: players.ron with progress.ron, then hiscores.ron (each imported when
// missing). Logs the loaders' notes and replaces the host's player records,
// progress and high-score table with what was loaded.
void host_load_user_files(UserDataPart& user, ConsoleLog& log);

// Reads banlist.ron the first time it is called; later calls do nothing.
// The file's bans go in front of those already in memory (addresses reduced
// to keys, repeats collapsed), a ban of the same guid and address in memory
// taking precedence. A file that does not read is logged as
// "ban list banlist.ron: {}" at level 1 and kept as banlist.ron.bad at the
// next save.
void load_ban_list(UserDataPart& user, ConsoleLog& log);

// A ban time setting in seconds: its leading integer, 0 without digits or
// below 0, at most 2^40 so that the end time cannot overflow.
std::int64_t ban_seconds_of(std::string_view text);

// Stores a ban in the host's list (shell::add_ban); nothing is written.
void add_ban(UserFileState& files, std::string_view guid, std::string_view address,
             std::int64_t until);

// "server.kick_ban_time" becomes "300" and "server.ban_time" "1800" where
// they are empty or only white space; any other value stays.
void ensure_ban_time_defaults(shell::Vars& vars);

// settings.ron from the settings store; store_settings gives the failure to
// the caller instead of logging it.
void save_settings(UserDataPart& user, ConsoleLog& log);
Status store_settings(UserDataPart& user, ConsoleLog& log);

// banlist.ron (after loading the list, so that bans on disk are not lost),
// leaving out every ban that no longer holds at `now` (Unix seconds): its
// `until` is not above `now`. The list in memory is not changed. A failure
// is "ban list banlist.ron: {}" at level 1.
void save_ban_list(UserDataPart& user, ConsoleLog& log, std::int64_t now);

// save_ban_list under another plain file name of the user data directory; a
// failure, or a name with a folder in it, is "BanList::export {name}: {}" at
// level 1.
void write_ban_list(UserDataPart& user, ConsoleLog& log, std::string_view name, std::int64_t now);

// players.ron, hiscores.ron and progress.ron from the host's copies.
void host_save_players(UserDataPart& user, ConsoleLog& log);
void host_save_hiscores(UserDataPart& user, ConsoleLog& log);
void host_save_progress(UserDataPart& user, ConsoleLog& log);

// A new best solo score for the selected player; players.ron is written when
// the records changed. Gives whether they did.
bool host_record_solo_hiscore(UserDataPart& user, ConsoleLog& log, double score);

// One finished game's kills and deaths for the current player, then
// players.ron.
void host_record_game_stats(UserDataPart& user, ConsoleLog& log, double kills, double deaths);

// Raises the player's reached level; progress.ron is written when the
// progress changed. Gives whether it did.
bool host_mark_level_reached(UserDataPart& user, ConsoleLog& log, std::string_view name,
                             std::uint32_t level);

// The records of a finished solo game, for the run the host holds: the best
// score, the high-score table (under `name`) and the level start of a new
// row; then players.ron, hiscores.ron and progress.ron in that order. Gives
// whether the score entered the table and its rank (10 when it did not);
// without a run nothing is recorded or written and the result is (false, 10).
std::pair<bool, unsigned> host_record_solo_game_end(SoloState& solo, UserDataPart& user,
                                                    ConsoleLog& log, std::string_view name);

// The preferences file of the earlier game's -prefs argument: the asset
// store's file at that relative path, else the file on disk at the path;
// when neither reads, "Missing file: {path}" at level 2 and nothing else.
// The bytes are Latin-1; a settings.ron text merges as settings, anything
// else as an earlier-game script of variable assignments.
void load_prefs_file(UserDataPart& user, ConsoleLog& log, const assets::AssetIndex& assets,
                     std::string_view path);

// Boot: counts the play. Raises the legacy front-end flag, stores
// "player.play_count" as the float of its value plus 1 (1 when empty or
// missing), "player.unlock_baby_boss" as the integer 1 when empty or
// missing, and names the mouse cursor "DefaultCursor".
void bump_play_count(HostContext& host);

// The typed value of "player.tank": an unsigned decimal with an optional
// "+" that fits 32 bits is an integer (the bits kept in an i32), any other
// standard decimal number (inf, infinity and nan included) the float of the
// lenient reading, anything else the text.
shell::SettingValue parse_tank_setting(std::string_view text);

// Bot rosters end here, whatever "server.max_bots" says.
inline constexpr std::size_t kMaxBotSlots = shell::kMaxServerBots;

// The bot roster: one slot (tank "server.bot.{m}", name "server.bot_name.{m}",
// team "server.bot_team.{m}") for each m below "server.max_bots" read
// leniently as a 32-bit float; none for a missing, negative or non-numeric
// value; at most kMaxBotSlots.
std::vector<gameplay::BotSlot> read_bot_slots(const shell::Vars& settings);

// The plain text of a player's stored statistic ("cmissions", "cratio"),
// "---" when it does not read back.
std::string player_stat_text(const shell::Vars& roster, std::size_t slot,
                             std::string_view statistic);

// The options screen's apply, read from a copy of the settings taken first:
// the window size and mode handed to the window for its next redraw
// (set_video_mode), the detail preset of "video.detail_level" (exactly 0, 1 or 2; any other
// value stores none), the music (channel 4) and sound (channel 2) volumes
// and the master gain, the vertical-sync flag, the window size and mode
// recorded as requested, then settings.ron; the write's failure is
// given to the caller.
Status apply_audio_settings(FramePart& frame, UserDataPart& user, audio::AudioBackend* audio,
                            ConsoleLog& log);

// Each word read as a script integer: leading white space, an optional sign,
// the digits up to the first other byte, wrapping at 32 bits; 0 without
// digits.
std::vector<std::int32_t> parse_int_value(const std::vector<std::string>& words);

}  // namespace kr::engine
