#include "engine/menu/engine_menu_host.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "assets/layout.h"
#include "engine/client/browser.h"
#include "engine/console/console_log.h"
#include "engine/host/host_mods.h"
#include "engine/host/host_user_files.h"
#include "engine/menu/menu_data.h"
#include "engine/menu/menu_rows.h"
#include "engine/menu/ui_images.h"
#include "gameplay/bind_actions.h"
#include "gameplay/bots.h"
#include "gameplay/client_text.h"
#include "gameplay/health_floor.h"
#include "gameplay/prints.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/panic.h"
#include "platform/process.h"
#include "platform/text_replace.h"
#include "platform/version.h"
#include "shell/hiscores.h"
#include "shell/mission_catalog.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "shell/setting_keys.h"
#include "shell/settings_file.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxProfiles = shell::kMaxPlayers;
static_assert(kMaxProfiles == menu::kMaxPlayerProfiles);
constexpr std::uint64_t kBotLimit = 10;
// The window sizes offered besides the monitor's modes, where they fit on
// the desktop.
constexpr std::array<menu::DisplayMode, 11> kUsualWindowSizes{{
    {800, 600},
    {1024, 768},
    {1280, 720},
    {1280, 800},
    {1280, 1024},
    {1366, 768},
    {1440, 900},
    {1600, 900},
    {1680, 1050},
    {1920, 1080},
    {2560, 1440},
}};
constexpr std::uint32_t kMaxHealthPacks = 3;

constexpr std::array<std::string_view, 7> kUiSoundProfiles{
    "AudioButtonOver", "AudioButtonDown", "SPCount1", "SPCount2",
    "SPBonus",         "SPSurvival",      "SPExtra",
};

bool is_blank(std::string_view text) {
    return gameplay::trim_blanks(text).empty();
}

std::string setting(const shell::Vars& vars, std::string_view key) {
    return shell::get_setting_string(vars, key);
}

// The integer a setting leads with: blanks, one optional sign, the digits.
std::int32_t lenient_int(const shell::Vars& vars, std::string_view key) {
    return platform::parse_i32_lenient(setting(vars, key));
}

// server.replace_bots: on when blank; otherwise its digits (the sign
// ignored) not 0.
bool replace_bots_setting(const shell::Vars& vars) {
    const std::string text = setting(vars, "server.replace_bots");
    if (is_blank(text)) {
        return true;
    }
    const std::int32_t value = platform::parse_i32_lenient(text);
    return value != 0;
}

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
    if (!links_.open_with) {
        links_.open_with = platform::open_with_program;
    }
}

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
    const std::string selected_name = selected < shell::player_count(roster)
                                          ? shell::player_name_at(roster, selected)
                                          : std::string();
    profiles_.reset();
    const Result<std::string> text = shell::render_players(roster);
    Status stored = text ? store_user_file(user, log, shell::kPlayersFileName, *text)
                         : Status(kr::err(text.error()));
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

bool EngineMenuHost::fourth_tank_locked(const UserDataPart& user) const {
    return !shell::is_baby_boss_unlocked(user.files.roster, user.vars);
}

// --- Players

std::vector<menu::PlayerProfile> EngineMenuHost::player_profiles() {
    Guard g(*this);
    return profiles(g.host.user);
}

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
    std::optional<std::string> failed = save_roster(g.host.user, g.host.console.log);
    shell::set_setting_string(g.host.user.vars, "player.team", "");
    release_keys_after_boot(g.host.console);
    cache_.profiles_changed = true;
    return failed;
}

std::optional<std::string> EngineMenuHost::select_player(const std::string& name) {
    Guard g(*this);
    const std::optional<std::size_t> slot = exact_profile(profiles(g.host.user), name);
    if (!slot) {
        return no_player_message(name);
    }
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
    shell::forget_level_starts(g.host.user.files.progress, name);
    host_save_progress(g.host.user, g.host.console.log);
    return save_roster(g.host.user, g.host.console.log);
}

