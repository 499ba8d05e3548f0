#include "engine/engine_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <utility>

#include "assets/layout.h"
#include "engine/client/client_connect.h"
#include "engine/console/boot_script.h"
#include "engine/console/console_commands.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_mission.h"
#include "engine/host/host_session.h"
#include "engine/session/session.h"
#include "import/builtin_files.h"
#include "import/game_data.h"
#include "master/master_server.h"
#include "net/address.h"
#include "platform/ports.h"
#include "platform/quit.h"
#include "platform/thread.h"
#include "platform/user_dir.h"
#include "shell/vars.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

// "UDP ports 28000-28009 are in use", or the one port's form.
std::string ports_in_use_text(const std::vector<std::uint16_t>& ports) {
    const std::string first = std::to_string(ports.front());
    if (ports.size() == 1) {
        return "UDP port " + first + " is in use";
    }
    return "UDP ports " + first + "-" + std::to_string(ports.back()) + " are in use";
}

Status run_master(const LaunchOptions& options) {
    // The quit signal is the master server's only way to stop.
    KR_CHECK(platform::install_quit_handlers());
    // The role leaves the statistics endpoint, the polling of servers for
    // their records and the public address off.
    master::MasterOptions config;
    config.port = options.port.value_or(platform::kDefaultMasterPort);
    config.summary_interval = std::chrono::seconds(60);
    const platform::SteadyClock clock{};
    if (Status run = master::master_server_run(config, clock, stdout); !run) {
        return err("master server: " + run.error());
    }
    return {};
}

Status run_dedicated(const LaunchOptions& options) {
    KR_CHECK(platform::install_quit_handlers());
    const bool has_data = import::has_game_data(options.assets);
    // The host and its console log come with the boot below: what the
    // operator learns of the game data before it goes to standard error.
    if (has_data && import::check_game_data(options.assets)) {
        import::refresh_builtin_files_logged(options.assets, std::cerr);
        write_shell_line(stderr,
                         "note: " + assets::path_to_text(options.assets) +
                             " was imported by another version; run `korvel --import DIR` to "
                             "refresh it\n");
    }
    // A folder the boot cannot run on fails with the boot's own account
    // alone (one that holds no missions says so and where to point
    // --assets); the warning is for a folder a server can still run on.
    KR_TRY(booted, boot(options, options.assets));
    if (!has_data) {
        write_shell_line(stderr, "warning: " + no_game_data_text(options.assets) + "\n");
    }
    std::unique_ptr<HostContext> host = std::move(booted).value();
    const std::optional<net::SocketAddress> address = server_local_address(host->session.block);
    // A mission that did not load leaves the port open on nothing: clients
    // could join and get no game.
    const bool mission_loaded =
        host->rules.server_state && host->rules.server_state->mission_loaded;
    if (!address || !mission_loaded) {
        // When it was the ports, the mission may be fine: the ports are then
        // the whole account, without the guess at the mission.
        if (!address && !host->session.block.unbound_ports.empty()) {
            return err("dedicated server: " + ports_in_use_text(host->session.block.unbound_ports));
        }
        return err(std::string(kNoNetworkServer));
    }
    // For the operator alone, and never waited for: a server whose output
    // nobody reads still serves.
    console_output_line(host->console.log,
                        "dedicated server listening on " + net::address_text(*address));
    console_output_line(host->console.log, "console: type `help` for commands");
    ConsoleInput console = spawn_console_thread();
    HostRulesHooks hooks(*host);
    HostParts parts(*host, hooks);
    const platform::SteadyClock clock{};
    HostServerSteps steps(*host, hooks, parts, console, clock);
    dedicated_loop(steps, clock, host->console.log);
    shutdown_and_save(*host, hooks);
    return {};
}

}  // namespace

void write_shell_line(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

std::string no_game_data_text(const fs::path& assets) {
    return assets::path_to_text(assets) +
           ": no game data. Start the game normally to import it from your Varnath "
           "installation, or run `korvel --import DIR` (docs/import.md)";
}

bool host_boot(HostContext& host) {
    console_log(host.console.log, LogLevel::normal,
                "Data directory: " +
                    (host.user.dir ? assets::path_to_text(*host.user.dir) : std::string()));
    host.console.booted = legacy_boot_script(host);
    // The game-data reset keeps exactly these.
    for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
        entry.permanent = true;
    }
    if (host.console.booted) {
        create_menu_states(host.menu, host.rules);
    }
    return host.console.booted;
}

