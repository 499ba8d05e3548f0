/*
 * Moves the player's files between the user data directory and UserDataPart, and turns setting
 * texts into the values the host works with. Loading gathers its troubles in a report, which is
 * logged and whose unreadable file names are remembered for later writes. Saving renders the state
 * in memory to a whole text first and hands it on only if that worked. The ban list is read on
 * demand and merged with the bans already made, and must be loaded before it is stored. The
 * functions that record results change the lists in memory first and then save the files
 * concerned.
 */
#include "engine/host/host_user_files.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "assets/layout.h"
#include "engine/console/legacy_gui.h"
#include "engine/console/video_mode.h"
#include "game/params.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/file_read.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "shell/banlist.h"
#include "shell/legacy.h"
#include "shell/roster.h"
#include "shell/setting_keys.h"
#include "shell/settings_convert.h"
#include "shell/settings_file.h"
#include "shell/settings_record.h"
#include "shell/user_dir.h"
#include "shell/user_files.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

// Remembers the files the loaders could not read, once each.
void note_unreadable(UserFileState& files, const shell::UserFileReport& report) {
    for (const std::string& name : report.unreadable) {
        auto& kept = files.unreadable_user_files;
        // Names are compared without regard to ASCII case, so "Banlist.ron" and "banlist.ron" are
        // remembered as one file.
        const bool known = std::any_of(kept.begin(), kept.end(), [&](const std::string& n) {
            return equals_ignore_ascii_case(n, name);
        });
        if (!known) {
            kept.push_back(name);
        }
    }
}

void log_report(UserDataPart& user, ConsoleLog& log, const shell::UserFileReport& report) {
    // Imports and problems matter only to the log, while the unreadable names have to outlive this
    // call, since a later write looks after the old file by them.
    log_user_file_notes(log, report.imported, report.problems);
    note_unreadable(user.files, report);
}

// A text that could not be made is reported like a failed write: the file
// on disk is left as it was.
void write_rendered(UserDataPart& user, ConsoleLog& log, std::string_view name,
                    const Result<std::string>& text) {
    if (!text) {
        console_log(log, LogLevel::error,
                    "saves: write " + std::string(name) + ": " + text.error());
        return;
    }
    write_user_file(user, log, name, *text);
}

// Settings from a file take the limits typed ones keep, each text cut with a
// warning that names its source.
void merge_outside_settings(UserDataPart& user, ConsoleLog& log, shell::Vars entries,
                            std::string_view source) {
    // Cuts the texts inside entries and yields a line for each cut, so it must run before the
    // merge; afterwards the long texts would already be in the user's settings.
    for (const std::string& line : shell::cut_long_setting_texts(entries)) {
        console_log(log, LogLevel::warning, std::string(source) + ": " + line);
    }
    shell::merge_settings(user.vars, entries);
}

}  // namespace

void host_load_settings(UserDataPart& user, ConsoleLog& log) {
    if (!user.dir) {
        return;
    }
    shell::UserDir files(*user.dir);
    shell::UserFileReport report;
    const std::optional<shell::Settings> settings = shell::load_settings(files, report);
    log_report(user, log, report);
    // Without settings from the file the ones in memory stay as they are; the report has been
    // logged by then in either case.
    if (settings) {
        merge_outside_settings(user, log, shell::settings_to_vars(*settings),
                               shell::kSettingsFileName);
    }
}

void host_load_user_files(UserDataPart& user, ConsoleLog& log) {
    if (!user.dir) {
        return;
    }
    shell::UserDir files(*user.dir);
    shell::UserFileReport report;
    auto [roster, progress] = shell::load_players_and_progress(files, report);
    std::vector<shell::HiScore> hiscores = shell::load_hiscores(files, report);
    log_report(user, log, report);
    // Unlike the settings, these lists are replaced and not merged, even if the report names a
    // file as unreadable. Changes made in memory before this call are lost.
    user.files.roster = std::move(roster);
    user.files.progress = std::move(progress);
    user.files.hiscores = std::move(hiscores);
}

