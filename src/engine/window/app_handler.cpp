/*
 * Runs the program's window through two kinds of content, the game and the game-data setup screen,
 * and hands the window from one to the other. The mode says which is live: Game works on the
 * engine, Setup on the import job and its window, and Taken covers the gap while one is replaced,
 * when window events are ignored. A switch takes the old content out, releases its graphics but
 * keeps the window, then builds the new content on it; a failure on the way ends the loop. Redraw
 * events drive both the setup frames and the moments at which a switch may happen.
 */
#include "engine/window/app_handler.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/console/legacy_commands.h"
#include "engine/host/host_user_files.h"
#include "engine/scene/mission_picture.h"
#include "engine/window/menu_pass.h"
#include "engine/window/screenshot.h"
#include "engine/window/window_create.h"
#include "engine/window/window_events.h"
#include "import/game_data.h"
#include "import/import_entry.h"
#include "menu/screens/setup.h"
#include "platform/clock.h"
#include "platform/quit.h"
#include "render/device_setup.h"
#include "render/gpu/gl_context.h"
#include "render/gpu_choice.h"
#include "render/gui/gui_draw.h"
#include "shell/settings_file.h"
#include "shell/vars.h"

namespace kr::engine {

namespace fs = std::filesystem;
namespace gpu = render::gpu;

namespace {

// The setup window's size when it opens.
constexpr std::uint32_t kSetupWidth = 1280;
constexpr std::uint32_t kSetupHeight = 720;

// The surface at the window's inner size, each side at least 1.
void fit_setup_surface(SetupWindow& setup, std::uint32_t width, std::uint32_t height) {
    const gpu::SurfaceSize size = gpu::surface_size(width, height);
    // setup_frame calls this on every frame, so an unchanged size must return before the costly
    // configure.
    if (size.width == setup.config.width && size.height == setup.config.height) {
        return;
    }
    setup.config.width = size.width;
    setup.config.height = size.height;
    setup.surface.configure(setup.device, setup.config);
}

}  // namespace

// `started_` is the zero of the seconds that setup_frame gives the GUI. The engine or the job is
// not set here; new_game_app and new_setup_app fill it in afterwards.
AppHandler::AppHandler(AppMode mode, fs::path boot_dir, fs::path game_data_dir,
                       EngineMaker engine_maker)
    : mode_(mode),
      boot_dir_(std::move(boot_dir)),
      game_data_dir_(std::move(game_data_dir)),
      started_(now()),
      engine_maker_(std::move(engine_maker)) {}

AppHandler::~AppHandler() {
    // The GPU finishes with the setup window before its objects go.
    if (setup_window_) {
        (void)close_setup_screen();
    }
}

std::unique_ptr<AppHandler> new_game_app(std::unique_ptr<Engine> engine, fs::path game_data_dir,
                                         EngineMaker engine_maker) {
    const fs::path boot_dir = engine->asset_dir;
    auto app = std::make_unique<AppHandler>(AppMode::Game, boot_dir, std::move(game_data_dir),
                                            std::move(engine_maker));
    app->engine_ = std::move(engine);
    // Read through `app->engine_`, since the parameter was emptied by the move above. The
    // directory and the echo setting are kept for a later setup screen, which runs when the engine
    // is gone.
    app->user_ = SetupUser{app->engine_->host->user.dir, app->engine_->host->console.log.echo};
    return app;
}

std::unique_ptr<AppHandler> new_setup_app(fs::path boot_dir, fs::path game_data_dir,
                                          EngineMaker engine_maker, SetupUser user) {
    // `game_data_dir` is copied here, not moved, because the import job below needs it again.
    auto app = std::make_unique<AppHandler>(AppMode::Setup, std::move(boot_dir), game_data_dir,
                                            std::move(engine_maker));
    app->user_ = std::move(user);
    app->job_ = std::make_unique<import::ImportJob>(
        import::new_import_job(false, game_data_dir, std::nullopt, std::nullopt));
    app->job_->picture_renderer = import_picture_renderer();
    return app;
}

// Both keys are set before the one store_settings call, so the folder and the time are written
// together. When the write fails, the new values still stand in `user.vars` and the caller gets
// the error. switch_to_reimport reads the folder back as the source of the next import.
Status record_import_source(UserDataPart& user, ConsoleLog& log, const fs::path& install_folder) {
    shell::set_setting_value(user.vars, import::kImportSourceKey,
                             shell::TextForm{assets::path_to_text(install_folder)});
    shell::set_setting_value(
        user.vars, import::kImportedAtKey,
        shell::TextForm{import::import_time_stamp(platform::unix_time_seconds())});
    return store_settings(user, log);
}

// The headless context made here only tests whether one can be had: it is dropped at once, and
// null is returned when there is none. The job then holds no picture renderer.
std::shared_ptr<const import::PictureRenderer> import_picture_renderer() {
    if (!render::gpu::create_headless_context()) {
        return nullptr;
    }
    import::PictureRenderer renderer;
    // Each call of `start` makes a session of its own, so drawers from separate calls share none.
    // The lambda's shared pointer keeps the session alive as long as a copy of the drawer exists.
    renderer.start = [] {
        // Dropped with the drawer on the thread that drew with it.
        auto session = std::make_shared<PictureSession>();
        return import::PictureDrawer([session](const fs::path& assets,
                                               const import::PictureRequest& request,
                                               std::vector<std::string>& warnings) {
            return session->draw(assets, request.asset, request.mission, request.camera, warnings);
        });
    };
    renderer.threads = picture_threads();
    return std::make_shared<const import::PictureRenderer>(std::move(renderer));
}

// Changes the mode and nothing else; the callers move out or reset the engine and the job
// themselves. It must come before content is torn down, as window_event and device_event use the
// engine unchecked while the mode is Game.
void AppHandler::take_content() {
    mode_ = AppMode::Taken;
}

// Keeps the text for whoever reads `error_` and asks the loop to end, but returns as usual, so the
// caller has to return too.
void AppHandler::fail(WindowSystem& system, std::string text) {
    error_ = std::move(text);
    system.exit_loop();
}

void AppHandler::on_resumed(WindowSystem& system) {
    if (mode_ == AppMode::Game) {
        create_window(*engine_, system);
        // The game's window is opened even when a refresh is due, because switch_to_reimport
        // passes that very window on to the setup screen.
        if (needs_refresh) {
            switch_to_reimport(system);
        }
        return;
    }
    // A second resume finds the setup window open and must not open another.
    if (mode_ != AppMode::Setup || setup_window_) {
        return;
    }
    WindowAttributes attributes;
    attributes.title = std::string(kProductTitle);
    attributes.width = kSetupWidth;
    attributes.height = kSetupHeight;
    add_window_icon(attributes);
    Result<std::shared_ptr<Window>> window = system.create_window(attributes);
    if (!window) {
        fail(system, "cannot open the window: " + window.error());
        return;
    }
    // The job leaves the member before the screen is built; open_setup_screen puts it back, with
    // the Setup mode, only when everything has worked.
    std::unique_ptr<import::ImportJob> job = std::move(job_);
    take_content();
    open_setup_screen(system, std::move(window).value(), std::move(job));
}

// Expects the mode to be Taken. The GPU objects and the GUI are built in locals, and
// `setup_window_`, `job_` and `mode_` are set only at the end, so no event can reach a half-built
// screen.
void AppHandler::open_setup_screen(WindowSystem& system, std::shared_ptr<Window> window,
                                   std::unique_ptr<import::ImportJob> job) {
    window->set_title(std::string(kProductTitle) + " - game data");
    const auto cannot_draw = [&](const std::string& why) {
        // The job and the window go with the failure; the mode stays Taken.
        fail(system, "cannot draw the import screen: " + why);
    };
    const gpu::Instance instance = render::create_gpu_instance();
    Result<std::shared_ptr<gpu::GlContext>> context = window->gl_context();
    if (!context) {
        cannot_draw(context.error());
        return;
    }
    Result<gpu::Surface> surface = gpu::create_surface(std::move(context).value());
    if (!surface) {
        cannot_draw(surface.error());
        return;
    }
    Result<render::GpuDevice> made = render::create_gpu(&*surface, instance);
    if (!made) {
        cannot_draw(made.error());
        return;
    }
    const DisplayMode inner = window->inner_size();
    const gpu::SurfaceSize size = gpu::surface_size(inner.width, inner.height);
    std::optional<gpu::SurfaceConfiguration> config =
        surface->default_configuration(made->adapter, size.width, size.height);
    if (!config) {
        cannot_draw("no surface configuration");
        return;
    }
    // Fifo presentation waits for the display's refresh. That paces the setup screen, which asks
    // for a new redraw at each frame.
    config->present_mode = gpu::PresentMode::fifo;
    surface->configure(made->device, *config);

    SetupWindow setup;
    setup.gui = render::create_gui_layer(made->device, made->queue, config->format);
    render::fit_gui_zoom(*setup.gui, config->width, config->height);
    setup.menu_ui = std::make_unique<menu::MenuUi>(setup.gui->context);
    setup.gui_input = new_gui_input_adapter(window->scale_factor(),
                                            made->device.limits().max_texture_dimension_2d);
    attach_gui_clipboard(setup.gui->context);
    // The first redraw has to be asked for here; from then on each setup_frame asks for the next.
    // The window moves into `setup` only after its last use through the parameter.
    window->request_redraw();
    setup.window = std::move(window);
    setup.surface = std::move(surface).value();
    setup.adapter = std::move(made->adapter);
    setup.device = std::move(made->device);
    setup.queue = std::move(made->queue);
    setup.config = *config;
    setup.keys = new_setup_keys(user_.user_dir, user_.echo);
    setup_window_ = std::move(setup);
    job_ = std::move(job);
    mode_ = AppMode::Setup;
}

// Needs an open setup window, as the optional is not checked. The wait comes first, so that no GPU
// work is pending when objects go. Then the menu goes before the GUI whose context it was built
// on, and the surface and queue before the device. The window survives and is returned, so that
// the game can continue in it.
std::shared_ptr<Window> AppHandler::close_setup_screen() {
    SetupWindow setup = std::move(*setup_window_);
    setup_window_.reset();
    setup.device.poll(gpu::Maintain::wait);
    setup.menu_ui.reset();
    setup.gui.reset();
    setup.surface = {};
    setup.queue = {};
    setup.device = {};
    setup.adapter = {};
    return std::move(setup.window);
}

// Starts an engine on `dir` in the given window. `install_folder` is set only after a finished
// import; a restart or a kept set of data passes none, which leaves the recorded source as it was.
void AppHandler::enter_game(WindowSystem& system, std::shared_ptr<Window> window,
                            const fs::path& dir, const std::optional<fs::path>& install_folder) {
    Result<std::unique_ptr<Engine>> made = engine_maker_(dir);
    if (!made) {
        job_.reset();
        engine_.reset();
        take_content();
        fail(system, std::move(made).error());
        return;
    }
    std::unique_ptr<Engine> engine = std::move(made).value();
    // Settings that cannot be written cost only a line in the console log; the game starts all the
    // same.
    if (install_folder) {
        if (Status recorded = record_import_source(engine->host->user, engine->host->console.log,
                                                   *install_folder);
            !recorded) {
            console_log(
                engine->host->console.log, LogLevel::error,
                "saves: write " + std::string(shell::kSettingsFileName) + ": " + recorded.error());
        }
    }
    boot_dir_ = dir;
    // The window is handed over before create_window runs, and the engine is stored before the
    // mode turns to Game, because the event callbacks use it without a check.
    engine->handed_window = std::move(window);
    create_window(*engine, system);
    engine_ = std::move(engine);
    mode_ = AppMode::Game;
}

// Saves while the host is still whole, then takes the window out of the graphics. The engine is
// owned by this call and is gone before the caller builds its next content. A null window has
// already ended the loop, so callers just stop.
std::shared_ptr<Window> AppHandler::leave_engine(WindowSystem& system,
                                                 std::unique_ptr<Engine> engine) {
    shutdown_and_save(*engine->host, *engine->hooks);
    std::shared_ptr<Window> window = release_graphics(*engine);
    if (!window) {
        system.exit_loop();
    }
    return window;
}

void AppHandler::switch_to_reimport(WindowSystem& system) {
    if (mode_ != AppMode::Game) {
        return;
    }
    std::unique_ptr<Engine> engine = std::move(engine_);
    take_content();
    engine->reimport_requested = false;
    // Read now, because leave_engine destroys the engine that holds the settings.
    const std::string source =
        shell::get_setting_string(engine->host->user.vars, import::kImportSourceKey);
    std::shared_ptr<Window> window = leave_engine(system, std::move(engine));
    if (!window) {
        return;
    }
    // An empty source string means that no folder is recorded, and it is passed on as none and not
    // as an empty path.
    auto job = std::make_unique<import::ImportJob>(import::new_import_job(
        true, game_data_dir_, source.empty() ? std::nullopt : std::optional<std::string>(source),
        std::nullopt));
    job->picture_renderer = import_picture_renderer();
    // Cleared so that the offer is made once; otherwise the next resume in Game mode would switch
    // to the setup screen again.
    if (needs_refresh) {
        needs_refresh = false;
        import::offer_reimport_after_update(*job);
    }
    open_setup_screen(system, std::move(window), std::move(job));
}

void AppHandler::restart(WindowSystem& system) {
    std::unique_ptr<Engine> engine = std::move(engine_);
    take_content();
    engine->restart_requested = false;
    if (std::shared_ptr<Window> window = leave_engine(system, std::move(engine))) {
        // A copy of the path is passed: enter_game takes it by reference and assigns it to
        // `boot_dir_` itself.
        enter_game(system, std::move(window), fs::path(boot_dir_), std::nullopt);
    }
}

void AppHandler::window_event(WindowSystem& system, const WindowEvent& event) {
    if (mode_ == AppMode::Game) {
        on_window_event(*engine_, system, event);
        // Switches wait for the end of a redraw event, since they destroy the engine that
        // on_window_event has just used. Quitting wins over both requests, and a re-import wins
        // over a restart.
        if (!std::holds_alternative<RedrawRequestedEvent>(event) || engine_->host->quit_requested) {
            return;
        }
        if (engine_->reimport_requested) {
            switch_to_reimport(system);
        } else if (engine_->restart_requested) {
            restart(system);
        }
        return;
    }
    if (mode_ != AppMode::Setup || !setup_window_) {
        return;
    }
    SetupWindow& setup = *setup_window_;
    // The setup screen's GUI always has the pointer, and the keys the
    // program-wide bindings leave.
    collect_gui_input(setup.gui_queue, event, setup.config.width, setup.config.height, true, true);
    if (const auto* key = std::get_if<KeyboardEvent>(&event);
        key != nullptr && setup_global_key(system, *key)) {
        return;
    }
    gui_window_event(setup.gui_input, event);
    // The quit signal's branch has to stand before the plain redraw branch, as both match a redraw
    // event. Because each setup frame asks for another redraw, the flag is looked at about once a
    // frame.
    if (const auto* resized = std::get_if<ResizedEvent>(&event)) {
        fit_setup_surface(setup, resized->width, resized->height);
    } else if (std::holds_alternative<CloseRequestedEvent>(event) ||
               (std::holds_alternative<RedrawRequestedEvent>(event) && platform::quit_flag())) {
        // A quit signal ends the setup screen as its window's close does:
        // the import it runs stops, and the process ends before the quit
        // watch's grace runs out.
        import::handle_import_action(*job_, menu::setup_action::Quit{});
        system.exit_loop();
    } else if (std::holds_alternative<RedrawRequestedEvent>(event)) {
        setup_frame(system);
    }
}

namespace {

// The setup frame: the clear to black, then the GUI over it.
void draw_setup_frame(SetupWindow& setup, const gpu::TextureView& view) {
    // The clear is a pass without any drawing: beginning and ending it is enough to fill the view.
    // It is submitted before paint_gui, so the GUI lands on top of the black.
    gpu::CommandEncoder encoder = setup.device.create_command_encoder("setup clear");
    {
        gpu::RenderPassDescriptor pass;
        pass.label = "setup clear";
        gpu::RenderPassColorAttachment attachment;
        attachment.view = view;
        attachment.load = gpu::LoadOp::clear;
        attachment.clear_value = {0.0, 0.0, 0.0, 1.0};
        pass.color_attachments.push_back(attachment);
        encoder.begin_render_pass(pass).end();
    }
    setup.queue.submit(encoder.finish());
    render::paint_gui(*setup.gui,
                      {setup.device, setup.queue, view, setup.config.width, setup.config.height},
                      "menu");
}

// The frame shown, as RGBA rows: the setup frame drawn again into a
// texture that can be read back (the surface image need not be).
std::vector<std::uint8_t> read_setup_frame(SetupWindow& setup) {
    // The capture has the surface's own size and format, so the second drawing matches the frame
    // shown.
    const gpu::Texture capture =
        render::create_capture_texture(setup.device, "setup capture", setup.config.width,
                                       setup.config.height, setup.config.format);
    draw_setup_frame(setup, capture.create_view());
    return render::read_texture_pixels(setup.device, setup.queue, capture, setup.config.width,
                                       setup.config.height, setup.config.format);
}

// The test script's mark: the frame with the window's title and the texts
// the frame painted.
void write_setup_mark(const std::string& name, SetupWindow& setup) {
    // The same text that open_setup_screen gives the window; the two must change together.
    const std::string title = std::string(kProductTitle) + " - game data";
    (void)write_test_mark(name, read_setup_frame(setup), setup.config.width, setup.config.height,
                          {title, setup.painted, {}, {}});
}

void toggle_setup_full_screen(SetupWindow& setup) {
    SetupKeys& keys = setup.keys;
    keys.full_screen = !keys.full_screen;
    if (keys.full_screen) {
        // Taken before the switch, while the window still has its windowed size: one of 1280 by
        // 720 is asked back to 1280 by 720 when full screen ends.
        keys.windowed_size = setup.window->inner_size();
        setup.window->set_full_screen(true);
    } else {
        setup.window->set_full_screen(false);
        setup.window->request_inner_size(keys.windowed_size.width, keys.windowed_size.height);
    }
}

}  // namespace

// Runs the command bound to a key, if there is one. The result says whether the key is used up;
// window_event then keeps it from the GUI. The callback lets the bindings ask whether the setup
// screen is taking text at that moment.
bool AppHandler::setup_global_key(WindowSystem& system, const KeyboardEvent& key) {
    SetupWindow& setup = *setup_window_;
    const GlobalKey answer =
        global_map_key(setup.keys.maps, key, [&] { return menu::setup_takes_text(job_->ui); });
    // A key can be taken without giving a command, so `taken` is returned here too and not simply
    // false.
    if (!answer.command) {
        return answer.taken;
    }
    switch (program_wide_command(setup.keys.key_functions, setup.keys.console,
                                 answer.command->action, answer.command->value)) {
        case WindowRequest::ToggleFullScreen:
            toggle_setup_full_screen(setup);
            break;
        case WindowRequest::Quit:
            // As the window's close button.
            import::handle_import_action(*job_, menu::setup_action::Quit{});
            system.exit_loop();
            break;
        // No help page and no game here: the help key, the developer keys
        // and the rest do nothing.
        case WindowRequest::None:
        case WindowRequest::ToggleHelp:
        case WindowRequest::GameAction:
            break;
    }
    return answer.taken;
}

// The next screenshot, written as the game writes its own. The name is
// free in the user folder: the asset folder is the import's to write.
void AppHandler::save_setup_screenshot() {
    SetupWindow& setup = *setup_window_;
    // The exchange clears the request as it is read, so one request gives one picture even when
    // the write fails.
    std::optional<std::string> request =
        std::exchange(setup.keys.key_functions.pending_screenshot, std::nullopt);
    if (!request) {
        return;
    }
    assets::AssetIndex files =
        assets::build_asset_index({}, user_.user_dir.value_or(fs::path()), {});
    (void)write_screenshot(files, setup.keys.console, *request, read_setup_frame(setup),
                           setup.config.width, setup.config.height);
}

// One frame in a fixed order: size, input, menu, the chosen action, a step of the import, drawing,
// and last the import's outcome. The outcome must come last because it closes the setup window,
// and `setup` refers into that window and is dead from then on.
void AppHandler::setup_frame(WindowSystem& system) {
    SetupWindow& setup = *setup_window_;
    {
        // A full-screen switch changes the size unannounced now and then.
        const DisplayMode inner = setup.window->inner_size();
        fit_setup_surface(setup, inner.width, inner.height);
    }
    render::GuiLayer& gui = *setup.gui;
    // The zoom follows from the size fitted just above and is needed by take_gui_input below, so
    // these steps keep their order.
    render::fit_gui_zoom(gui, setup.config.width, setup.config.height);
    const double seconds = std::chrono::duration<double>(now() - started_).count();
    GuiFrameInput input =
        take_gui_input(setup.gui_input, seconds, setup.config.width, setup.config.height, gui.zoom);
    input.pointer = std::move(setup.gui_queue.events);
    // A moved-from container is only sure to be valid, not empty; the clear keeps old events out
    // of the next frame.
    setup.gui_queue.events.clear();
    // Emptied at the start and not at the end, since write_setup_mark reads this frame's texts
    // further down.
    setup.painted.clear();
    const MenuPassFrame pass =
        menu_pass_frame({gui, &setup.gui_input, setup.menu_input, &setup.painted}, input,
                        setup.config.width, setup.config.height, seconds);
    // The action shows from the next frame on: the pages draw the record
    // as it was when the frame began.
    if (const std::optional<menu::SetupAction> action =
            menu::setup_ui(job_->ui, *setup.menu_ui, pass.input, pass.window, pass.hooks)) {
        import::handle_import_action(*job_, *action);
    }
    import::import_game_data(*job_);

    Result<gpu::SurfaceTexture> image = setup.surface.get_current_texture();
    // Without an image the frame is not drawn: the surface is configured again and the next redraw
    // tries anew. A waiting screenshot or mark stays pending until a frame is drawn.
    if (!image) {
        setup.surface.configure(setup.device, setup.config);
    } else {
        draw_setup_frame(setup, image->texture.create_view());
        save_setup_screenshot();
        if (setup_mark_) {
            write_setup_mark(*setup_mark_, setup);
            setup_mark_.reset();
        }
        setup.surface.present();
    }
    apply_gui_output(setup.gui_input, *setup.window, take_gui_output(gui.context));
    setup.window->request_redraw();

    // No outcome means that the import is still going on or waiting for the user; the redraw asked
    // for above brings the next step.
    if (!job_->outcome) {
        return;
    }
    import::ImportOutcome outcome = std::move(*job_->outcome);
    // The outcome was moved out first, because the job is reset below. The setup screen's GPU
    // objects go before enter_game lets the engine set up its graphics in the same window.
    std::shared_ptr<Window> window = close_setup_screen();
    job_.reset();
    take_content();
    if (auto* done = std::get_if<import::import_outcome::Imported>(&outcome)) {
        const import::FinishedImport& finished = done->finished;
        enter_game(system, std::move(window), finished.assets, finished.install);
        // enter_game can fail and leave no engine to log to; the mode is Game only when it worked.
        if (mode_ == AppMode::Game) {
            for (const std::string& line : import::import_report_text(finished.report)) {
                console_log(engine_->host->console.log, LogLevel::normal, "import: " + line);
            }
        }
    } else if (std::holds_alternative<import::import_outcome::KeepCurrentData>(outcome)) {
        // The data stays as it is, so the game starts on the folder it was last started from.
        enter_game(system, std::move(window), fs::path(boot_dir_), std::nullopt);
    } else {
        system.exit_loop();
    }
}

void AppHandler::device_event(WindowSystem&, const MouseMotionEvent& motion) {
    if (mode_ == AppMode::Game) {
        on_mouse_motion(*engine_, motion);
    }
}

void AppHandler::loop_exiting(WindowSystem&) {
    // Closing here empties `setup_window_`, so the destructor finds nothing left to close.
    if (setup_window_) {
        (void)close_setup_screen();
    }
    if (mode_ == AppMode::Game) {
        (void)release_graphics(*engine_);
    }
}

// Only notes the name; the mark is written with a later frame. A second request before that
// replaces the first, and one made while the mode is Taken is dropped.
void AppHandler::request_mark(const std::string& name) {
    if (mode_ == AppMode::Game) {
        engine_->pending_mark = name;
    } else if (mode_ == AppMode::Setup) {
        setup_mark_ = name;
    }
}

// Gives 0 while no game runs, so a caller sees the count fall back during a setup screen. The
// steps belong to the current engine's host and are not added up over restarts.
std::uint64_t AppHandler::game_ticks() const {
    return mode_ == AppMode::Game && engine_ ? engine_->host->tick_stats.steps : 0;
}

}  // namespace kr::engine