bool EngineMenuHost::take_profiles_changed() {
    return std::exchange(cache_.profiles_changed, false);
}

bool EngineMenuHost::tutorial_available() {
    Guard g(*this);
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
    const std::uint64_t tank = value < 1 ? 0 : (value > 3 ? 3 : static_cast<std::uint64_t>(value));
    if (tank == 3 && fourth_tank_locked(g.host.user)) {
        return 1;
    }
    return tank;
}

void EngineMenuHost::set_player_tank(std::uint64_t index) {
    Guard g(*this);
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
    if (!g.host.solo.hiscore_found) {
        return std::nullopt;
    }
    return g.host.solo.hiscore_rank;
}

// --- Matches

std::optional<menu::ResultsView> EngineMenuHost::final_scores() {
    Guard g(*this);
    if (cache_.results_up != 1) {
        return std::nullopt;
    }
    HostContext& host = g.host;
    const std::string local = setting(host.user.vars, "player.name");
    menu::ResultsView view;
    const gameplay::FinalRows rows = gameplay::results_rows(host.client.client_play);
    for (const gameplay::BoardRow& row : rows.team_rows) {
        view.teams.push_back(result_row(row.line, local));
    }
    std::stable_sort(
        view.teams.begin(), view.teams.end(),
        [](const menu::ResultRow& a, const menu::ResultRow& b) { return a.score > b.score; });
    for (const gameplay::BoardRow& row : rows.player_rows) {
        view.players.push_back(result_row(row.line, local));
        view.show_kda = view.show_kda || result_line_has_counters(row.line);
    }
    const fs::path announced(host.loading.mission_path);
    if (!announced.stem().empty()) {
        shell::CatalogNotices notices;
        view.map_title = shell::mission_display_name(host.data.catalog, host.data.assets,
                                                     announced.stem().string(), notices);
    }
    const double progress = platform::parse_number_lenient(host.loading.progress_text);
    if (progress > 0.0) {
        view.load_progress = static_cast<float>(progress);
    }
    // The countdown runs on the host clock, the clock of the rules' timer
    // that loads the next mission.
    const std::uint64_t now = host.timers.clock_ms;
    const auto seconds_left = [now](std::uint32_t pause_s, std::uint64_t since_ms) {
        const std::uint64_t elapsed_ms = now >= since_ms ? now - since_ms : 0;
        const float left = static_cast<float>(pause_s) - static_cast<float>(elapsed_ms) / 1000.0f;
        return left > 0.0f ? left : 0.0f;
    };
    const bool hosted = !host.client.client_replication && host.rules.server_state.has_value();
    if (!hosted) {
        // A remote server's match: its next mission comes the round pause
        // after its end of the game arrived; without that end, no time is
        // known.
        const std::optional<std::uint64_t> end = host.client.received.game_end_ms;
        view.next_map_in = end ? seconds_left(gameplay::kRoundPauseSeconds, *end) : 0.0f;
        return view;
    }
    const gameplay::ServerState& state = *host.rules.server_state;
    view.next_map_in = seconds_left(state.round_pause_s, cache_.results_time);
    view.scrum = state.scrum;
    view.hosted = true;
    return view;
}

std::vector<menu::VoteMap> EngineMenuHost::vote_maps() {
    Guard g(*this);
    std::vector<menu::VoteMap> maps;
    for (const gameplay::MapListEntry& entry : g.host.client.client_play.map_list) {
        maps.push_back({entry.mission, entry.title});
    }
    return maps;
}

bool EngineMenuHost::vote_available() {
    Guard g(*this);
    if (g.host.client.client_replication) {
        return true;
    }
    return g.host.rules.server_state && gameplay::flag_set(g.host.rules.server_state->multiplayer);
}

std::vector<menu::MissionRow> EngineMenuHost::mission_list() {
    Guard g(*this);
    shell::CatalogNotices notices;
    return mission_rows(
        shell::load_mission_catalog(g.host.data.catalog, g.host.data.assets, notices));
}

