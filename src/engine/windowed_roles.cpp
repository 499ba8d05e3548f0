#include "engine/windowed_roles.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "assets/layout.h"
#include "audio/audio_interface.h"
#include "engine/crash_report.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/update_check.h"
#include "engine/window/first_run_graphics.h"
#include "engine/window/sdl_window.h"
#include "import/builtin_files.h"
#include "import/game_data.h"
#include "import/import_entry.h"
#include "import/install_lookup.h"
#include "menu/menu_art.h"
#include "platform/heap.h"
#include "platform/quit.h"
#include "platform/thread.h"
#include "shell/settings_file.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<audio::AudioBackend> open_sound_output(const assets::AssetIndex& files) {
    return audio::create_audio_backend(files, true);
}

// The import role runs without a host while it imports, so without a
// console log: its lines are the operator's on standard error and output.
// The host booted afterwards checks the new data and keeps the settings
// that record their source.
Status run_import(const LaunchOptions& options, const fs::path& game_data_dir) {
    const std::string folder = assets::path_to_text(*options.import_dir);
    write_shell_line(stderr,
                     "importing " + folder + " into " + assets::path_to_text(game_data_dir) + "\n");
    import::ImportJob job =
        import::new_import_job(false, game_data_dir, std::nullopt, crash_report_dir());
    job.logs_dir = options.data_dir / "logs";
    job.picture_renderer = import_picture_renderer();
    import::ShownProgress shown;
    KR_TRY(report, import::run_cli_import(job, folder, shown));
    KR_TRY(warnings, record_imported_data(options, game_data_dir));
    for (const std::string& warning : *warnings) {
        write_shell_line(stderr, "warning: " + warning + "\n");
    }
    write_shell_line(stdout, std::to_string(report->written) + " files written to " +
                                 assets::path_to_text(game_data_dir) + "\n");
    return {};
}

// The thread that makes the menu's slow pictures (a window of one pixel per
// point, as the systems give it), joined when the window's run ends however
// it ends; one that cannot start leaves them to the first frame.
struct MenuArtThread {
    MenuArtThread()
        : thread(platform::Thread::start("menu art", 0, [] {
              menu::prepare_menu_art(1.0f);
              return Status{};
          })) {}
    MenuArtThread(const MenuArtThread&) = delete;
    MenuArtThread& operator=(const MenuArtThread&) = delete;
    ~MenuArtThread() {
        if (thread && thread->joinable()) {
            (void)thread->join();
        }
    }
    Result<platform::Thread> thread;
};

// The windowed game: the setup screen when the asset directory has no game
// data, otherwise the game booted from it; then the window's event loop.
Status run_windowed(LaunchOptions launch) {
    // Only the window draws frames; the servers and the import give their
    // free pages back as soon as they can.
    platform::configure_heap_for_frames();
    // Before SDL's events, so that SDL leaves the quit signals to these.
    KR_CHECK(platform::install_quit_handlers());
    start_sdl_before_threads();
    // The menu's slow pictures are made while the window and its graphics
    // open.
    const MenuArtThread art;
    (void)start_update_check(true);
    const fs::path game_data_dir = import::choose_game_data_dir(launch.assets, launch.assets_given);
    const auto options = std::make_shared<const LaunchOptions>(std::move(launch));
    EngineMaker maker = engine_maker(options);
    std::unique_ptr<AppHandler> app;
    if (!import::has_game_data(options->assets)) {
        app = new_setup_app(options->assets, game_data_dir, std::move(maker),
                            SetupUser{options->data_dir, options->console_echo});
    } else {
        const bool stale = import::check_game_data(options->assets);
        if (stale) {
            import::refresh_builtin_files_logged(options->assets, std::cerr);
        }
        // The game data are there: the engine is made now, as the setup makes
        // it once an import has written them.
        KR_TRY(engine, maker(options->assets));
        app = new_game_app(std::move(engine).value(), game_data_dir, std::move(maker));
        app->needs_refresh = stale;
    }
    KR_TRY(system, SdlWindowSystem::create());
    (*system)->run_event_loop(*app);
    if (std::optional<std::string> error = app->take_error()) {
        return err(std::move(*error));
    }
    if (Engine* engine = app->engine(); engine != nullptr && !engine->host->quit_requested) {
        shutdown_and_save(*engine->host, *engine->hooks);
    }
    return {};
}

}  // namespace

Status GameWindowRoles::run_windowed(LaunchOptions options) {
    return kr::engine::run_windowed(std::move(options));
}

Status GameWindowRoles::run_import(const LaunchOptions& options, const fs::path& game_data_dir) {
    return kr::engine::run_import(options, game_data_dir);
}

Result<std::vector<std::string>> record_imported_data(const LaunchOptions& options,
                                                      const fs::path& game_data_dir) {
    Result<fs::path> found = import::find_install(assets::path_to_text(*options.import_dir));
    const fs::path source = found ? std::move(found).value() : *options.import_dir;
    HostStartOptions start;
    start.assets = game_data_dir;
    start.user_dir = options.data_dir;
    start.sound = false;
    start.console_echo = false;
    start.windowed = true;
    KR_TRY(created, host_create(start, nullptr));
    std::unique_ptr<HostContext> host = std::move(created).value();
    // Data the boot cannot load are still written: only the record of their
    // source and the save are skipped.
    std::vector<std::string> warnings;
    if (host_boot(*host)) {
        if (Status recorded = record_import_source(host->user, host->console.log, source);
            !recorded) {
            warnings.push_back("the import's source was not recorded in " +
                               std::string(shell::kSettingsFileName) + ": " + recorded.error());
        }
        // No window has chosen the graphics yet: a settings.ron made here
        // leaves them to the first one, which knows the adapter.
        if (host->console.boot.settings_file_absent) {
            leave_graphics_to_first_window(host->user.vars);
        }
        HostRulesHooks hooks(*host);
        shutdown_and_save(*host, hooks);
    }
    return warnings;
}

std::unique_ptr<Engine> make_engine(std::unique_ptr<HostContext> host, const fs::path& assets,
                                    bool mission_given) {
    return new_engine(std::move(host), assets, mission_given);
}

EngineMaker engine_maker(std::shared_ptr<const LaunchOptions> options) {
    return [options](const fs::path& assets) -> Result<std::unique_ptr<Engine>> {
        KR_TRY(booted, boot(*options, assets, open_sound_output));
        std::unique_ptr<HostContext> host = std::move(booted).value();
        MissionLaunch launch(host->data, host->console.log, audio_of(host->audio), host->mission,
                             host->frame, host->rules);
        KR_CHECK(launch.start(*options, assets));
        return make_engine(std::move(host), assets, options->mission.has_value());
    };
}

}  // namespace kr::engine
