#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "assets/data/registry.h"
#include "assets/dts.h"
#include "assets/mod_overlay.h"
#include "audio/audio_backend.h"
#include "engine/client/browser.h"
#include "engine/client/client_replication.h"
#include "engine/client/event_sounds.h"
#include "engine/client/received_texts.h"
#include "engine/console/boot_state.h"
#include "engine/console/console_log.h"
#include "engine/console/key_functions.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host_mission.h"
#include "engine/host/host_timers.h"
#include "engine/host/loading_screen.h"
#include "engine/host/local_link.h"
#include "engine/host/match_state.h"
#include "engine/host/solo_state.h"
#include "engine/menu/menu_states.h"
#include "engine/session/session.h"
#include "engine/userdata/user_file_state.h"
#include "engine/world/game.h"
#include "engine/world/object_event_translate.h"
#include "game/reticle.h"
#include "game/vec.h"
#include "gameplay/action_maps.h"
#include "gameplay/client_play.h"
#include "gameplay/gameplay_data.h"
#include "gameplay/health_floor.h"
#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"
#include "net/client.h"
#include "net/net_time.h"
#include "net/server.h"
#include "net/server_info.h"
#include "platform/result.h"
#include "shell/banlist.h"
#include "shell/hiscores.h"
#include "shell/level_tally.h"
#include "shell/mission_catalog.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "shell/solo_run.h"
#include "shell/user_files.h"
#include "shell/vars.h"

// The engine's one host object: everything one running instance of the game
// keeps between frames, as the windowed game or as the dedicated server.
// Created once at start, stepped every 32 ms and torn down by
// shutdown_and_save. Engine thread only; the rules never see it but through
// HostHooks, and they get the server state only on loan.
namespace kr::engine {

// What the process entry hands the host at start.
struct HostStartOptions {
    std::filesystem::path assets;
    // None when the player has no user data directory: nothing is imported
    // and the console log has no file.
    std::optional<std::filesystem::path> user_dir;
    std::vector<std::string> game_args;
    bool sound = true;
    bool console_echo = true;
    bool windowed = false;
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const DisplayMode&) const = default;
};

struct DisplayState {
    std::string title = "Korvel";
    std::vector<DisplayMode> full_screen_modes;
    DisplayMode desktop{1920, 1080};
    DisplayMode window{800, 600};
    std::uint32_t bit_depth = 32;
    bool full_screen = false;
    // Started with the windowed switch.
    bool windowed_start = false;
};

// Milliseconds of the last host tick and running totals since creation.
struct TickStats {
    std::uint64_t steps = 0;
    double last_script_ms = 0.0;
    double last_sim_ms = 0.0;
    double total_script_ms = 0.0;
    double total_sim_ms = 0.0;
};

// The legacy screen code for "none".
inline constexpr std::uint8_t kNoScreen = 255;

// A join waiting for its server's address (client_connect.h).
struct PendingJoin;

// The whole host. Its parts are members, each a struct defined in the folder
// of the concern that owns it: the session layer (`session`), the browser,
// the timers, the local link, the console log, the mission, the match kept
// for the rules (`match`), the loading screen (`loading`), the user files
// (`user_files`), the solo game (`solo`), the key-bound console functions
// (`key_functions`), the boot script's state (`boot`) and the server's texts
// the client received (`received`). A function that needs one part takes that
// part; one that takes HostContext& needs the host as a whole.
// A parsed shape by path, null when it does not load.
using ShapeLookup =
    std::function<std::shared_ptr<const assets::Shape>(const std::filesystem::path&)>;

// What the server's information answer was last encoded from, so that a step
// whose record would come out the same encodes nothing; `next` and `scores`
// are the step's own working copies, kept for their storage.
struct ServerInfoCache {
    net::ServerInfo info;
    std::vector<std::uint8_t> record;
    net::ServerInfo next;
    std::vector<std::optional<double>> scores;
    std::string text;
    // The settings' stamp when the fields taken from them were last read:
    // while it stands they are what the settings give.
    std::optional<std::uint64_t> settings_revision;
};