std::vector<menu::GameModeRow> EngineMenuHost::game_modes() {
    return {
        {"Battlemode", 0, false},
        {"Team Battlemode", 1, true},
        {"Scrum", 2, false},
        {"Team Scrum", 3, true},
    };
}

std::uint64_t EngineMenuHost::bot_limit() {
    return kBotLimit;
}

std::vector<std::string> EngineMenuHost::bot_roster() {
    std::vector<std::string> names;
    for (const gameplay::BuiltinBot& bot : gameplay::kBuiltinBots) {
        names.emplace_back(bot.name);
    }
    return names;
}

menu::TextureHandle EngineMenuHost::mission_preview(const std::string&, menu::PixelSize) {
    return nullptr;
}

bool EngineMenuHost::replace_bots() {
    Guard g(*this);
    return replace_bots_setting(g.host.user.vars);
}

std::uint32_t EngineMenuHost::min_health_packs() {
    Guard g(*this);
    return gameplay::parse_min_health_packs(setting(g.host.user.vars, "server.min_health_packs"));
}

void EngineMenuHost::set_min_health_packs(std::uint32_t count) {
    Guard g(*this);
    shell::set_setting_string(g.host.user.vars, "server.min_health_packs",
                              std::to_string(std::min(count, kMaxHealthPacks)));
}

std::optional<menu::LoadingStatus> EngineMenuHost::loading_status() {
    Guard g(*this);
    const HostContext& host = g.host;
    if (host.legacy.dialogs.empty() || host.legacy.dialogs.front().kind != LegacyGui::loadingGui) {
        return std::nullopt;
    }
    menu::LoadingStatus status;
    // The server names the mission it loads as soon as the client is in;
    // until then the line says what the engine started (a join's server).
    status.title = host.client.received.load_info_text.empty()
                       ? host.loading.title_text
                       : host.client.received.load_info_text;
    status.stage = host.loading.status_text.empty() ? "Connecting..." : host.loading.status_text;
    status.progress = host.loading.progress;
    return status;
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
    if (links_.answer_dialog) {
        links_.answer_dialog(answer);
        return;
    }
    Guard g(*this);
    g.host.legacy.pending_dialog.reset();
}

// --- Options

menu::OptionsRecord EngineMenuHost::load_options() {
    Guard g(*this);
    const shell::Vars& v = g.host.user.vars;
    menu::OptionsRecord o;
    // The size and mode in force, which differ from the settings' when the
    // window is full screen (the monitor's size whatever the play size) or
    // was started with --windowed; before any video mode, the settings'.
    const DisplayState& display = g.host.frame.display;
    const shell::SimResolution stored = shell::get_sim_resolution(v);
    const bool in_force = g.host.frame.video_initialised;
    const DisplayMode size = !in_force             ? DisplayMode{stored.width, stored.height}
                             : display.full_screen ? display.desktop
                                                   : display.window;
    o.width = size.width;
    o.height = size.height;
    shell::WindowMode mode = shell::get_window_mode(v);
    if (in_force && !display.full_screen) {
        mode = shell::WindowMode::Windowed;
    } else if (in_force && mode == shell::WindowMode::Windowed) {
        mode = shell::WindowMode::Fullscreen;
    }
    o.window_mode = static_cast<std::uint8_t>(mode);
    o.vsync = shell::get_vsync(v);
    o.detail_level = shell::get_detail_level(v);
    o.master_volume = shell::get_master_volume(v);
    o.music_volume = shell::get_music_volume(v);
    o.sound_volume = shell::get_sound_volume(v);
    o.mouse_sensitivity = shell::get_mouse_sensitivity(v);
    o.invert_mouse = shell::get_invert_mouse(v);
    o.reverse_steering = shell::get_reverse_steering(v);
    o.aim_mode = shell::get_aim_mode_option(v);
    o.glass_jar = shell::get_glass_jar(v);
    o.hdr = shell::get_hdr(v);
    o.bloom = shell::get_bloom(v);
    o.normal_maps = shell::get_normal_maps(v);
    o.normal_strength = shell::get_normal_strength(v);
    o.ssao = shell::get_ssao(v);
    o.show_fps = shell::get_show_fps(v);
    o.dynamic_lights = shell::get_dynamic_lights(v);
    o.dynamic_light_strength = shell::get_dynamic_light_strength(v);
    o.hud_scale = shell::get_hud_scale(v);
    o.ao_strength = shell::get_ao_strength(v);
    o.max_fps = shell::get_max_fps(v);
    o.shadows = shell::get_shadows(v);
    return o;
}

