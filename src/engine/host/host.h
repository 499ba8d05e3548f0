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
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "assets/data/registry.h"
#include "assets/dts.h"
#include "assets/mod_overlay.h"
#include "audio/audio_backend.h"
#include "engine/client/browser.h"
#include "engine/client/client_part.h"
#include "engine/client/client_replication.h"
#include "engine/client/event_sounds.h"
#include "engine/client/received_texts.h"
#include "engine/client/server_messages.h"
#include "engine/console/boot_state.h"
#include "engine/console/console_log.h"
#include "engine/console/console_part.h"
#include "engine/console/key_functions.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/frame_part.h"
#include "engine/host/host_delivery.h"
#include "engine/host/host_mission.h"
#include "engine/host/host_timers.h"
#include "engine/host/loading_screen.h"
#include "engine/host/local_games.h"
#include "engine/host/local_link.h"
#include "engine/host/match_state.h"
#include "engine/host/mission_loader.h"
#include "engine/host/rules_part.h"
#include "engine/host/server_join.h"
#include "engine/host/solo_state.h"
#include "engine/menu/menu_states.h"
#include "engine/session/session.h"
#include "engine/session/session_part.h"
#include "engine/userdata/data_part.h"
#include "engine/userdata/user_data_part.h"
#include "engine/userdata/user_file_state.h"
#include "engine/world/game.h"
#include "engine/world/object_event_translate.h"
#include "engine/world/world_part.h"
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

// Milliseconds of the last host tick and running totals since creation.
struct TickStats {
    std::uint64_t steps = 0;
    double last_script_ms = 0.0;
    double last_sim_ms = 0.0;
    double total_script_ms = 0.0;
    double total_sim_ms = 0.0;
};

// The whole host. Its parts are members, each a struct defined in the folder
// of the concern that owns it: the user data (`user`), the game data
// (`data`), the console and the boot (`console`), the world (`world`), the
// session layer (`session`), the rules' state and match (`rules`), the client
// side (`client`), the legacy front end (`legacy`), the menus (`menu`), the
// window's frame state (`frame`), and the host's own timers, local link,
// mission, loading screen and solo game. A function that needs one part
// takes that part; one that takes HostContext& needs the host as a whole.
// The components at the end are made with the host over the parts above
// them and refer to them, so the host neither copies nor moves (the
// components themselves do not copy).
struct HostContext {
    UserDataPart user;
    DataPart data;
    ConsolePart console;
    WorldPart world;
    SessionPart session;
    RulesPart rules;
    ClientPart client;
    LegacyGuiPart legacy;
    MenuPart menu;
    FramePart frame;

    HostTimers timers;
    LocalLink link;
    // The menus' connection handler and the client's message receiver, which
    // the host does not own; while none is set what the queue carries for
    // them is dropped.
    HostEventSink* client_side = nullptr;

    // Null when the host runs without sound output.
    std::unique_ptr<audio::AudioBackend> audio;
    // Raised by the boot script's audio start.
    bool music_stop = false;

    // The mission the world was built from.
    HostMission mission;
    LoadingScreen loading;
    // The player records' solo game (host_solo.h).
    SoloState solo;

    std::optional<shell::SettingValue> time_scale;
    bool quit_requested = false;
    TickStats tick_stats;

    // The legacy screens' effects on this host.
    HostDialogEffects dialog_effects{*this};
    // The client's side of a mission's loading and the menu's join.
    MissionLoader mission_loader{{.log = console.log,
                                  .loading = loading,
                                  .link = link,
                                  .session = session,
                                  .client = client,
                                  .legacy = legacy,
                                  .effects = dialog_effects,
                                  .data = data,
                                  .audio = audio,
                                  .timers = timers,
                                  .rules = rules,
                                  .time_scale = time_scale}};
    ServerJoin server_join{legacy, dialog_effects, time_scale, link, client, loading, user};
    // The receiver of the server's game messages for the player here.
    ServerMessageReceiver server_messages{{.client = client,
                                           .rules = rules,
                                           .user = user,
                                           .console = console,
                                           .legacy = legacy,
                                           .effects = dialog_effects,
                                           .timers = timers,
                                           .audio = audio,
                                           .time_scale = time_scale,
                                           .menu = menu,
                                           .client_side = client_side,
                                           .loading = loading,
                                           .mission_loader = mission_loader}};
    // The sounds the rules play for a player.
    PlayerSounds player_sounds{session, data, rules, console.log, audio};
    // The local games' starts and the local player's join (local_games.h).
    LocalGames local_games{link, rules, client, console.log, legacy, dialog_effects, solo};
};
// Its components hold references into it, so a host is never copied or
// moved.
static_assert(!std::is_copy_constructible_v<HostContext> &&
              !std::is_move_constructible_v<HostContext>);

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
net::NetTime host_session_time(const SessionPart& session);