Result<std::unique_ptr<HostContext>> boot(const LaunchOptions& options, const fs::path& assets,
                                          const SoundOpener& open_sound) {
    HostStartOptions start;
    start.assets = assets;
    start.user_dir = options.data_dir;
    start.game_args = options.game_args;
    start.sound = options.sound;
    start.console_echo = options.console_echo;
    start.windowed = options.windowed;
    KR_TRY(created, host_create(start, nullptr));
    std::unique_ptr<HostContext> host = std::move(created).value();
    // The windowed game plays through SDL's sound output (the boot script
    // opens it; a device that does not open leaves the game silent). The
    // dedicated server has none.
    if (!options.dedicated && options.sound && open_sound) {
        host->audio = open_sound(host->data.assets);
    }
    host->session.block.fixed_port = options.port;
    if (options.net_stats) {
        host->session.block.stats_interval = std::chrono::seconds(5);
    }
    if (!host_boot(*host)) {
        return err(std::string(kBootFailed));
    }
    if (options.master_servers) {
        shell::set_setting_value(host->user.vars, "net.master_server",
                                 shell::TextForm{*options.master_servers});
        // The listing skips such an entry without a word; the operator who
        // typed it learns here why that master never lists the server.
        for (const std::string& entry : malformed_master_entries(*options.master_servers)) {
            console_log(host->console.log, LogLevel::warning,
                        "--master-server: \"" + entry + "\" is not HOST[:PORT]; skipped");
        }
    }
    if (options.port_mapping) {
        shell::set_setting_value(host->user.vars, "net.port_mapping", shell::TextForm{"1"});
    }
    return host;
}

Status run_engine_thread(LaunchOptions options, WindowedRoles* windowed) {
    // Before the role is chosen: no host, and no log, exists yet.
    if (platform::process_env("KR_PRINT_ENGINE_THREAD")) {
        write_shell_line(stderr,
                         "engine thread: " + platform::current_thread_name().value_or("?") + "\n");
    }
    if (options.master) {
        return run_master(options);
    }
    // Only the import writes game data so far: the directory is chosen for
    // it alone.
    if (options.import_dir) {
        if (windowed == nullptr) {
            return err(std::string(kNoWindowText));
        }
        return windowed->run_import(
            options, import::choose_game_data_dir(options.assets, options.assets_given));
    }
    if (options.dedicated) {
        return run_dedicated(options);
    }
    if (windowed == nullptr) {
        return err(std::string(kNoWindowText));
    }
    return windowed->run_windowed(std::move(options));
}

Status MissionLaunch::start(const LaunchOptions& options, const fs::path& assets) {
    if (!options.mission) {
        return {};
    }
    std::vector<fs::path> mod_dirs;
    for (const assets::ModRecord& mod : data_.assets.mods) {
        mod_dirs.push_back(mod.dir);
    }
    KR_TRY(resolved,
           resolve_mission_name(assets::path_to_text(assets), *options.mission, mod_dirs));
    GameDataHost game_data = data_host(data_, log_, audio_, data_.assets.asset_root);
    MissionLoadHost load{data_.assets, game_data, mission_};
    frame_.scene_rebuild_requested = true;
    return start_mission_on_server(load, rules_.server_state ? &*rules_.server_state : nullptr,
                                   *resolved);
}

bool HostServerSteps::stop_requested() {
    (void)run_console_lines(console_, host_);
    poll_quit_signal(host_.console.log, host_.quit_requested);
    return host_.quit_requested;
}

void HostServerSteps::tick() {
    host_tick(host_, hooks_, parts_);
}

void HostServerSteps::sleep_until(std::int64_t deadline_us) {
    // While datagrams pour in, the socket is read every few milliseconds: a
    // flood of 10,000 a second fills the system's receive queue within one
    // step, and what came after, the players' datagrams with it, would be
    // lost. A quiet socket is left to the step, which saves the wake-ups.
    const std::uint64_t read = session_datagrams_read(host_.session.block);
    const std::uint64_t since = read >= read_at_last_wait_ ? read - read_at_last_wait_ : read;
    read_at_last_wait_ = read;
    if (since < kBusyStepDatagrams) {
        clock_.sleep_until(deadline_us);
        return;
    }
    for (std::int64_t now = clock_.now_us(); now < deadline_us; now = clock_.now_us()) {
        clock_.sleep_until(std::min(deadline_us, now + kReceiveSliceUs));
        session_receive(host_.session.block);
    }
}

}  // namespace kr::engine