// The game step's working lists, kept between steps for their storage only.
struct GameStepLists {
    std::vector<game::EntityId> client_tanks;
    std::vector<game::EntityId> dead_at_start;
    // The step's world events, valid only inside the step.
    std::vector<game::WorldEvent> events;
    // The switching power-up spots the health floor weighs.
    std::vector<gameplay::HealthSpot> health_spots;
};

// The host's server state, read as an optional one: empty while lent to the
// rules. The state lives on the heap so that a loan hands over a pointer
// rather than moving every table of the state out and back.
class ServerStateSlot {
public:
    ServerStateSlot() = default;
    ServerStateSlot(ServerStateSlot&&) noexcept = default;
    ServerStateSlot& operator=(ServerStateSlot&&) noexcept = default;
    // Stores the state, in place of the one held, if any.
    ServerStateSlot& operator=(gameplay::ServerState state) {
        if (held_) {
            *held_ = std::move(state);
        } else {
            held_ = std::make_unique<gameplay::ServerState>(std::move(state));
        }
        return *this;
    }

    explicit operator bool() const { return held_ != nullptr; }
    bool has_value() const { return held_ != nullptr; }
    gameplay::ServerState& operator*() { return *held_; }
    const gameplay::ServerState& operator*() const { return *held_; }
    gameplay::ServerState* operator->() { return held_.get(); }
    const gameplay::ServerState* operator->() const { return held_.get(); }
    void reset() { held_.reset(); }

    // The loan: the state leaves the slot, which reads as empty, and comes
    // back in place of anything stored meanwhile.
    std::unique_ptr<gameplay::ServerState> lend() { return std::move(held_); }
    void give_back(std::unique_ptr<gameplay::ServerState> state) { held_ = std::move(state); }

private:
    std::unique_ptr<gameplay::ServerState> held_;
};

struct HostContext {
    // Settings and players: filled by the boot script.
    shell::Vars vars;

    // The menus' random mission pick.
    std::uint32_t random_pick_state = 1;

    // The session layer: the remote players of this server, the server's
    // port and endpoint, and the player's own session on a remote server.
    SessionBlock session;
    // The menus' server browser: its status text, socket and running query.
    BrowserState browser;
    ServerInfoCache server_info_cache;
    // The settings the session layer asks for by name every step.
    shell::SettingTextCache session_settings;

    // Present except while lent to the rules.
    ServerStateSlot server_state;
    // Set at creation by a first game argument -test: the server then starts
    // without asking for its configured port.
    bool test_server = false;

    // What the host keeps of the match for the rules.
    MatchState match;

    HostTimers timers;
    LocalLink link;
    // The menus' connection handler and the client's message receiver, which
    // the host does not own; while none is set what the queue carries for
    // them is dropped.
    HostEventSink* client_side = nullptr;

    // What HostHooks::platform_name reports: the system the host runs on.
    std::string platform_name;
    DisplayState display;

    ConsoleLog console;
    // Null when the host runs without sound output.
    std::unique_ptr<audio::AudioBackend> audio;
    // Raised by the boot script's audio start.
    bool music_stop = false;

    // Paths and mods.
    std::filesystem::path asset_dir;
    std::optional<std::filesystem::path> user_dir;
    assets::ModIndex mods;

    // Definitions and the game-data tables built from them.
    assets::DefRegistry defs;
    std::vector<gameplay::PowerUpWeaponEntry> power_up_weapons;
    std::shared_ptr<const gameplay::GameplayData> gameplay_data;
    std::vector<std::string> used_data_names;

    // Client side: the HUD, the delayed actions and the message lines.
    gameplay::ClientPlay client_play;

    // The asset store (the asset directory with the mods and the user's
    // files laid over it) and the map list built from it.
    assets::AssetIndex assets;
    shell::MissionCatalog catalog;