void EngineMenuHost::apply_options(const menu::OptionsRecord& o) {
    Guard g(*this);
    shell::Vars& v = g.host.user.vars;
    // Full screen shows the monitor's size on the Resolution row; left
    // there, the row keeps the window size the player had for going back
    // to a window.
    const DisplayState& display = g.host.frame.display;
    const bool full_screen_size_kept = g.host.frame.video_initialised && display.full_screen &&
                                       o.width == display.desktop.width &&
                                       o.height == display.desktop.height;
    if (!full_screen_size_kept) {
        shell::set_sim_resolution(v, o.width, o.height);
    }
    shell::set_window_mode(
        v, static_cast<shell::WindowMode>(std::min<std::uint8_t>(o.window_mode, 2)));
    shell::set_vsync(v, o.vsync);
    shell::set_detail_level(v, o.detail_level);
    shell::set_master_volume(v, o.master_volume);
    shell::set_music_volume(v, o.music_volume);
    shell::set_sound_volume(v, o.sound_volume);
    shell::set_mouse_sensitivity(v, o.mouse_sensitivity);
    shell::set_invert_mouse(v, o.invert_mouse);
    shell::set_reverse_steering(v, o.reverse_steering);
    shell::set_aim_mode(v, o.aim_mode != 0);
    shell::set_glass_jar(v, o.glass_jar);
    shell::set_hdr(v, o.hdr);
    shell::set_bloom(v, o.bloom);
    shell::set_normal_maps(v, o.normal_maps);
    shell::set_normal_strength(v, o.normal_strength);
    shell::set_ssao(v, o.ssao);
    shell::set_show_fps(v, o.show_fps);
    shell::set_dynamic_lights(v, o.dynamic_lights);
    shell::set_dynamic_light_strength(v, o.dynamic_lights ? o.dynamic_light_strength : 0.0f);
    shell::set_hud_scale(v, o.hud_scale);
    shell::set_ao_strength(v, o.ao_strength);
    shell::set_max_fps(v, o.max_fps);
    shell::set_shadows(v, o.shadows);
    if (Status saved =
            apply_audio_settings(g.host.frame, g.host.user, g.host.audio.get(), g.host.console.log);
        !saved) {
        const std::string file(shell::kSettingsFileName);
        console_log(g.host.console.log, LogLevel::error,
                    "saves: write " + file + ": " + saved.error());
        g.host.legacy.pending_dialog =
            PendingDialog{save_failure_message(file, saved.error()), kMenuNoticeMode};
    }
}

std::vector<menu::DisplayMode> EngineMenuHost::display_modes() {
    Guard g(*this);
    std::vector<menu::DisplayMode> modes;
    for (const DisplayMode& mode : g.host.frame.display.full_screen_modes) {
        modes.push_back({mode.width, mode.height});
    }
    // A window can have any size: a monitor (or a virtual one) that lists
    // only its own mode still leaves the usual smaller windows to choose.
    const DisplayMode desktop = g.host.frame.display.desktop;
    for (const menu::DisplayMode& size : kUsualWindowSizes) {
        if (size.width <= desktop.width && size.height <= desktop.height) {
            modes.push_back(size);
        }
    }
    return modes;
}

menu::PixelSize EngineMenuHost::desktop_resolution() {
    Guard g(*this);
    return {g.host.frame.display.desktop.width, g.host.frame.display.desktop.height};
}