void load_ban_list(UserDataPart& user, ConsoleLog& log) {
    if (user.files.ban_list_loaded) {
        return;
    }
    // Set before the first attempt, so a missing directory or a failed read is not tried again. It
    // also keeps later stores, which call this function each time, from merging the file in once
    // more.
    user.files.ban_list_loaded = true;
    if (!user.dir) {
        return;
    }
    const std::string name(shell::kBanListFileName);
    const fs::path path = *user.dir / name;
    std::error_code ec;
    // The link itself is looked at, not its target: a link that leads nowhere counts as present
    // and goes on to the read, where a failure is reported instead of being taken for a missing
    // list. A failed status check is not not_found either and takes the same way.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
        return;
    }
    // The next write keeps the file as it was beside the new one.
    const auto keep_aside_on_write = [&] {
        // A report made by hand sends the name through the same check for repeats as the loaders'
        // own reports.
        shell::UserFileReport report;
        report.unreadable.push_back(name);
        note_unreadable(user.files, report);
    };
    const auto unreadable = [&](const std::string& why) {
        console_log(log, LogLevel::warning, "ban list " + name + ": " + why);
        keep_aside_on_write();
    };
    auto bytes = platform::read_whole_file(path);
    if (!bytes) {
        unreadable(bytes.error());
        return;
    }
    auto read = shell::read_banlist_entries(to_valid_utf8(*bytes));
    if (!read) {
        // The bans already in memory stay in force, and the file's are not looked for again.
        unreadable(read.error());
        return;
    }
    // One entry that does not read costs only itself; the file as it was
    // goes aside before the list replaces it, so that the refused entry can
    // be mended by hand.
    for (const shell::RefusedBan& refused : read->refused) {
        console_log(log, LogLevel::warning,
                    "ban list " + name + ": the ban at line " + std::to_string(refused.line) +
                        " is left out: " + refused.error);
    }
    if (!read->refused.empty()) {
        keep_aside_on_write();
    }
    // The file's bans come first, their addresses reduced to keys and
    // repeats collapsed; a ban made before the file was read is the newer
    // word on its guid and address and replaces the file's.
    shell::BanList merged;
    shell::add_bans(merged, read->list.bans);
    shell::add_bans(merged, user.files.bans.bans);
    user.files.bans = std::move(merged);
}

std::int64_t ban_seconds_of(std::string_view text) {
    // A longer time could not be added to the clock without overflowing.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    // Text without a leading number gives 0, and a negative number is raised to 0, so the result
    // can be added to a time without moving it back: "300" gives 300, "-5" gives 0.
    return std::max<std::int64_t>(leading_integer(text, kLimit).value_or(0), 0);
}

// Works on the list in memory whether or not the file has been read; load_ban_list merges such a
// ban in after the file's.
void add_ban(UserFileState& files, std::string_view guid, std::string_view address,
             std::int64_t until) {
    shell::add_ban(files.bans, guid, address, until);
}

void ensure_ban_time_defaults(shell::Vars& vars) {
    for (const auto& [key, value] :
         {std::pair{"server.kick_ban_time", "300"}, std::pair{"server.ban_time", "1800"}}) {
        // A value of nothing but white space counts as missing and gets the default, while "0" is
        // a value and stays.
        if (ron::trim_white_space(shell::get_setting_string(vars, key)).empty()) {
            shell::set_setting_value(vars, key, shell::TextForm{value});
        }
    }
}

void save_settings(UserDataPart& user, ConsoleLog& log) {
    write_rendered(
        user, log, shell::kSettingsFileName,
        shell::render_settings_file(shell::vars_to_settings(user.vars), shell::kSettingsHeader));
}

// Renders the same text as save_settings, but a failure to render or store it goes back to the
// caller, who can then report it.
Status store_settings(UserDataPart& user, ConsoleLog& log) {
    KR_TRY(text,
           shell::render_settings_file(shell::vars_to_settings(user.vars), shell::kSettingsHeader));
    return store_user_file(user, log, shell::kSettingsFileName, *text);
}