    // Game side: the running world and the mission it was built from.
    std::optional<Game> game;
    GameStepLists game_step_lists;
    // The generation of a loaded mission whose world did not build: not
    // tried again until another mission is loaded.
    std::optional<std::uint32_t> failed_world_generation;
    // What the game's events sound like, kept between steps.
    EventSounds event_sounds;
    HostMission mission;
    // Set whenever the loaded mission changes (loaded, unloaded, joined) and
    // by a new window over a loaded mission; the next windowed frame
    // rebuilds its scene and clears it.
    bool scene_rebuild_requested = false;

    // The legacy screen to show when the game is left.
    std::uint8_t return_screen = kNoScreen;

    // Legacy front end.
    bool legacy_front_end = false;
    LoadingScreen loading;
    // Shown over the game until the player answers it.
    std::optional<PendingDialog> pending_dialog;

    std::optional<shell::SettingValue> time_scale;
    bool quit_requested = false;

    std::optional<std::uint64_t> frame_clock_ms;
    // The display time in ms of the frame being drawn, which the frame step
    // records; the game view falls back to the session clock without it.
    std::optional<double> frame_display_ms;
    // The local tank's reticle as the game view last drew it: the first tick
    // mark's position (none without marks), which the debug overlay reads,
    // and the marks' smoothing between frames.
    std::optional<game::Vec3> reticle_point;
    game::ReticleState reticle_state;

    std::vector<std::string> game_args;
    TickStats tick_stats;
    float interpolation = 1.0f;
    bool booted = false;
    bool frame_aged = false;

    // --- Player records and user files (host_user_files.h) and the solo
    // game (host_solo.h).
    UserFileState user_files;
    SoloState solo;
    // The mouse cursor's name, set when the boot counts the play and
    // whenever the dialogs show the cursor.
    std::string cursor_name;
    // For the window code: the vertical-sync flag, whether the video options
    // changed, and the window size and full-screen switch the options last
    // asked for (always 32 bits per pixel).
    bool vsync = false;
    bool video_settings_changed = false;
    std::optional<DisplayMode> requested_video_mode;
    bool requested_full_screen = false;
    // --- Key-bound console functions and video ---
    // The mode in `display` changed and waits for the window to apply it;
    // `video_initialised` is set by the client's video set-up, before which
    // the legacy dialogs are left alone.
    bool video_mode_pending = false;
    bool video_initialised = false;
    // Bottom first: the content, then the dialogs over it.
    std::vector<LegacyDialog> legacy_dialogs;
    // The cursor as the dialogs ask for it (legacy_gui.h): shown while a
    // dialog that takes the mouse is up, and the request that the window
    // capture the mouse, raised when the cursor goes away after the boot.
    bool dialog_open = false;
    bool play_input_active = false;
    KeyFunctionState key_functions;

    // --- Boot script ---
    BootState boot;
    gameplay::ActionMaps action_maps;
    // What the menu keeps between frames; built once the boot script has
    // succeeded, and until then the window draws no menu.
    std::optional<MenuStates> menus;

    // --- Object events ---
    // The step's object events for the remote clients and the projectiles
    // they have been told of.
    ServerReplication server_replication;

    // --- Client join ---
    // The join whose server address is being looked up off the engine thread.
    std::shared_ptr<PendingJoin> pending_join;
    // Replaces the system's host-name lookup when set (tests).
    std::function<std::vector<net::SocketAddress>(const std::string& name, std::uint16_t port)>
        name_lookup;
    ReceivedTexts received;
    // The shared parsed shape of a path below the asset folder, for the
    // treads' measure; the window sets the renderer's shape cache, and
    // without one (a dedicated server) no tank gets tread states.
    ShapeLookup shape_lookup;

    // --- Client replication ---
    // The client session's copy of the server's game; present while the
    // host plays on a remote server.
    std::optional<ClientReplication> client_replication;
};

// The random pick state for a clock reading in nanoseconds: its low 32 bits
// with the lowest bit set; 1 without a reading.
std::uint32_t random_pick_seed(std::optional<std::uint64_t> unix_ns);