// Closes both network endpoints: the client leaves with "quit", every remote
// client is told "Server shut down", each master gets its closing
// registration, the endpoints are dropped and the router port mapping ends.
void stop_server(SessionPart& session);

// Writes a user file of the user data directory through an atomic replace,
// readable by the owner only; a failure becomes the console line
// "saves: write {}: {}" at level 2. A file listed in unreadable_user_files is
// first kept as NAME.bad (a console line at level 1 says so); when that fails
// nothing is written. Without a user data directory nothing is written.
void write_user_file(UserDataPart& user, ConsoleLog& log, std::string_view name,
                     std::string_view text);
// write_user_file that gives the failure to the caller instead of logging it.
Status store_user_file(UserDataPart& user, ConsoleLog& log, std::string_view name,
                       std::string_view text);

// The steps of a host tick that other components carry out. The host calls
// them in the tick's order; nothing else reaches them through this table.
// An implementer holds what it steps, the host it was made for.
struct HostStepParts {
    virtual ~HostStepParts() = default;
    // Accepts, rejects and drops clients and receives their datagrams.
    virtual void poll_connections() = 0;
    // Whether a remote client is still in the session table.
    virtual bool remote_session_live(ClientId id) = 0;
    virtual void finish_loading_lighting() = 0;
    virtual void finish_solo_game() = 0;
    // Applies the received snapshots and runs the engine's game step.
    virtual void game_step() = 0;
    // Sends the step's snapshots, messages and input.
    virtual void send_network_output() = 0;
};

// One 32 ms step of the host `parts` was made for: the connections, the host event queue, the
// timers due in the coming 32 ms, the client's delayed actions, the game step, the message lines'
// ageing, the audio upkeep and the network output; then the step's timings.
void host_tick(HostContext& host, gameplay::HostHooks& hooks, HostStepParts& parts);

// Starts a local game on the mission alone (no campaign, no practice, no
// rotation) and joins the local player with the settings player.name,
// player.team and player.tank; the player-AI toggle is off afterwards. Stops
// the engine thread when the state is lent.
void host_start_server(HostContext& host, gameplay::HostHooks& hooks, std::string_view mission);

// What the legacy front end does before a game loads: the two loading texts
// empty, the loading counter at 0, the loading screen the content. Nothing
// without the legacy front end.
void prepare_to_load(LegacyGuiPart& legacy, DialogEffects& effects);

// What closes with a game's view: the sounds of `audio` (none without sound
// output; the music too when the boot script asked for that, `music_stop`),
// the HUD and message state, then the return screen shown
// (show_return_screen) with the window back at the shell's resolution.
void close_game_view(audio::AudioBackend* audio, bool music_stop, ClientPart& client,
                     LegacyGuiPart& legacy, DialogEffects& effects, FramePart& frame,
                     UserDataPart& user);

// Ends the game the player at this machine is in: its session, its view
// (close_game_view), what it left on the client side (forget_client_game),
// the match (the rules' reset); the round-end timer the
// reset leaves is cancelled. Leaving a dedicated server's game ends the
// program.
void leave_game(HostContext& host, gameplay::HostHooks& hooks);

// The one shut-down routine. A booted host writes "Saving settings",
// settings.ron and banlist.ron (without the bans that have ended), closes the
// audio output and leaves the game; every host then stops the server and
// closes the audio output again. A host that never booted writes no files.
void shutdown_and_save(HostContext& host, gameplay::HostHooks& hooks);

}  // namespace kr::engine
