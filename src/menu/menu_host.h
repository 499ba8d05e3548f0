#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "menu/menu_action.h"
#include "menu/painter.h"

// The one seam through which the menu reaches the engine: the records that
// cross it and `MenuHost`, the table of operations the engine implements.
// Every answer is a copy the menu owns; nothing refers back into the engine.
namespace kr::menu {

// A picture's size in physical pixels.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// One row of the player roster (the engine fills it from
// shell::PlayerProfile); every field is already formatted for display.
struct PlayerProfile {
    std::string name;
    std::string ratio;
    std::string missions;
    // The best solo score as a decimal, or "---" for none.
    std::string hiscore;
    bool operator==(const PlayerProfile&) const = default;
};

// The most profiles the roster holds.
inline constexpr std::size_t kMaxPlayerProfiles = 6;

// One of the four tanks, in tank-table order.
struct TankChoice {
    // "Light", "Medium", "Heavy", "Baby Boss".
    std::string label;
    // Only for a locked tank.
    std::optional<std::string> lock_hint;
    // Speed, acceleration, handling and armour, each 0..1.
    std::array<float, 4> stats{};
    // Only the fourth tank can be locked.
    bool locked = false;
    bool operator==(const TankChoice&) const = default;
};

// One line of the finished level's tally: "Survival bonus" and its points.
struct TallyLine {
    std::string label;
    std::string text;
    bool operator==(const TallyLine&) const = default;
};

// One campaign level of the Solo screen's list.
struct SoloLevelEntry {
    std::string mission;
    std::string mission_title;
    std::string type_label;
    std::string briefing;
    // 1-based.
    std::uint32_t number = 0;
    // How many of the levels up to this one play the same mission.
    std::uint32_t occurrence = 0;
    // The player has reached this level.
    bool unlocked = false;
    bool operator==(const SoloLevelEntry&) const = default;
};

// A tally's counted line, the index of `SoloTally::unit_points`.
enum class TallyKind : std::uint8_t { Bronze = 0, Silver = 1, Gold = 2, Brain = 3 };

// One timed step of a tally's playback.
struct TallyEvent {
    // The score and lives once the step is reached.
    std::int64_t score = 0;
    // Milliseconds from this step to the next; below 0 counts as 0.
    std::int32_t delay = 0;
    std::int32_t lives = 0;
    // 0 "Bonus points", 1 a counted line shown, 2 one more on its count, 3
    // to 5 the survival, boss and completion bonus lines, 6 "EXTRA LIFE!"
    // on, 7 it flips, 8 and 9 nothing of their own.
    std::uint8_t kind = 0;
    // The counted line (a TallyKind) of kinds 1 and 2.
    std::uint8_t line = 0;
    bool operator==(const TallyEvent&) const = default;
};

// The tally of the level just finished, as the menu replays it.
struct SoloTally {
    std::vector<TallyEvent> events;
    // The score before the first step.
    std::int64_t start_score = 0;
    // Indexed by TallyKind: the points of one counted item.
    std::array<std::int64_t, 4> unit_points{};
    std::int64_t survival_bonus = 0;
    std::int64_t boss_bonus = 0;
    std::int64_t completion_bonus = 0;
    // The lives before the first step, at least 0.
    std::int32_t start_lives = 0;
    // The brains the brain line counts "of".
    std::uint32_t brains_total = 0;
    bool operator==(const SoloTally&) const = default;
};

// What the Solo and main-menu screens show of the solo campaign.
struct SoloOverview {
    // The level the Solo screen would launch; empty for none.
    std::string mission;
    std::string mission_title;
    std::string briefing;
    std::vector<TallyLine> tally_lines;
    std::vector<SoloLevelEntry> levels;
    // Only while a solo run has a finished level's tally pending.
    std::optional<SoloTally> tally;
    std::int64_t score = 0;
    // The level to play next, at least 1.
    std::uint32_t level = 1;
    // At least 0.
    std::int32_t lives = 3;
    // A run on this engine's own server that StartSolo continues.
    bool run_in_progress = false;
    bool operator==(const SoloOverview&) const = default;
};

// One row of the solo high-score table.
struct HighScoreRow {
    std::string name;
    // The saved level start of this entry, if any.
    std::optional<std::uint32_t> start;
    std::int64_t score = 0;
    std::uint32_t level = 0;
    bool operator==(const HighScoreRow&) const = default;
};

// One team or player of the match-end score board.
struct ResultRow {
    std::string name;
    std::int64_t score = 0;
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
    std::uint32_t assists = 0;
    bool is_local = false;
    // 1 Green, 2 Blue, any other value (the host gives -1) neither.
    std::int8_t team = -1;
    bool operator==(const ResultRow&) const = default;
};

// The Results screen's data at the end of a match.
struct ResultsView {
    std::string map_title;
    // Highest score first; equal scores keep their order.
    std::vector<ResultRow> teams;
    std::vector<ResultRow> players;
    // Seconds, never below 0.
    std::optional<float> next_map_in;
    // How far the next map has loaded, 0 to 1; only above 0.
    std::optional<float> load_progress;
    // The score column counts goals.
    bool scrum = false;
    // The kills, deaths and assists columns are shown.
    bool show_kda = false;
    // This program hosts the match; a client of another machine's server
    // answers false.
    bool hosted = false;
    bool operator==(const ResultsView&) const = default;
};

// One mission of the map choosers, in catalog order.
struct MissionRow {
    // "missions/" + the lower-cased id + ".ron".
    std::string path;
    std::string id;
    std::string name;
    // "Green", "Blue", "Red", "Moon" or "Special".
    std::string world;
    bool operator==(const MissionRow&) const = default;
};

struct GameModeRow {
    std::string name;
    // The value of host.mode.
    std::uint32_t mode = 0;
    bool teams = false;
    bool operator==(const GameModeRow&) const = default;
};

// A map the server offers for a vote.
struct VoteMap {
    // What CallVote carries.
    std::string id;
    std::string title;
    bool operator==(const VoteMap&) const = default;
};

// The engine's message or question.
struct PendingDialog {
    std::string text;
    // Asks yes or no; false only informs.
    bool question = false;
    bool operator==(const PendingDialog&) const = default;
};

struct LoadingStatus {
    std::string title;
    // "Connecting..." while the engine's stage text is empty.
    std::string stage;
    float progress = 0.0f;
    bool operator==(const LoadingStatus&) const = default;
};

// The options the Settings screen's Display, Graphics, Sound and Controls
// tabs edit, one field per setting; the defaults are those of an absent
// setting.
struct OptionsRecord {
    // video.sim_resolution (and video.shell_resolution), in pixels.
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    // 0 windowed, 1 full screen, 2 borderless.
    std::uint8_t window_mode = 0;
    bool vsync = true;
    // 0 low, 1 medium, 2 high.
    std::uint8_t detail_level = 2;
    // 0..1 each.
    float master_volume = 1.0f;
    float music_volume = 0.8f;
    float sound_volume = 1.0f;
    float mouse_sensitivity = 0.25f;
    bool invert_mouse = false;
    bool reverse_steering = false;
    // 0 classic, 1 camera aiming.
    std::uint8_t aim_mode = 1;
    bool glass_jar = true;
    bool hdr = true;
    // 0..1.
    float bloom = 0.7f;
    bool normal_maps = true;
    // 0..2.
    float normal_strength = 0.2f;
    // 0 off, 1 low, 2 high.
    std::uint8_t ssao = 1;
    bool show_fps = true;
    bool dynamic_lights = true;
    // 0..2.
    float dynamic_light_strength = 1.0f;
    // 0.5..1.5.
    float hud_scale = 0.75f;
    // 0..2.
    float ao_strength = 0.5f;
    // 0 the monitor's rate, -1 unlimited, else frames per second.
    std::int32_t max_fps = 0;
    // 0 classic, 1 soft, 2 high.
    std::uint8_t shadows = 1;
    bool operator==(const OptionsRecord&) const = default;
};

// A full-screen mode of the monitor, in pixels.
struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const DisplayMode&) const = default;
};