std::vector<menu::BindingRow> EngineMenuHost::bindable_actions() {
    Guard g(*this);
    std::vector<menu::BindingRow> rows;
    for (gameplay::BindableActionRow& row :
         gameplay::bindable_actions(g.host.console.action_maps)) {
        rows.push_back({std::move(row.label), std::move(row.keys)});
    }
    return rows;
}

std::optional<menu::GameDataInfo> EngineMenuHost::game_data_info() {
    Guard g(*this);
    return menu::GameDataInfo{setting(g.host.user.vars, "game_data.source"),
                              setting(g.host.user.vars, "game_data.imported"),
                              g.host.data.asset_dir.string()};
}

// --- Mods

std::optional<menu::ModList> EngineMenuHost::mods() {
    Guard g(*this);
    menu::ModList view;
    view.entries = mod_rows(list_mods(g.host.user), enabled_mods(g.host.user.vars));
    for (const assets::ModRecord& mod : g.host.data.assets.mods) {
        view.active.push_back(mod.id);
    }
    if (g.host.user.dir) {
        view.folder = (*g.host.user.dir / "mods").string();
    }
    return view;
}

void EngineMenuHost::set_enabled_mods(const std::vector<std::string>& names) {
    Guard g(*this);
    shell::set_setting_string(g.host.user.vars, "mods.enabled", join_texts(names, "\t"));
    if (Status saved = store_settings(g.host.user, g.host.console.log); !saved) {
        const std::string file(shell::kSettingsFileName);
        console_log(g.host.console.log, LogLevel::error,
                    "saves: write " + file + ": " + saved.error());
        g.host.legacy.pending_dialog =
            PendingDialog{save_failure_message(file, saved.error()), kMenuNoticeMode};
    }
}

void EngineMenuHost::open_mods_folder() {
    Guard g(*this);
    engine::open_mods_folder(g.host.user, g.host.console.log, [this](const fs::path& folder) {
        // Explorer takes a folder with the system's separators only.
        return links_.open_with(platform::kDesktopOpener,
                                assets::path_to_text(fs::path(folder).make_preferred()));
    });
}

std::optional<std::string> EngineMenuHost::newer_version() {
    if (!links_.newer_version) {
        return std::nullopt;
    }
    return links_.newer_version();
}

void EngineMenuHost::open_address(ConsoleLog& log, std::string_view address,
                                  std::string_view prefix) {
    // Only web pages of ours: an address that is not https:// is never
    // handed to the desktop, whatever named it.
    if (!kr::starts_with_ignore_ascii_case(address, "https://")) {
        console_log(log, LogLevel::warning,
                    std::string(prefix) + "not a web page address: " + std::string(address));
        return;
    }
    if (Status opened = links_.open_with(platform::kDesktopOpener, address); !opened) {
        console_log(log, LogLevel::warning, std::string(prefix) + opened.error());
    }
}

void EngineMenuHost::open_release_page() {
    Guard g(*this);
    open_address(g.host.console.log, kReleasePageUrl, "update: ");
}

void EngineMenuHost::open_link(const std::string& address) {
    Guard g(*this);
    open_address(g.host.console.log, address, "menu: ");
}

std::string EngineMenuHost::credits_text() {
    Guard g(*this);
    if (!cache_.credits) {
        cache_.credits = read_credits_text(g.host.data.assets);
    }
    return *cache_.credits;
}

std::string EngineMenuHost::product_title() {
    return std::string(platform::kProductName) + " " + std::string(platform::kVersion);
}

menu::TextureHandle EngineMenuHost::ui_image(menu::Painter& painter, const menu::UiImageKey& key) {
    Guard g(*this);
    const assets::AssetIndex& assets = g.host.data.assets;
    return engine::ui_image(
        cache_.images, painter,
        [&](std::string_view path) { return assets::read_asset_file(assets, path); }, key);
}