// Creates the host: checks the asset directory, brings the user data up to
// date with the earlier game's files, opens the console log and writes the
// import's lines to it. Fails only when the asset directory has no missions
// folder. `audio` may be null.
Result<std::unique_ptr<HostContext>> host_create(const HostStartOptions& options,
                                                 std::unique_ptr<audio::AudioBackend> audio);

// Logs what the loaders of settings and user files did: each import as
// "saves: imported {sources joined by " + "} into {file} (the old file stays
// as a backup)" at level 0, then each warning as "saves: {}" at level 1.
void log_user_file_notes(ConsoleLog& console, std::span<const shell::UserFileImport> imports,
                         std::span<const std::string> warnings);

// The session clock, which the session block keeps: one clock for the host
// and its connections.
net::NetTime host_session_time(const HostContext& host);

// Closes both network endpoints: the client leaves with "quit", every remote
// client is told "Server shut down", each master gets its closing
// registration, the endpoints are dropped and the router port mapping ends.
void stop_server(HostContext& host);

// Writes a user file of the user data directory through an atomic replace,
// readable by the owner only; a failure becomes the console line
// "saves: write {}: {}" at level 2. A file listed in unreadable_user_files is
// first kept as NAME.bad (a console line at level 1 says so); when that fails
// nothing is written. Without a user data directory nothing is written.
void write_user_file(HostContext& host, std::string_view name, std::string_view text);
// write_user_file that gives the failure to the caller instead of logging it.
Status store_user_file(HostContext& host, std::string_view name, std::string_view text);

// The steps of a host tick that other components carry out. The host calls
// them in the tick's order; nothing else reaches them through this table.
struct HostStepParts {
    virtual ~HostStepParts() = default;
    // Accepts, rejects and drops clients and receives their datagrams.
    virtual void poll_connections(HostContext& host) = 0;
    // Whether a remote client is still in the session table.
    virtual bool remote_session_live(const HostContext& host, ClientId id) = 0;
    virtual void finish_loading_lighting(HostContext& host) = 0;
    virtual void finish_solo_game(HostContext& host) = 0;
    // Applies the received snapshots and runs the engine's game step.
    virtual void game_step(HostContext& host) = 0;
    // Sends the step's snapshots, messages and input.
    virtual void send_network_output(HostContext& host) = 0;
};

// One 32 ms step: the connections, the host event queue, the timers due in
// the coming 32 ms, the client's delayed actions, the game step, the message
// lines' ageing, the audio upkeep and the network output; then the step's
// timings.
void host_tick(HostContext& host, gameplay::HostHooks& hooks, HostStepParts& parts);

// Starts a local game on the mission alone (no campaign, no practice, no
// rotation) and joins the local player with the settings player.name,
// player.team and player.tank; the player-AI toggle is off afterwards. Stops
// the engine thread when the state is lent.
void host_start_server(HostContext& host, gameplay::HostHooks& hooks, std::string_view mission);

// What the legacy front end does before a game loads: the two loading texts
// empty, the loading counter at 0, the loading screen the content. Nothing
// without the legacy front end.
void prepare_to_load(HostContext& host);

// What closes with a game's view: the sounds (the music too when the boot
// script asked for that), the HUD and message state, then the return screen
// shown (show_return_screen) with the window back at the shell's resolution.
void close_game_view(HostContext& host);

// Ends the game the player at this machine is in: its session, its view
// (close_game_view), the match (the rules' reset); the round-end timer the
// reset leaves is cancelled. Leaving a dedicated server's game ends the
// program.
void leave_game(HostContext& host, gameplay::HostHooks& hooks);

// The one shut-down routine. A booted host writes "Saving settings",
// settings.ron and banlist.ron (without the bans that have ended), closes the
// audio output and leaves the game; every host then stops the server and
// closes the audio output again. A host that never booted writes no files.
void shutdown_and_save(HostContext& host, gameplay::HostHooks& hooks);

}  // namespace kr::engine