// A bindable action with the display names of its keys.
struct BindingRow {
    // Such as "Forward".
    std::string label;
    std::vector<std::string> keys;
    bool operator==(const BindingRow&) const = default;
};

// Where the game data came from.
struct GameDataInfo {
    // The settings game_data.source and game_data.imported.
    std::string source;
    std::string imported;
    // The asset directory.
    std::string stored;
    bool operator==(const GameDataInfo&) const = default;
};

// One installed mod.
struct ModEntry {
    // The mod's folder name, as the enabled list stores it.
    std::string key;
    // From the manifest.
    std::string name;
    std::string version;
    std::string author;
    std::string description;
    bool enabled = false;
    bool affects_gameplay = false;
    bool example = false;
    bool operator==(const ModEntry&) const = default;
};

struct ModList {
    // The enabled mods first, in their configured order, then the others.
    std::vector<ModEntry> entries;
    // Folder names of the mods this run applied.
    std::vector<std::string> active;
    // The mods folder, for display.
    std::string folder;
    bool operator==(const ModList&) const = default;
};

// One player of a server the browser found.
struct ServerPlayer {
    std::string name;
    std::int32_t score = 0;
    // 0 none, 1 Green, 2 Blue.
    std::uint8_t team = 0;
    bool operator==(const ServerPlayer&) const = default;
};

