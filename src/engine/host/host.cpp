#include "engine/host/host.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "assets/layout.h"
#include "engine/client/client_connect.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/loading_phases.h"
#include "engine/host/local_link.h"
#include "engine/userdata/asset_setup.h"
#include "engine/userdata/user_data.h"
#include "gameplay/client_play.h"
#include "gameplay/prints.h"
#include "gameplay/server_start.h"
#include "platform/ascii.h"
#include "platform/file_write.h"
#include "platform/os_info.h"
#include "shell/settings_convert.h"
#include "shell/settings_file.h"
#include "shell/settings_record.h"
#include "shell/user_file.h"

namespace kr::engine {

namespace fs = std::filesystem;

std::uint32_t random_pick_seed(std::optional<std::uint64_t> unix_ns) {
    if (!unix_ns) {
        return 1;
    }
    return static_cast<std::uint32_t>(*unix_ns) | 1u;
}

namespace {

std::optional<std::uint64_t> unix_time_ns() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    if (ns < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(ns);
}

}  // namespace

Result<std::unique_ptr<HostContext>> host_create(const HostStartOptions& options,
                                                 std::unique_ptr<audio::AudioBackend> audio) {
    std::error_code ec;
    if (!fs::is_directory(options.assets / "missions", ec)) {
        return err(options.assets.string() +
                   ": no game data (missions/) found; point --assets at the asset directory");
    }

    // The import runs before the log opens (the log lives in the same
    // directory), so its lines are held and written once it is open.
    UserDataReport imported;
    if (options.user_dir) {
        (void)remove_unfinished_saves(*options.user_dir);
        imported = import_user_data(*options.user_dir, options.assets);
    }

    auto host = std::make_unique<HostContext>();
    host->console.log = open_console_log(options.user_dir, options.console_echo);
    // The keys that work on every screen (the screenshot, quitting) are bound
    // into it when the bindings load.
    gameplay::create_action_map(host->console.action_maps, "GlobalActionMap");
    // The server's master listing looks its masters up through the system's
    // resolver, on the listing's own thread.
    host->session.block.resolve_master_list = [](const std::string& text) {
        return resolve_master_entries(text);
    };
    for (const std::string& note : imported.notes) {
        console_log(host->console.log, LogLevel::normal, "user data: " + note);
    }
    for (const std::string& problem : imported.problems) {
        console_log(host->console.log, LogLevel::warning, "user data: " + problem);
    }

    // The asset store the rules' mission and data operations read through.
    if (options.user_dir) {
        AssetSetup setup = setup_mods(options.assets, *options.user_dir,
                                      assets::mods_directories(*options.user_dir));
        host->data.assets = std::move(setup.index);
        for (const std::string& line : setup.mod_lines) {
            console_log(host->console.log, LogLevel::normal, line);
        }
    } else {
        host->data.assets = assets::build_asset_index(options.assets, {}, {});
    }

    host->audio = std::move(audio);
    host->menu.random_pick_state = random_pick_seed(unix_time_ns());
    host->rules.server_state = gameplay::new_server_state();
    host->frame.platform_name = std::string(platform::built_os_name());
    host->data.asset_dir = options.assets;
    host->user.dir = options.user_dir;
    host->data.mods.root = options.assets;
    host->frame.display.windowed_start = options.windowed;
    host->rules.test_server =
        !options.game_args.empty() && equals_ignore_ascii_case(options.game_args.front(), "-test");
    host->console.game_args = options.game_args;
    return host;
}

void log_user_file_notes(ConsoleLog& console, std::span<const shell::UserFileImport> imports,
                         std::span<const std::string> warnings) {
    for (const shell::UserFileImport& import : imports) {
        std::string sources;
        for (const std::string& source : import.sources) {
            if (!sources.empty()) {
                sources += " + ";
            }
            sources += source;
        }
        console_log(console, LogLevel::normal,
                    "saves: imported " + sources + " into " + import.file +
                        " (the old file stays as a backup)");
    }
    for (const std::string& warning : warnings) {
        console_log(console, LogLevel::warning, "saves: " + warning);
    }
}

net::NetTime host_session_time(const SessionPart& session) {
    return session_now(session.block);
}

namespace {

// Every connected client is told that the server shuts down, which a client
// can tell from a fault.
void close_server_connections(SessionBlock& session, net::NetTime now) {
    for (const std::uint32_t id : session.server->connection_ids()) {
        session.server->disconnect(id, {net::DisconnectReason::Closed{"Server shut down"}}, now);
    }
}

}  // namespace

void stop_server(SessionPart& session) {
    const net::NetTime now = host_session_time(session);
    if (session.block.client) {
        if (session.block.client->state() != net::ClientState::Idle) {
            session.block.client->disconnect({net::DisconnectReason::Closed{"quit"}}, true, now);
        }
        session.block.client.reset();
    }
    if (session.block.server) {
        close_server_connections(session.block, now);
        // An empty list sends every registered master its closing record.
        session.block.server->set_master_servers({}, 0, now);
        session.block.server.reset();
    }
    // Dropping the mapping ends the router thread, which deletes the mapping
    // on its own.
    if (session.block.port_mapping_started && session.block.port_mapper) {
        session.block.port_mapper->stop();
    }
    session.block.port_mapping_started = false;
    session.block.port_mapping_logged.reset();
}

void write_user_file(UserDataPart& user, ConsoleLog& log, std::string_view name,
                     std::string_view text) {
    if (auto stored = store_user_file(user, log, name, text); !stored) {
        console_log(log, LogLevel::error,
                    "saves: write " + std::string(name) + ": " + stored.error());
    }
}

Status store_user_file(UserDataPart& user, ConsoleLog& log, std::string_view name,
                       std::string_view text) {
    if (!user.dir) {
        return {};
    }
    const fs::path path = *user.dir / fs::path(name);
    // A file that did not read at boot may still hold what the user wants:
    // it goes aside before anything replaces it, and nothing is written when
    // that fails.
    auto& unreadable = user.files.unreadable_user_files;
    const auto bad = std::find_if(unreadable.begin(), unreadable.end(), [&](const std::string& n) {
        return equals_ignore_ascii_case(n, name);
    });
    if (bad != unreadable.end()) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
            KR_CHECK(platform::keep_file_aside(path, shell::kBadFileSuffix));
            console_log(log, LogLevel::warning,
                        "saves: the unreadable " + std::string(name) + " was kept as " +
                            std::string(name) + std::string(shell::kBadFileSuffix));
        }
        unreadable.erase(bad);
    }
    // Owner only: settings.ron carries the server password.
    return platform::replace_file_atomically(path, text, {.owner_only = true});
}