void EngineMenuHost::play_ui_sound(menu::UiSound sound) {
    Guard g(*this);
    const auto index = static_cast<std::size_t>(sound);
    if (!g.host.audio || index >= kUiSoundProfiles.size()) {
        return;
    }
    if (g.host.audio->find_profile(kUiSoundProfiles[index])) {
        g.host.audio->play_profile(kUiSoundProfiles[index], std::nullopt);
    }
}

// --- Servers

std::vector<menu::ServerRow> EngineMenuHost::server_rows() {
    Guard g(*this);
    std::vector<menu::ServerRow> rows;
    for (const net::ServerRow& row : engine::server_rows(g.host.client.browser)) {
        rows.push_back(menu_server_row(row));
    }
    return rows;
}

std::optional<std::uint64_t> EngineMenuHost::server_rows_version() {
    Guard g(*this);
    return engine::server_rows_version(g.host.client.browser);
}

void EngineMenuHost::refresh_servers() {
    Guard g(*this);
    engine::refresh_servers(g.host.client, g.host.session.block, g.host.console.log,
                            g.host.user.vars);
}

void EngineMenuHost::set_browser_source(std::uint8_t source) {
    Guard g(*this);
    engine::set_browser_source(g.host.client.browser,
                               source == 0 ? BrowserSource::Lan : BrowserSource::Internet);
}

std::string EngineMenuHost::master_servers() {
    Guard g(*this);
    return shell::get_master_server(g.host.user.vars);
}

void EngineMenuHost::set_master_servers(const std::string& list) {
    Guard g(*this);
    shell::set_master_server(g.host.user.vars, list);
}

bool EngineMenuHost::browser_searching() {
    Guard g(*this);
    return engine::browser_searching(g.host.client.browser);
}

bool EngineMenuHost::find_server(const std::string& address) {
    Guard g(*this);
    return engine::find_server(g.host.client, g.host.session.block, g.host.console.log, address);
}

std::optional<menu::HostGame> EngineMenuHost::saved_host_game() {
    Guard g(*this);
    const shell::Vars& v = g.host.user.vars;
    if (!shell::has_host_mission(v)) {
        return std::nullopt;
    }
    const std::int32_t wanted = lenient_int(v, "server.max_bots");
    const std::size_t bots =
        wanted < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(wanted), kBotLimit);
    menu::HostGame game;
    const std::string mission = shell::get_host_mission(v);
    game.game.mission = mission;
    game.game.bots = bots_from_settings(v, bots);
    const std::int32_t tank = lenient_int(v, "player.tank");
    game.game.player_tank = tank < 1 ? 0 : (tank > 3 ? 3 : static_cast<std::uint64_t>(tank));
    game.game.mode = shell::get_host_mode(v);
    game.game.minutes = shell::get_host_minutes(v);
    game.game.replace_bots = replace_bots_setting(v);
    game.game.player_team = menu::TeamChoice::Auto;
    const std::string name = setting(v, "server.name");
    game.name = is_blank(name) ? setting(v, "player.name") + "'s game" : name;
    game.password = shell::get_server_password(v);
    game.max_players = shell::get_max_players(v);
    game.port = shell::get_server_port(v);
    game.port_mapping = shell::get_port_mapping(v);
    game.public_server = shell::get_display_on_master(v);
    game.rotation_random = shell::get_server_map_rotation_random(v);
    const std::vector<std::string> ids = shell::get_server_map_rotation(v);
    game.rotation = mission_paths_of_ids(ids);
    if (game.rotation.empty() || game.rotation.front() != mission) {
        game.rotation = {mission};
    }
    return game;
}

std::vector<std::string> EngineMenuHost::recent_servers() {
    Guard g(*this);
    return shell::get_recent_servers(g.host.user.vars);
}

std::optional<std::string> EngineMenuHost::take_online_notice() {
    Guard g(*this);
    // The last server that refused the join for want of a password, so the
    // menu can ask for one; taken once.
    return std::exchange(g.host.session.block.password_request, std::nullopt);
}

}  // namespace kr::engine