// One server the browser found (the engine fills it from net::ServerRow),
// in the order the servers answered. The address is the server's key:
// selection and joining go by it.
struct ServerRow {
    // "IP:{address}:{port}".
    std::string address;
    std::string name;
    std::string map;
    std::string mode;
    std::string version;
    std::vector<std::string> player_names;
    // The players with their scores and teams, when the server sent them.
    std::vector<ServerPlayer> players;
    std::vector<std::string> mods;
    std::uint32_t player_count = 0;
    std::uint32_t max_players = 0;
    std::uint32_t bot_count = 0;
    // Milliseconds, saturated.
    std::uint32_t ping_ms = 0;
    bool needs_password = false;
    // The same game version as this program: the server can be joined.
    bool compatible = false;
    bool dedicated = false;
    bool modded = false;
    bool operator==(const ServerRow&) const = default;
};

// ---- The keys of the menu's pictures ----

namespace image_key {
// The picture of the mission with that identifier.
struct Mission {
    std::string id;
    bool operator==(const Mission&) const = default;
};
// Tutorial slide n.
struct Slide {
    std::uint32_t n = 0;
    bool operator==(const Slide&) const = default;
};
// Behind the tutorial slides.
struct SlideBackdrop {
    bool operator==(const SlideBackdrop&) const = default;
};
// The icon of a tally class.
struct TallyIcon {
    TallyKind kind = TallyKind::Bronze;
    bool operator==(const TallyIcon&) const = default;
};
struct Life {
    bool operator==(const Life&) const = default;
};
}  // namespace image_key

using UiImageKey = std::variant<image_key::Mission, image_key::Slide, image_key::SlideBackdrop,
                                image_key::TallyIcon, image_key::Life>;

// The menu's sounds, each named after the sound profile it plays.
enum class UiSound : std::uint8_t {
    AudioButtonOver = 0,
    AudioButtonDown = 1,
    SPCount1 = 2,
    SPCount2 = 3,
    SPBonus = 4,
    SPSurvival = 5,
    SPExtra = 6,
};

// The engine's side of the menu, one object per menu frame. Operations run
// on the engine thread one at a time, and none calls another. A texture
// answer is empty when absent.
class MenuHost {
public:
    virtual ~MenuHost() = default;