namespace {

// banlist.ron's text, or the writer's error, stored under `name`.
Status store_ban_list(UserDataPart& user, ConsoleLog& log, std::string_view name,
                      std::int64_t now) {
    // Without this a store made before the list was first needed would replace the file with only
    // the bans made since the start.
    load_ban_list(user, log);
    KR_TRY(text, shell::ban_list_text(user.files.bans, now));
    return store_user_file(user, log, name, *text);
}

}  // namespace

void save_ban_list(UserDataPart& user, ConsoleLog& log, std::int64_t now) {
    const std::string name(shell::kBanListFileName);
    if (auto stored = store_ban_list(user, log, name, now); !stored) {
        console_log(log, LogLevel::warning, "ban list " + name + ": " + stored.error());
    }
}

void write_ban_list(UserDataPart& user, ConsoleLog& log, std::string_view name, std::int64_t now) {
    // Only a plain file name: the list never goes outside the user data
    // directory, whatever the name says.
    const fs::path file{std::string(name)};
    // Preset so that a refused name ends in the same warning as a failed store.
    Status stored = kr::err(std::string("not a plain file name"));
    // A name with a directory in it differs from its last part: "a/b" has the file name "b" and is
    // refused. The empty name, "." and ".." each equal their own last part, so they need tests of
    // their own.
    if (!name.empty() && file == file.filename() && name != "." && name != "..") {
        stored = store_ban_list(user, log, name, now);
    }
    if (!stored) {
        console_log(log, LogLevel::warning,
                    "BanList::export " + std::string(name) + ": " + stored.error());
    }
}

void host_save_players(UserDataPart& user, ConsoleLog& log) {
    write_rendered(user, log, shell::kPlayersFileName, shell::render_players(user.files.roster));
}

void host_save_hiscores(UserDataPart& user, ConsoleLog& log) {
    write_rendered(user, log, shell::kHiScoresFileName,
                   shell::render_hiscores(user.files.hiscores));
}

void host_save_progress(UserDataPart& user, ConsoleLog& log) {
    write_rendered(user, log, shell::kProgressFileName,
                   shell::render_progress(user.files.progress));
}

bool host_record_solo_hiscore(UserDataPart& user, ConsoleLog& log, double score) {
    const bool changed = shell::record_solo_hiscore(user.files.roster, score);
    // The players file is written only when the score changed the roster.
    if (changed) {
        host_save_players(user, log);
    }
    return changed;
}

void host_record_game_stats(UserDataPart& user, ConsoleLog& log, double kills, double deaths) {
    shell::record_game_stats(user.files.roster, kills, deaths);
    // Written after every game, since no sign of a change comes back to decide by.
    host_save_players(user, log);
}

bool host_mark_level_reached(UserDataPart& user, ConsoleLog& log, std::string_view name,
                             std::uint32_t level) {
    const bool changed = shell::mark_level_reached(user.files.progress, name, level);
    // begin_solo_level calls this at each level start, so a level reached before costs no write.
    if (changed) {
        host_save_progress(user, log);
    }
    return changed;
}

std::pair<bool, unsigned> host_record_solo_game_end(SoloState& solo, UserDataPart& user,
                                                    ConsoleLog& log, std::string_view name) {
    if (!solo.run) {
        // Without a cursor nothing is recorded or written, and the rank is the table's size, one
        // past the last place.
        return {false, static_cast<unsigned>(shell::kHiScoreTableSize)};
    }
    shell::SoloRun& run = *solo.run;
    // Must come first: the row picked out below and the progress record both draw on the high
    // scores as they stand after this result.
    const auto [entered, rank] =
        shell::record_solo_result(run, user.files.roster, user.files.hiscores, name);
    std::optional<shell::HiScore> new_row;
    if (entered) {
        // An entry alone is not enough to index the table: it must also be valid and long enough
        // for the rank. Otherwise new_row stays empty and the progress is recorded without it.
        if (const auto table = shell::valid_hiscore_table(user.files.hiscores);
            table && rank < table->size()) {
            new_row = (*table)[rank];
        }
    }
    shell::record_level_start(user.files.progress, new_row, run.start_level, user.files.hiscores);
    // All three files are saved even when the score found no place, and only after the last of the
    // three lists has been brought up to date.
    host_save_players(user, log);
    host_save_hiscores(user, log);
    host_save_progress(user, log);
    return {entered, rank};
}

