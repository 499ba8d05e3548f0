/*
 * Answers the menu's calls about players, tanks, solo results and dialogs from the host record,
 * and carries its changes back into it. An operation that touches the host holds a Guard for its
 * length and hands parts of the record to private helpers, which take no Guard themselves.
 * Creating, selecting or deleting a player changes the roster in memory first and then goes
 * through save_roster, which drops the cached profile list and writes the file. A failed write
 * comes back as message text while the change in memory stays.
 */
#include "engine/menu/engine_menu_host.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/console/console_log.h"
#include "engine/host/host_user_files.h"
#include "engine/menu/menu_data.h"
#include "engine/menu/menu_rows.h"
#include "engine/menu/menu_settings.h"
#include "engine/menu/ui_images.h"
#include "gameplay/client_text.h"
#include "platform/ascii.h"
#include "platform/panic.h"
#include "platform/process.h"
#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "shell/settings_file.h"
#include "shell/vars.h"

namespace kr::engine {

using namespace menu_settings;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxProfiles = shell::kMaxPlayers;
// create_player refuses a new player at this limit, so the roster's and the menu's limits must
// stay equal.
static_assert(kMaxProfiles == menu::kMaxPlayerProfiles);

// Compares byte for byte, so "al" does not find "Al"; the duplicate check in create_player is
// looser and ignores ASCII case.
std::optional<std::size_t> exact_profile(const std::vector<menu::PlayerProfile>& profiles,
                                         std::string_view name) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (profiles[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::string no_player_message(std::string_view name) {
    return "No player named \"" + std::string(name) + "\"";
}

}  // namespace

std::string save_failure_message(std::string_view file, std::string_view why) {
    return "Could not save " + std::string(file) + ": " + std::string(why);
}

// Panics when one guarded operation runs inside another. Code in a guarded method must therefore
// call helpers such as profiles(), not public methods such as player_profiles().
EngineMenuHost::Guard::Guard(EngineMenuHost& owner) : host(owner.host_), owner_(owner) {
    if (owner_.taken_) {
        platform::panic("menu host: the engine is already taken");
    }
    owner_.taken_ = true;
}

EngineMenuHost::Guard::~Guard() {
    owner_.taken_ = false;
}

EngineMenuHost::EngineMenuHost(HostContext& host, MenuHostCache& cache, MenuHostLinks links)
    : host_(host), cache_(cache), links_(std::move(links)) {
    // Only open_with gets a default. The links for held keys and dialog answers may stay empty and
    // are tested before each call.
    if (!links_.open_with) {
        links_.open_with = platform::open_with_program;
    }
}

// The reference points into profiles_, which save_roster resets, so it must not be used after a
// save.
const std::vector<menu::PlayerProfile>& EngineMenuHost::profiles(const UserDataPart& user) {
    if (!profiles_) {
        const shell::Vars& roster = user.files.roster;
        profiles_ = profile_rows(roster, 0, shell::player_count(roster));
    }
    return *profiles_;
}

std::optional<std::string> EngineMenuHost::save_roster(UserDataPart& user, ConsoleLog& log) {
    shell::Vars& roster = user.files.roster;
    shell::clear_unused_roster_slots(roster);
    const std::uint64_t selected = shell::last_selection(roster);
    // A last selection outside the roster, such as 0 with no players, leaves the name empty, and
    // player.name is then not touched below.
    const std::string selected_name = selected < shell::player_count(roster)
                                          ? shell::player_name_at(roster, selected)
                                          : std::string();
    profiles_.reset();
    const Result<std::string> text = shell::render_players(roster);
    // A rendering error becomes a Status as well, so both kinds of failure share the log line and
    // message below.
    Status stored = text ? store_user_file(user, log, shell::kPlayersFileName, *text)
                         : Status(kr::err(text.error()));
    // Done before the failure return, so player.name follows the roster in memory even when the
    // file was not written.
    if (!selected_name.empty()) {
        shell::set_setting_string(user.vars, "player.name", selected_name);
    }
    if (!stored) {
        const std::string file(shell::kPlayersFileName);
        console_log(log, LogLevel::error, "saves: write " + file + ": " + stored.error());
        return save_failure_message(file, stored.error());
    }
    return std::nullopt;
}

void EngineMenuHost::release_keys_after_boot(const ConsolePart& console) {
    if (console.booted && links_.release_held_keys) {
        links_.release_held_keys();
    }
}

// Concerns tank index 3, the last of 0 to 3. The choices, the getter and the setter all ask here,
// so they agree on the lock.
bool EngineMenuHost::fourth_tank_locked(const UserDataPart& user) const {
    return !shell::is_baby_boss_unlocked(user.files.roster, user.vars);
}

// --- Players

std::vector<menu::PlayerProfile> EngineMenuHost::player_profiles() {
    Guard g(*this);
    return profiles(g.host.user);
}

// A player.name that is blank or matches no profile exactly counts as no current player.
std::optional<std::string> EngineMenuHost::current_player() {
    Guard g(*this);
    const std::string name = setting(g.host.user.vars, "player.name");
    if (is_blank(name) || !exact_profile(profiles(g.host.user), name)) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> EngineMenuHost::create_player(const std::string& name) {
    Guard g(*this);
    const std::string wanted = gameplay::trim_blanks(name);
    if (wanted.empty()) {
        return shell::roster_error_message(shell::RosterError::EmptyName);
    }
    const std::vector<menu::PlayerProfile>& list = profiles(g.host.user);
    if (list.size() >= kMaxProfiles) {
        return shell::roster_error_message(shell::RosterError::Full);
    }
    // The roster stores the cleaned name: compared before cleaning, "Al."
    // would pass beside "Al" and then be stored as a second "Al".
    const std::string stored = shell::cleaned_player_name(wanted);
    // Cleaning can remove characters, so a name that passed the first empty check is checked again
    // in its stored form.
    if (stored.empty()) {
        return shell::roster_error_message(shell::RosterError::EmptyName);
    }
    for (const menu::PlayerProfile& profile : list) {
        // ASCII letters without regard to case, every other byte exactly.
        if (kr::equals_ignore_ascii_case(profile.name, stored)) {
            return "A player named \"" + stored + "\" already exists.";
        }
    }
    auto made = shell::create_player(g.host.user.files.roster, stored, g.host.user.vars);
    if (!made) {
        return shell::roster_error_message(made.error());
    }
    // The failure is held until the end: the player exists in memory either way, so the team
    // reset, the key release and the changed mark still have to happen.
    std::optional<std::string> failed = save_roster(g.host.user, g.host.console.log);
    shell::set_setting_string(g.host.user.vars, "player.team", "");
    release_keys_after_boot(g.host.console);
    // Kept in the cache because this object lasts only one menu frame.
    cache_.profiles_changed = true;
    return failed;
}

std::optional<std::string> EngineMenuHost::select_player(const std::string& name) {
    Guard g(*this);
    const std::optional<std::size_t> slot = exact_profile(profiles(g.host.user), name);
    if (!slot) {
        return no_player_message(name);
    }
    // The position in the profile list serves as the roster slot, which relies on profiles()
    // building its rows from slot 0 in roster order.
    if (auto selected = shell::select_player(g.host.user.files.roster, *slot, g.host.user.vars);
        !selected) {
        return shell::roster_error_message(selected.error());
    }
    std::optional<std::string> failed = save_roster(g.host.user, g.host.console.log);
    shell::set_setting_string(g.host.user.vars, "player.team", "");
    release_keys_after_boot(g.host.console);
    return failed;
}

std::optional<std::string> EngineMenuHost::delete_player(const std::string& name) {
    Guard g(*this);
    const std::optional<std::size_t> slot = exact_profile(profiles(g.host.user), name);
    if (!slot) {
        return no_player_message(name);
    }
    if (auto deleted = shell::delete_player(g.host.user.files.roster, *slot, g.host.user.vars);
        !deleted) {
        return shell::roster_error_message(deleted.error());
    }
    // Level starts are dropped by name, not by slot. The message returned below concerns the
    // roster save only.
    shell::forget_level_starts(g.host.user.files.progress, name);
    host_save_progress(g.host.user, g.host.console.log);
    return save_roster(g.host.user, g.host.console.log);
}

// Reads and clears the mark in one step, so one change is reported once. It takes no Guard, since
// it touches only the cache.
bool EngineMenuHost::take_profiles_changed() {
    return std::exchange(cache_.profiles_changed, false);
}

bool EngineMenuHost::tutorial_available() {
    Guard g(*this);
    // An empty optional means not looked up yet; a false answer is kept too, so the assets are not
    // searched again.
    if (!cache_.tutorial_available) {
        const assets::AssetIndex& assets = g.host.data.assets;
        cache_.tutorial_available = tutorial_slides_present(
            [&](std::string_view path) { return assets::asset_exists(assets, path); });
    }
    return *cache_.tutorial_available;
}

// --- Tanks

std::vector<menu::TankChoice> EngineMenuHost::tank_choices() {
    Guard g(*this);
    return tank_choice_rows(g.host.data.defs, !fourth_tank_locked(g.host.user));
}

std::uint64_t EngineMenuHost::player_tank() {
    Guard g(*this);
    const std::int32_t value = lenient_int(g.host.user.vars, "player.tank");
    // Clamps to 0 to 3: -2 gives 0 and 7 gives 3. A locked 3 is then reported as 1 without
    // rewriting the setting, so a stored 3 counts again once the tank is unlocked.
    const std::uint64_t tank = value < 1 ? 0 : (value > 3 ? 3 : static_cast<std::uint64_t>(value));
    if (tank == 3 && fourth_tank_locked(g.host.user)) {
        return 1;
    }
    return tank;
}

void EngineMenuHost::set_player_tank(std::uint64_t index) {
    Guard g(*this);
    // A refused index leaves the setting as it was, with no message to the caller.
    if (index > 3 || (index == 3 && fourth_tank_locked(g.host.user))) {
        return;
    }
    shell::set_setting_string(g.host.user.vars, "player.tank", std::to_string(index));
}

menu::TextureHandle EngineMenuHost::tank_preview(std::uint64_t index, menu::PixelSize size) {
    Guard g(*this);
    if (index > 3) {
        return nullptr;
    }
    const TankTableRow& row = kTankTable[index];
    const fs::path folder = g.host.data.asset_dir / fs::path(std::string(kTankShapeFolder));
    // The request is left in the cache on every valid call, and a texture is returned only when
    // the cached one has the same index. Asking for 2 while 0 is cached gives null, so the caller
    // must ask again later. The size is not part of the comparison.
    cache_.preview_request =
        PreviewRequest{folder / std::string(row.shape_file), folder / std::string(row.jar_file),
                       static_cast<std::uint32_t>(index), size};
    if (cache_.preview_index == index) {
        return cache_.preview_texture;
    }
    return nullptr;
}

// --- Solo

menu::SoloOverview EngineMenuHost::solo_overview() {
    Guard g(*this);
    if (!overview_) {
        overview_ = build_solo_overview(solo_overview_source(
            g.host.solo, g.host.link, g.host.rules, g.host.data, g.host.user, g.host.console.log));
    }
    return *overview_;
}

std::vector<menu::HighScoreRow> EngineMenuHost::high_scores() {
    Guard g(*this);
    HostContext& host = g.host;
    // A table of any other length is replaced whole by the default one and saved, before the level
    // starts are matched against its rows.
    if (host.user.files.hiscores.size() != shell::kHiScoreTableSize) {
        host.user.files.hiscores = shell::default_hiscore_table();
        host_save_hiscores(host.user, host.console.log);
    }
    const std::vector<std::optional<std::uint32_t>> starts =
        shell::list_level_starts(host.user.files.progress, host.user.files.hiscores);
    return high_score_rows(host.user.files.hiscores, starts);
}

std::optional<std::uint64_t> EngineMenuHost::latest_high_score() {
    Guard g(*this);
    // The rank is passed on only while the found flag is set.
    if (!g.host.solo.hiscore_found) {
        return std::nullopt;
    }
    return g.host.solo.hiscore_rank;
}

// --- Dialogs

std::optional<menu::PendingDialog> EngineMenuHost::pending_dialog() {
    Guard g(*this);
    if (!g.host.legacy.pending_dialog) {
        return std::nullopt;
    }
    // Modes 0 and 1 ask yes or no; the others only inform.
    return menu::PendingDialog{g.host.legacy.pending_dialog->text,
                               g.host.legacy.pending_dialog->mode < 2};
}

void EngineMenuHost::answer_dialog(std::uint8_t answer) {
    // The link runs before any Guard is taken, so a handler that calls back into this object does
    // not hit the panic. Without a link the answer's value is ignored and the dialog is just
    // dropped.
    if (links_.answer_dialog) {
        links_.answer_dialog(answer);
        return;
    }
    Guard g(*this);
    g.host.legacy.pending_dialog.reset();
}

}  // namespace kr::engine