    // All profiles, in roster order.
    virtual std::vector<PlayerProfile> player_profiles() = 0;
    // Only when a profile of exactly that name exists.
    virtual std::optional<std::string> current_player() = 0;
    // The three below answer an error message to show, none on success.
    virtual std::optional<std::string> select_player(const std::string& name) = 0;
    virtual std::optional<std::string> create_player(const std::string& name) = 0;
    // Removes the profile and its campaign progress.
    virtual std::optional<std::string> delete_player(const std::string& name) = 0;
    // True once after a successful create_player; reading clears it.
    virtual bool take_profiles_changed() = 0;
    virtual bool tutorial_available() = 0;
    virtual std::vector<TankChoice> tank_choices() = 0;
    // 0..3; a locked fourth tank reads as 1.
    virtual std::uint64_t player_tank() = 0;
    // An index above 3 or a locked tank is ignored.
    virtual void set_player_tank(std::uint64_t index) = 0;
    // Asks for a preview of the tank at that size and answers the last one
    // made for the same index; above 3 answers none and asks nothing.
    virtual TextureHandle tank_preview(std::uint64_t index, PixelSize size) = 0;
    virtual SoloOverview solo_overview() = 0;
    // 10 rows.
    virtual std::vector<HighScoreRow> high_scores() = 0;
    // The row to highlight.
    virtual std::optional<std::uint64_t> latest_high_score() = 0;
    // Only while the match-end results are up.
    virtual std::optional<ResultsView> final_scores() = 0;
    virtual std::vector<VoteMap> vote_maps() = 0;
    virtual bool vote_available() = 0;
    virtual std::vector<MissionRow> mission_list() = 0;
    // The four game modes.
    virtual std::vector<GameModeRow> game_modes() = 0;
    // 10.
    virtual std::uint64_t bot_limit() = 0;
    // The built-in bots' display names, in roster order.
    virtual std::vector<std::string> bot_roster() = 0;
    virtual TextureHandle mission_preview(const std::string& mission, PixelSize size) = 0;
    // server.replace_bots.
    virtual bool replace_bots() = 0;
    // server.min_health_packs, 0..3.
    virtual std::uint32_t min_health_packs() = 0;
    // Stores at most 3.
    virtual void set_min_health_packs(std::uint32_t count) = 0;
    // Only during a loading phase.
    virtual std::optional<LoadingStatus> loading_status() = 0;
    virtual std::optional<PendingDialog> pending_dialog() = 0;
    // 1 for Yes or OK, 0 for No.
    virtual void answer_dialog(std::uint8_t answer) = 0;
    virtual OptionsRecord load_options() = 0;
    // Stores every option, applies the sound settings, saves the settings.
    virtual void apply_options(const OptionsRecord& options) = 0;
    virtual std::vector<DisplayMode> display_modes() = 0;
    virtual PixelSize desktop_resolution() = 0;
    virtual std::vector<BindingRow> bindable_actions() = 0;
    // None: no record of an import.
    virtual std::optional<GameDataInfo> game_data_info() = 0;
    // None: this host has no mod support.
    virtual std::optional<ModList> mods() = 0;
    // In order; saves the settings.
    virtual void set_enabled_mods(const std::vector<std::string>& names) = 0;
    // Creates the folder when missing.
    virtual void open_mods_folder() = 0;
    // Once the update check found a newer release.
    virtual std::optional<std::string> newer_version() = 0;
    virtual void open_release_page() = 0;
    virtual void open_link(const std::string& address) = 0;
    virtual std::string credits_text() = 0;
    // The product name with its version.
    virtual std::string product_title() = 0;
    // Loaded once and kept; the painter makes the texture.
    virtual TextureHandle ui_image(Painter& painter, const UiImageKey& key) = 0;
    virtual void play_ui_sound(UiSound sound) = 0;
    virtual std::vector<ServerRow> server_rows() = 0;
    // A number that changes whenever server_rows() would answer differently,
    // so a caller may keep the rows it read while the number stays; absent
    // (the default) means unknown, and the rows are read every frame.
    virtual std::optional<std::uint64_t> server_rows_version() { return std::nullopt; }
    // A new search in the current source.
    virtual void refresh_servers() = 0;
    // 0 local network, 1 internet.
    virtual void set_browser_source(std::uint8_t source) = 0;
    // net.master_server.
    virtual std::string master_servers() = 0;
    virtual void set_master_servers(const std::string& list) = 0;
    virtual bool browser_searching() = 0;
    // False when the address does not resolve or no query could be sent.
    virtual bool find_server(const std::string& address) = 0;
    // None when no host mission is set.
    virtual std::optional<HostGame> saved_host_game() = 0;
    // Newest first.
    virtual std::vector<std::string> recent_servers() = 0;
    // Reading clears it.
    virtual std::optional<std::string> take_online_notice() = 0;
};

}  // namespace kr::menu