void load_prefs_file(UserDataPart& user, ConsoleLog& log, const assets::AssetIndex& assets,
                     std::string_view path) {
    // The game data is asked first, and the path is tried as a plain file on disk only when the
    // data has none, so a file in the data hides one on disk with the same path.
    std::optional<std::string> bytes = assets::read_asset_file(assets, path);
    if (!bytes) {
        auto on_disk = platform::read_whole_file(fs::path(std::string(path)));
        if (on_disk) {
            bytes = std::move(*on_disk);
        }
    }
    if (!bytes) {
        console_log(log, LogLevel::error, "Missing file: " + std::string(path));
        return;
    }
    const std::string text = assets::latin1_to_string(*bytes);
    // The settings format is tried first, and a text that does not read as such is taken as a
    // legacy script. Either way the entries pass the same length limits, with the path named in
    // the warnings.
    const auto settings = shell::load_settings_file(text);
    merge_outside_settings(
        user, log,
        settings ? shell::settings_to_vars(*settings) : shell::parse_legacy_script_vars(text),
        path);
}

void bump_play_count(shell::Vars& vars, LegacyGuiPart& legacy, DialogEffects& effects) {
    // While this is false prepare_next_solo_level does nothing, so the solo screen between levels
    // depends on it.
    legacy.front_end = true;
    const std::string count = shell::get_setting_string(vars, "player.play_count");
    // An empty count makes this the first play, 1; a stored "4" becomes 5.
    const double next = count.empty() ? 1.0 : platform::parse_number_lenient(count) + 1.0;
    shell::set_setting_value(vars, "player.play_count",
                             shell::SettingValue(shell::FloatForm{static_cast<float>(next)}));
    // Only an empty value is filled in, so one stored earlier, even 0, is kept.
    if (shell::get_setting_string(vars, "player.unlock_baby_boss").empty()) {
        shell::set_setting_value(vars, "player.unlock_baby_boss",
                                 shell::SettingValue(shell::IntForm{1}));
    }
    legacy.cursor_name = "DefaultCursor";
    set_dialog_content(legacy, effects, LegacyGui::loadPlayerGui);
}

