#pragma once

// What the window's event loop drives for the whole windowed run: the setup
// screen (the first start's import, or a re-import the player asked for) or
// the game. Both use the same window, which passes from one to the other on
// a switch and on a restart of the engine; the player sees one window.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/window/engine.h"
#include "engine/window/global_keys.h"
#include "engine/window/gui_input.h"
#include "engine/window/gui_input_adapter.h"
#include "engine/window/menu_input.h"
#include "engine/window/window_system.h"
#include "import/import_job.h"
#include "menu/menu_canvas.h"
#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/gpu/surface.h"
#include "render/gui/toolkit_layer.h"

namespace kr::engine {

// Builds a fresh engine booted from an asset directory; called again after
// an import, a re-import and a restart.
using EngineMaker =
    std::function<Result<std::unique_ptr<Engine>>(const std::filesystem::path& asset_dir)>;

enum class AppMode : std::uint8_t { Setup = 0, Game = 1, Taken = 2 };

// The setup's window and what it draws with.
struct SetupWindow {
    std::shared_ptr<Window> window;
    render::gpu::Surface surface;
    render::gpu::Adapter adapter;
    render::gpu::Device device;
    render::gpu::Queue queue;
    // Each side at least 1.
    render::gpu::SurfaceConfiguration config;
    std::unique_ptr<render::GuiLayer> gui;
    // The setup's toolkit context over the layer's (gone before it), and
    // what its input keeps between frames.
    std::unique_ptr<menu::MenuUi> menu_ui;
    MenuInputState menu_input;
    // The toolkit's window input, and the pointer in canvas units.
    GuiInputAdapter gui_input;
    GuiInputQueue gui_queue;
    // The texts the last frame painted, for a test mark.
    std::vector<render::PaintedText> painted;
    // The program-wide keys, which the screen performs where it can.
    SetupKeys keys;
};

// The player's side of the setup screen: the user folder its screenshots,
// its log and the player's bindings are in, and whether its console lines
// also go to standard output.
struct SetupUser {
    std::optional<std::filesystem::path> user_dir;
    bool echo = true;
};

// The product title the setup window's title starts with.
inline constexpr std::string_view kProductTitle = "Korvel";

class AppHandler final : public LoopHandler {
public:
    AppHandler(AppMode mode, std::filesystem::path boot_dir, std::filesystem::path game_data_dir,
               EngineMaker engine_maker);
    ~AppHandler() override;

    void on_resumed(WindowSystem& system) override;
    void window_event(WindowSystem& system, const WindowEvent& event) override;
    void device_event(WindowSystem& system, const MouseMotionEvent& motion) override;
    void loop_exiting(WindowSystem& system) override;
    // In the game the next frame's capture writes the mark; on the setup
    // screen the next setup frame does.
    void request_mark(const std::string& name) override;
    std::uint64_t game_ticks() const override;

    AppMode mode() const { return mode_; }
    // The game's engine, or null outside the game.
    Engine* engine() const { return mode_ == AppMode::Game ? engine_.get() : nullptr; }
    // The setup screen's job, or null.
    // (Spelt from kr: a line that starts with `import` reads as a module
    // import to the formatter.)
    kr::import::ImportJob* job() const { return mode_ == AppMode::Setup ? job_.get() : nullptr; }
    const std::optional<SetupWindow>& setup_window() const { return setup_window_; }
    const std::filesystem::path& boot_dir() const { return boot_dir_; }
    const std::optional<std::string>& error() const { return error_; }
    // The fatal error that ended the loop; taken once it has ended.
    std::optional<std::string> take_error() {
        std::optional<std::string> taken = std::move(error_);
        error_.reset();
        return taken;
    }

    // Set when the game data were made by another version: the first resume
    // offers the re-import.
    bool needs_refresh = false;

    // The clock of the setup screen's GUI (tests set a fake).
    std::function<SteadyInstant()> now = [] { return std::chrono::steady_clock::now(); };

private:
    friend std::unique_ptr<AppHandler> new_game_app(std::unique_ptr<Engine>, std::filesystem::path,
                                                    EngineMaker);
    friend std::unique_ptr<AppHandler> new_setup_app(std::filesystem::path, std::filesystem::path,
                                                     EngineMaker, SetupUser);

    void open_setup_screen(WindowSystem& system, std::shared_ptr<Window> window,
                           std::unique_ptr<import::ImportJob> job);
    std::shared_ptr<Window> close_setup_screen();
    void enter_game(WindowSystem& system, std::shared_ptr<Window> window,
                    const std::filesystem::path& dir,
                    const std::optional<std::filesystem::path>& install_folder);
    // The save steps of the host, then the graphics released: the engine's
    // window, or none (the loop is told to exit). The engine is dropped.
    std::shared_ptr<Window> leave_engine(WindowSystem& system, std::unique_ptr<Engine> engine);
    void switch_to_reimport(WindowSystem& system);
    void restart(WindowSystem& system);
    void setup_frame(WindowSystem& system);
    // A key on the setup screen offered to the program-wide bindings; true
    // when one took it.
    bool setup_global_key(WindowSystem& system, const KeyboardEvent& key);
    void save_setup_screenshot();
    void take_content();
    void fail(WindowSystem& system, std::string text);

    AppMode mode_;
    // What `mode_` owns: the job in Setup, the engine in Game.
    std::unique_ptr<kr::import::ImportJob> job_;
    std::unique_ptr<Engine> engine_;
    std::optional<SetupWindow> setup_window_;
    std::filesystem::path boot_dir_;
    std::filesystem::path game_data_dir_;
    SteadyInstant started_;
    EngineMaker engine_maker_;
    std::optional<std::string> error_;
    // The test script's mark for the next setup frame.
    std::optional<std::string> setup_mark_;
    // The player's folder and echo, for each opening of the setup screen.
    SetupUser user_;
};

// The game over a booted engine; its graphics come at the first resume.
std::unique_ptr<AppHandler> new_game_app(std::unique_ptr<Engine> engine,
                                         std::filesystem::path game_data_dir,
                                         EngineMaker engine_maker);

// The first start's import screen; its window comes at the first resume.
std::unique_ptr<AppHandler> new_setup_app(std::filesystem::path boot_dir,
                                          std::filesystem::path game_data_dir,
                                          EngineMaker engine_maker, SetupUser user = {});

// Records where the engine's game data came from and when, and saves the
// settings; the save's failure is returned.
Status record_import_source(UserDataPart& user, ConsoleLog& log,
                            const std::filesystem::path& install_folder);

// The import's mission-picture renderer: each picture drawn on a headless
// GPU device of the import thread's own. None when no headless context can
// be made, so that the import writes the game's pictures or placeholders.
std::shared_ptr<const kr::import::PictureRenderer> import_picture_renderer();

}  // namespace kr::engine