namespace {

double ms_between(std::chrono::steady_clock::time_point from,
                  std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void host_tick(HostContext& host, gameplay::HostHooks& hooks, HostStepParts& parts) {
    const auto t0 = std::chrono::steady_clock::now();
    parts.poll_connections();
    HostClientSide client_side(host, hooks);
    process_host_events(host.link, host.rules, hooks, client_side,
                        [&](ClientId id) { return parts.remote_session_live(id); });
    run_due_host_timers(host.timers, [&](const HostTimer& timer) {
        switch (timer.kind) {
            case HostTimerKind::rules_event:
                dispatch_rules_timer(host.rules, hooks, timer.id);
                break;
            case HostTimerKind::loading_lighting:
                parts.finish_loading_lighting();
                break;
            case HostTimerKind::solo_game_end:
                parts.finish_solo_game();
                break;
        }
    });
    gameplay::run_client_timers(host.client.client_play, host.timers.clock_ms);

    const auto t1 = std::chrono::steady_clock::now();
    parts.game_step();
    const auto t2 = std::chrono::steady_clock::now();

    ++host.tick_stats.steps;
    // The windowed frame loop ages the lines by real frame time itself.
    if (!host.frame.aged) {
        gameplay::age_message_lines(host.client.client_play, kHostTickMs);
    }
    if (host.audio) {
        for (const std::string& text : host.audio->update()) {
            console_log(host.console.log, LogLevel::warning, "audio: " + text);
        }
    }
    parts.send_network_output();

    const auto t3 = std::chrono::steady_clock::now();
    const double script_ms = ms_between(t0, t1) + ms_between(t2, t3);
    const double sim_ms = ms_between(t1, t2);
    host.tick_stats.last_script_ms = script_ms;
    host.tick_stats.last_sim_ms = sim_ms;
    host.tick_stats.total_script_ms += script_ms;
    host.tick_stats.total_sim_ms += sim_ms;
}

void prepare_to_load(LegacyGuiPart& legacy, DialogEffects& effects) {
    set_menu_screen(legacy, effects, LegacyGui::loadingGui, {});
}

void host_start_server(HostContext& host, gameplay::HostHooks& hooks, std::string_view mission) {
    gameplay::ServerState& state = change_server_state(host.rules);
    state.solo_campaign = false;
    state.target_practice = false;
    state.rotation.clear();
    host.legacy.return_screen = 5;
    HostDialogEffects effects(host);
    prepare_to_load(host.legacy, effects);
    lend_server_state_or_stop(host.rules, hooks,
                              [&](gameplay::ServerState& lent, gameplay::HostHooks& h) {
                                  gameplay::createServer(lent, h, false, mission);
                              });
    const std::vector<std::string> args = {
        shell::get_setting_string(host.user.vars, "player.name"),
        shell::get_setting_string(host.user.vars, "player.team"),
        shell::get_setting_string(host.user.vars, "player.tank")};
    HostClientSide client_side(host, hooks);
    host.local_games.connect_local_client(hooks, client_side, args);
    // The player-AI toggle of an earlier game does not carry into this one.
    change_server_state(host.rules).local_ai_driving = false;
}

void close_game_view(audio::AudioBackend* audio, bool music_stop, ClientPart& client,
                     LegacyGuiPart& legacy, DialogEffects& effects, FramePart& frame,
                     UserDataPart& user) {
    if (audio) {
        audio->stop_all();
        if (music_stop) {
            audio->stop_music();
        }
    }
    gameplay::clear_client_hud(client.client_play);
    show_return_screen(legacy, effects);
    switch_window_resolution(frame, user);
}

void leave_game(HostContext& host, gameplay::HostHooks& hooks) {
    host.loading.named_mission.clear();
    if (host.link.player_session) {
        HostClientSide client_side(host, hooks);
        end_client_session(host.link, host.rules, hooks, client_side, *host.link.player_session);
    }
    // The end of a local session does not reach another machine's server:
    // the player would stay on it, standing in its game, until this program
    // quits.
    if (host.session.block.client || host.session.block.own_id) {
        end_remote_session(host.session, host.link, "quit");
    }
    HostDialogEffects effects(host);
    close_game_view(host.audio.get(), host.music_stop, host.client, host.legacy, effects,
                    host.frame, host.user);
    // A join still looking up its server is abandoned with the game, and a
    // joined server's game leaves nothing for the next one to read.
    forget_client_game(host.client);
    lend_server_state_or_stop(host.rules, hooks,
                              [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                  gameplay::reset_server(state, h);
                              });
    gameplay::ServerState& state = change_server_state(host.rules);
    if (state.round_timer) {
        cancel_host_timer(host.timers, *state.round_timer);
        state.round_timer.reset();
    }
    if (state.dedicated) {
        host.time_scale = shell::SettingValue(shell::IntForm{1});
        host.quit_requested = true;
    }
}

void shutdown_and_save(HostContext& host, gameplay::HostHooks& hooks) {
    // Before the game is left: its reset drops every player, and a client
    // dropped that way would only hear that the server dropped it.
    if (host.session.block.server) {
        close_server_connections(host.session.block, host_session_time(host.session));
    }
    if (host.console.booted) {
        console_log(host.console.log, LogLevel::normal, "Saving settings");
        save_settings(host.user, host.console.log);
        write_ban_list(host.user, host.console.log, shell::kBanListFileName, unix_time_seconds());
        if (host.audio) {
            host.audio->close_output();
        }
        leave_game(host, hooks);
    }
    stop_server(host.session);
    if (host.audio) {
        host.audio->close_output();
    }
}

}  // namespace kr::engine