// Picks the form by the text. "+7" becomes the integer 7, while "1.5" and "-5" become floats, as a
// point or a minus is not a digit. What does not read as a number, or has blanks at either end,
// stays text just as it was given.
shell::SettingValue parse_tank_setting(std::string_view text) {
    // The standard reading takes no surrounding blanks, which the stored-number
    // reader would trim.
    const bool blank_edge = ron::trim_white_space(text).size() != text.size();
    if (blank_edge || !shell::parse_stored_number(text)) {
        return shell::SettingValue(shell::TextForm{std::string(text)});
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::uint64_t value = 0;
    bool integer = !digits.empty();
    for (const char c : digits) {
        if (!is_ascii_digit(c)) {
            integer = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after every digit, so the value is at most 4294967295 before the next
        // multiplication and the 64-bit sum cannot overflow however long the text is. A larger
        // number becomes a float.
        if (value > 0xffffffffu) {
            integer = false;
            break;
        }
    }
    if (!integer) {
        return shell::SettingValue(
            shell::FloatForm{static_cast<float>(platform::parse_number_lenient(text))});
    }
    // Integers keep their 32 bits and not their sign: "3000000000" is stored as -1294967296 and
    // "4294967295" as -1.
    return shell::SettingValue(
        shell::IntForm{static_cast<std::int32_t>(static_cast<std::uint32_t>(value))});
}

std::vector<gameplay::BotSlot> read_bot_slots(const shell::Vars& settings) {
    const auto n = static_cast<float>(
        platform::parse_number_lenient(shell::get_setting_string(settings, "server.max_bots")));
    std::vector<gameplay::BotSlot> slots;
    // The count is compared as a float, so a fraction adds a slot: 2.5 passes for m = 0, 1 and 2
    // and gives three. Zero or a negative count gives none, and kMaxBotSlots caps the list
    // whatever the setting says.
    for (std::size_t m = 0; m < kMaxBotSlots && n > static_cast<float>(m); ++m) {
        const std::string index = std::to_string(m);
        slots.push_back(gameplay::new_bot_slot(
            shell::get_setting_string(settings, "server.bot." + index),
            shell::get_setting_string(settings, "server.bot_name." + index),
            shell::get_setting_string(settings, "server.bot_team." + index)));
    }
    return slots;
}

std::string player_stat_text(const shell::Vars& roster, std::size_t slot,
                             std::string_view statistic) {
    // The scrambler depends on the slot, so it has to be built from the same slot as the key; a
    // statistic moved to another slot's key would not read back as it was.
    return shell::read_player_stat(
        shell::roster_slot_scrambler(slot),
        shell::get_setting_string(roster, shell::roster_slot_key(statistic, slot)));
}

namespace {

float lenient_f32(const shell::Vars& vars, std::string_view key) {
    return static_cast<float>(platform::parse_number_lenient(shell::get_setting_string(vars, key)));
}

}  // namespace

Status apply_audio_settings(FramePart& frame, UserDataPart& user, audio::AudioBackend* audio,
                            ConsoleLog& log) {
    // A copy, because the detail preset below writes into user.vars. The volumes and the vertical
    // sync are therefore the ones set when the call began.
    const shell::Vars options = user.vars;
    // The window takes the mode at its next redraw, not at the next start.
    const shell::SimResolution size = shell::get_sim_resolution(options);
    const bool full_screen = shell::get_window_mode(options) != shell::WindowMode::Windowed;
    set_video_mode(frame, user.vars, static_cast<std::int32_t>(size.width),
                   static_cast<std::int32_t>(size.height), 32, full_screen ? 1 : 0);
    const double level =
        platform::parse_number_lenient(shell::get_setting_string(options, "video.detail_level"));
    // Only the exact values 0, 1 and 2 name a preset; with anything else, such as 1.5, the detail
    // settings stay as they are.
    if (level == 0.0 || level == 1.0 || level == 2.0) {
        shell::set_settings_batch(user.vars, detail_preset_entries(static_cast<int>(level)));
    }
    // Without an audio backend the volumes are passed over, and the video settings are still
    // applied and stored.
    if (audio) {
        audio->set_channel_volume(4, lenient_f32(options, "audio.music_volume"));
        audio->set_channel_volume(2, lenient_f32(options, "audio.sound_volume"));
        audio->set_listener_gain(1, lenient_f32(options, "audio.master_volume"));
    }
    frame.vsync = shell::get_vsync(options);
    frame.video_settings_changed = true;
    frame.requested_video_mode = DisplayMode{size.width, size.height};
    frame.requested_full_screen = full_screen;
    // Comes last so that the file includes the entries the preset has just written. If storing
    // fails, the caller gets the error while the changes above stay in effect.
    return store_settings(user, log);
}

std::vector<std::int32_t> parse_int_value(const std::vector<std::string>& words) {
    std::vector<std::int32_t> values;
    values.reserve(words.size());
    for (const std::string& word : words) {
        // Every word yields a number, so the result has as many values as there are words, in the
        // same order.
        values.push_back(platform::parse_i32_lenient(word));
    }
    return values;
}

}  // namespace kr::engine
