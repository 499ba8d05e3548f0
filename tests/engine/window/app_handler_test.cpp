// The windowed application's switches, driven as the event loop drives them:
// a recording window system whose windows hand out headless GL contexts (so
// the GPU side runs for real on llvmpipe), an engine maker that counts its
// calls and can fail, and the setup screen's job filled by the test.

#include "engine/window/app_handler.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/window/window_create.h"
#include "import/import_entry.h"
#include "shell/vars.h"
#include "support/headless_gpu.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// A window that records what is asked of it and draws through a headless GL
// context of its own.
class GlWindow final : public Window {
public:
    // Titles, size requests, full-screen calls and grabs are kept as lists in call order, so a
    // test can check both the last value and that nothing was asked twice.
    std::vector<std::string> titles;
    std::vector<DisplayMode> size_requests;
    std::vector<bool> full_screen_calls;
    std::vector<GrabMode> grabs;
    bool cursor_visible = true;
    std::uint32_t redraws = 0;
    // Open to the tests, which change it directly to play a window that was resized without an
    // event being sent.
    DisplayMode size{800, 600};
    std::vector<DisplayMode> modes;

    void set_title(const std::string& title) override { titles.push_back(title); }
    bool set_grab(GrabMode mode) override {
        grabs.push_back(mode);
        return true;
    }
    void set_cursor_visible(bool visible) override { cursor_visible = visible; }
    bool set_cursor_position(std::int32_t, std::int32_t) override { return true; }
    DisplayMode inner_size() const override { return size; }
    void set_full_screen(bool on) override { full_screen_calls.push_back(on); }
    // Takes effect at once and sends no event. Code under test has to read inner_size() again to
    // learn the new size.
    void request_inner_size(std::uint32_t width, std::uint32_t height) override {
        size_requests.push_back({width, height});
        size = {width, height};
    }
    void request_redraw() override { ++redraws; }
    double scale_factor() const override { return 1.0; }
    DisplayMode monitor_size() const override { return {2560, 1440}; }
    std::vector<DisplayMode> monitor_modes() const override { return modes; }
    std::optional<double> refresh_rate_hz() const override { return 60.0; }
    // The context is made on first use and then kept, so graphics torn down and rebuilt over the
    // same window get the same context. A window that never draws needs no GL at all.
    Result<std::shared_ptr<render::gpu::GlContext>> gl_context() override {
        if (!context_) {
            KR_TRY(made, render::gpu::create_headless_context());
            context_ = std::move(made).value();
        }
        return context_;
    }

private:
    std::shared_ptr<render::gpu::GlContext> context_;
};

class GlWindowSystem final : public WindowSystem {
public:
    // Holds a share of each window, so a test can still look at one after the application has let
    // it go.
    std::vector<std::shared_ptr<GlWindow>> windows;
    std::vector<WindowAttributes> attributes;
    std::uint32_t exits = 0;
    std::optional<std::string> create_error;

    Result<std::shared_ptr<Window>> create_window(const WindowAttributes& asked) override {
        // Noted before the failure check, so a refused request is on record too, though it adds
        // nothing to the windows.
        attributes.push_back(asked);
        if (create_error) {
            return err(*create_error);
        }
        auto window = std::make_shared<GlWindow>();
        // The window has the asked size from the start, as if the desktop had granted it in full.
        window->size = {asked.width, asked.height};
        windows.push_back(window);
        return std::shared_ptr<Window>(window);
    }
    void exit_loop() override { ++exits; }
};

// Apps are locals of the test bodies, so they are gone before the fixture's window system and
// lists, which they refer to. The helpers hand out apps that have already had their first resume;
// anything that must be in place before that has to be set first.
class AppHandlerTest : public ::testing::Test {
protected:
    AppHandlerTest() {
        // Small pictures: llvmpipe draws on the calling thread.
        test::rasterise_on_the_calling_thread();
    }
#ifdef _WIN32
    void SetUp() override {
        // Every case but the window that fails to open draws through the
        // windows' headless GL contexts.
        if (std::string_view(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
                "WindowAndDrawingFailuresOfTheSetupScreenAreItsErrors" &&
            !test::headless_gl_available()) {
            GTEST_SKIP() << test::kNoHeadlessGl;
        }
    }
#endif

    // Engines over hosts that never booted (nothing is saved), one for each
    // call, unless the test makes the maker fail.
    EngineMaker maker() {
        // The lambda holds the fixture's address and reads maker_error at the time of the call, so
        // a test may set the error after the app is made. The directory is noted before the error
        // check, so a failed attempt counts as a call.
        return [this](const fs::path& dir) -> Result<std::unique_ptr<Engine>> {
            made_from.push_back(dir);
            if (maker_error) {
                return err(*maker_error);
            }
            return quiet_engine(dir);
        };
    }

    static std::unique_ptr<Engine> quiet_engine(const fs::path& dir) {
        auto host = std::make_unique<HostContext>();
        // Keeps console lines off the test output; they are still collected in the log, which one
        // test reads.
        host->console.log.echo = false;
        return new_engine(std::move(host), dir, false);
    }

    std::unique_ptr<AppHandler> game_app() {
        // This first engine is made directly and not through the maker, so made_from stays empty
        // until the app boots another one.
        auto app = new_game_app(quiet_engine("game_dir"), "import_dir", maker());
        app->on_resumed(system);
        return app;
    }

    std::unique_ptr<AppHandler> setup_app() {
        auto app = new_setup_app("game_dir", "import_dir", maker());
        app->on_resumed(system);
        return app;
    }

    // The event on which the handler acts on pending requests and on a finished setup job. Setting
    // a flag on the engine or the job does nothing until this is called.
    void redraw(AppHandler& app) {
        app.window_event(system, RedrawRequestedEvent{});
    }
    // The window takes the size, and says so.
    void resize(AppHandler& app, std::uint32_t width, std::uint32_t height) {
        // The size is set before the event, so the event and inner_size() agree when the handler
        // looks.
        system.windows.back()->size = {width, height};
        app.window_event(system, ResizedEvent{width, height});
    }
    void key(AppHandler& app, SDL_Scancode code, bool pressed) {
        KeyboardEvent e;
        // The cast relies on KeyCode using the numbers of SDL's scancodes.
        e.key = static_cast<KeyCode>(code);
        e.pressed = pressed;
        app.window_event(system, e);
    }

    GlWindowSystem system;
    std::vector<fs::path> made_from;
    std::optional<std::string> maker_error;
};

TEST_F(AppHandlerTest, TheGameGetsItsWindowAtTheFirstResume) {
    auto app = game_app();
    ASSERT_EQ(app->mode(), AppMode::Game);
    ASSERT_TRUE(app->engine()->graphics) << app->error().value_or("");
    ASSERT_EQ(system.windows.size(), 1u);
    EXPECT_EQ(system.attributes[0].title, "Korvel");
    EXPECT_EQ(system.attributes[0].width, 800u);
    EXPECT_EQ(system.attributes[0].height, 600u);
    // The carried icon.
    EXPECT_EQ(system.attributes[0].icon_width, 256u);
    EXPECT_EQ(system.attributes[0].icon_height, 256u);
    ASSERT_TRUE(system.attributes[0].icon_rgba);
    EXPECT_EQ(system.attributes[0].icon_rgba->size(), 256u * 256u * 4u);
    // The desktop size comes from the window's monitor, fixed at 2560 x 1440 above, and not from
    // the window's own 800 x 600.
    EXPECT_EQ(app->engine()->host->frame.display.desktop, (DisplayMode{2560, 1440}));
    // A second resume changes nothing.
    app->on_resumed(system);
    EXPECT_EQ(system.windows.size(), 1u);
}

// All requests are raised before one redraw, so only their order of precedence decides. Each half
// uses its own app; the window system is shared, hence the use of the last window in the first
// half.
TEST_F(AppHandlerTest, AReimportRequestBeatsARestartAndAQuitBeatsBoth) {
    {
        auto app = game_app();
        app->engine()->reimport_requested = true;
        app->engine()->restart_requested = true;
        redraw(*app);
        ASSERT_EQ(app->mode(), AppMode::Setup) << app->error().value_or("");
        ASSERT_TRUE(app->setup_window());
        EXPECT_TRUE(app->job()->ui.reimport);
        // The maker must not run yet: the restart is dropped in favour of the setup screen, and an
        // engine is made only once that screen is done.
        EXPECT_TRUE(made_from.empty());
        EXPECT_EQ(system.windows.back()->titles.back(), "Korvel - game data");
    }
    {
        auto app = game_app();
        Engine* engine = app->engine();
        engine->host->quit_requested = true;
        engine->reimport_requested = true;
        engine->restart_requested = true;
        redraw(*app);
        EXPECT_EQ(app->mode(), AppMode::Game);
        // A quit leaves the running engine as it is. The same pointer shows that it was not
        // replaced on the way out.
        EXPECT_EQ(app->engine(), engine);
        EXPECT_TRUE(made_from.empty());
    }
}

TEST_F(AppHandlerTest, ClosingTheSetupWindowCancelsTheImportAndEndsWithoutAnError) {
    auto app = setup_app();
    ASSERT_EQ(app->mode(), AppMode::Setup) << app->error().value_or("");
    ASSERT_TRUE(app->setup_window());
    EXPECT_EQ(system.attributes[0].width, 1280u);
    EXPECT_EQ(system.attributes[0].height, 720u);
    EXPECT_EQ(system.windows[0]->titles, std::vector<std::string>{"Korvel - game data"});
    // An import that runs until it is cancelled.
    app->job()->running =
        import::start_import_thread(import::new_import_options("varnath", "game_dir"),
                                    [](import::ImportOptions options) -> import::ImportResult {
                                        // Ends only when the cancel flag is set. If closing the
                                        // window did not set it, this import would never finish.
                                        while (!options.cancel->load()) {
                                            std::this_thread::yield();
                                        }
                                        return err(import::ImportCancelled{});
                                    });
    app->window_event(system, CloseRequestedEvent{});
    EXPECT_EQ(system.exits, 1u);
    ASSERT_EQ(app->mode(), AppMode::Setup);
    // The job no longer holds a running import, and its outcome is already settled when the close
    // event returns.
    EXPECT_FALSE(app->job()->running);
    ASSERT_TRUE(app->job()->outcome);
    EXPECT_TRUE(std::holds_alternative<import::import_outcome::QuitGame>(*app->job()->outcome));
    // The setup window is let go here and not at the close request. Quitting leaves no error
    // behind and boots no engine.
    app->loop_exiting(system);
    EXPECT_FALSE(app->setup_window());
    EXPECT_FALSE(app->error());
    EXPECT_TRUE(made_from.empty());
}

TEST_F(AppHandlerTest, AFailingMakerEndsTheLoopWithItsText) {
    auto app = setup_app();
    maker_error = "the boot sequence failed (see the console log)";
    // Stands for a setup screen that was left without importing, which makes the app boot the
    // directory it was given, "game_dir".
    app->job()->outcome = import::import_outcome::KeepCurrentData{};
    redraw(*app);
    EXPECT_EQ(made_from, std::vector<fs::path>{"game_dir"});
    // Neither a game nor a setup screen is left after the failed boot. The loop is asked to end,
    // and the maker's text is handed on unchanged.
    EXPECT_EQ(app->mode(), AppMode::Taken);
    EXPECT_EQ(system.exits, 1u);
    EXPECT_EQ(app->take_error(), "the boot sequence failed (see the console log)");
}

// On Windows the fixture's SetUp picks this test out by its name to run it without GL, so the two
// names have to change together.
TEST_F(AppHandlerTest, WindowAndDrawingFailuresOfTheSetupScreenAreItsErrors) {
    // Must come before setup_app(), which already resumes the app and so asks for the window.
    system.create_error = "no display";
    auto app = setup_app();
    EXPECT_EQ(app->mode(), AppMode::Setup);
    EXPECT_EQ(app->error(), "cannot open the window: no display");
    EXPECT_EQ(system.exits, 1u);
}

// The zoom is the smaller of width / 1280 and height / 720, but at least 0.5. One app goes through
// all the sizes, so the last case also shows that the zoom recovers after the window was
// minimised.
TEST_F(AppHandlerTest, TheSetupZoomFitsTheCanvasToTheWindow) {
    auto app = setup_app();
    ASSERT_TRUE(app->setup_window()) << app->error().value_or("");
    struct Case {
        std::uint32_t width, height;
        float zoom;
        std::uint32_t configured_width, configured_height;
    };
    const Case cases[] = {
        // min(0.25, 0.28) raised to 0.5
        {320, 200, 0.5f, 320, 200},
        // min(2.0, 1.5)
        {2560, 1080, 1.5f, 2560, 1080},
        // Minimised: a 1 × 1 surface, and the zoom stays at its floor.
        {0, 0, 0.5f, 1, 1},
        {1280, 720, 1.0f, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        resize(*app, c.width, c.height);
        redraw(*app);
        EXPECT_EQ(app->setup_window()->config.width, c.configured_width);
        EXPECT_EQ(app->setup_window()->config.height, c.configured_height);
        EXPECT_FLOAT_EQ(app->setup_window()->gui->zoom, c.zoom);
    }
}

// The setup page's GUI takes the pointer in units of the 1280 x 720 canvas
// and the keys, whatever the window's size.
TEST_F(AppHandlerTest, TheSetupScreensGuiGetsThePointerOnItsCanvas) {
    auto app = setup_app();
    ASSERT_TRUE(app->setup_window()) << app->error().value_or("");
    // Twice the canvas in both directions, so the zoom is 2: the window's 2560 x 1440 becomes 1280
    // x 720 for the GUI, and the pointer at 640, 360 becomes 320, 180.
    resize(*app, 2560, 1440);
    app->window_event(system, CursorMovedEvent{640.0, 360.0});
    app->window_event(system, MouseButtonEvent{MouseButtonKind::Left, true});
    redraw(*app);
    // ImGui::GetIO() reads whichever context is current, so the setup window's own has to be
    // selected first.
    ImGui::SetCurrentContext(app->setup_window()->gui->context);
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_FLOAT_EQ(io.DisplaySize.x, 1280.0f);
    EXPECT_FLOAT_EQ(io.DisplaySize.y, 720.0f);
    EXPECT_FLOAT_EQ(io.MousePos.x, 320.0f);
    EXPECT_FLOAT_EQ(io.MousePos.y, 180.0f);
    EXPECT_TRUE(io.MouseDown[0]);
}

// The program-wide keys on the setup screen: Alt+Enter fills the screen and
// gives back the window at its size before, and the surface follows the
// window's size though no event tells it; Ctrl+Q ends the loop.
TEST_F(AppHandlerTest, TheSetupScreenTakesTheFullScreenAndQuitKeys) {
    auto app = setup_app();
    ASSERT_TRUE(app->setup_window()) << app->error().value_or("");
    GlWindow& window = *system.windows.back();
    // Sends the modifier as a key of its own, down before and up after, because the key event
    // carries no modifier state here; the handler has to keep track of it.
    const auto chord = [&](SDL_Scancode modifier, SDL_Scancode code) {
        key(*app, modifier, true);
        key(*app, code, true);
        key(*app, code, false);
        key(*app, modifier, false);
    };
    chord(SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN);
    EXPECT_EQ(window.full_screen_calls, std::vector<bool>{true});
    // Changed without a resize event, as a switch to full screen may do. The redraw has to read
    // the window's size itself and fit the surface to it.
    window.size = {1920, 1080};
    redraw(*app);
    EXPECT_EQ(app->setup_window()->config.width, 1920u);
    EXPECT_EQ(app->setup_window()->config.height, 1080u);
    chord(SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN);
    EXPECT_EQ(window.full_screen_calls, (std::vector<bool>{true, false}));
    // The one request asks for 1280 x 720, the size before the switch, and not for the 1920 x 1080
    // the window had in between.
    EXPECT_EQ(window.size_requests, (std::vector<DisplayMode>{{1280, 720}}));
    EXPECT_EQ(system.exits, 0u);
    chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_Q);
    EXPECT_EQ(system.exits, 1u);
}

TEST_F(AppHandlerTest, OneWindowServesTheSetupScreenTheGameItsRestartAndTheReimport) {
    auto app = setup_app();
    ASSERT_TRUE(app->setup_window()) << app->error().value_or("");
    // The outcome carries the directory to boot, the source it was imported from and the counts.
    // The first replaces "game_dir" as the boot directory, and the other two show up in the
    // settings and the console log.
    app->job()->outcome = import::import_outcome::Imported{
        {"imported_dir", "/varnath", import::ImportReport{.written = 3}}};
    redraw(*app);
    ASSERT_EQ(app->mode(), AppMode::Game) << app->error().value_or("");
    EXPECT_EQ(made_from, std::vector<fs::path>{"imported_dir"});
    EXPECT_EQ(app->boot_dir(), "imported_dir");
    Engine* first = app->engine();
    ASSERT_TRUE(first->graphics);
    EXPECT_EQ(shell::get_setting_string(first->host->user.vars, "game_data.source"), "/varnath");
    // "YYYY-MM-DD HH:MM UTC"
    EXPECT_EQ(shell::get_setting_string(first->host->user.vars, "game_data.imported").size(), 20u);
    ASSERT_FALSE(first->host->console.log.lines.empty());
    EXPECT_EQ(first->host->console.log.lines.back().text, "import: 3 files imported.");

    // This reference holds through all the steps below, because the window system keeps its share
    // of the window while the app passes it on.
    GlWindow& window = *system.windows[0];
    // The handed-over window takes the game's title and size.
    EXPECT_EQ(window.titles.back(), "Korvel");
    EXPECT_EQ(window.size_requests.back(), (DisplayMode{800, 600}));

    // The last use of this pointer. The next redraw puts a new engine in its place, so the test
    // asks the app for the engine again from there on.
    first->restart_requested = true;
    redraw(*app);
    ASSERT_EQ(app->mode(), AppMode::Game) << app->error().value_or("");
    EXPECT_EQ(made_from.size(), 2u);
    EXPECT_EQ(made_from.back(), "imported_dir");
    ASSERT_TRUE(app->engine()->graphics);
    EXPECT_EQ(app->engine()->graphics->window.get(), &window);

    app->engine()->reimport_requested = true;
    redraw(*app);
    ASSERT_EQ(app->mode(), AppMode::Setup);
    // Going back to the setup screen takes the window over from the game, so the count of windows
    // at the end is still one.
    EXPECT_EQ(app->setup_window()->window.get(), &window);

    // Back keeps the current data: the same directory boots again.
    import::handle_import_action(*app->job(), menu::setup_action::Back{});
    redraw(*app);
    ASSERT_EQ(app->mode(), AppMode::Game);
    EXPECT_EQ(made_from.back(), "imported_dir");
    EXPECT_EQ(system.windows.size(), 1u);
    EXPECT_EQ(system.exits, 0u);
}

// Built by hand and not with game_app(), since the recorded source and the refresh flag must both
// be set before the first resume.
TEST_F(AppHandlerTest, StaleGameDataOffersTheReimportAtTheFirstResume) {
    auto app = new_game_app(quiet_engine("game_dir"), "import_dir", maker());
    shell::set_setting_value(app->engine()->host->user.vars, "game_data.source",
                             shell::TextForm{"/varnath"});
    app->needs_refresh = true;
    app->on_resumed(system);
    ASSERT_EQ(app->mode(), AppMode::Setup) << app->error().value_or("");
    // Cleared once the offer is made, so that going Back to the game does not lead straight to the
    // same screen again.
    EXPECT_FALSE(app->needs_refresh);
    // The recorded source is gone: the screen offers the import and Back.
    EXPECT_EQ(app->job()->ui.note,
              "Updated to 0.4.3: import the game data again from your Varnath folder (Back keeps "
              "the current data).");
    // With the source folder gone there is nothing to start on, so the old path is only filled in
    // for the player to correct.
    EXPECT_FALSE(app->job()->running);
    EXPECT_EQ(app->job()->ui.path, "/varnath");
    EXPECT_EQ(app->job()->assets, "import_dir");
}

TEST_F(AppHandlerTest, LeavingTheGameReleasesTheCursorAndTheGraphics) {
    auto app = game_app();
    // Stays valid after loop_exiting(): the app gives up the graphics there but goes on owning the
    // engine.
    Engine& engine = *app->engine();
    // Set on the engine alone, without asking the window for a grab. Leaving must still release
    // the window's cursor and show it.
    engine.cursor_mode = CursorMode::Locked;
    app->loop_exiting(system);
    EXPECT_FALSE(engine.graphics);
    EXPECT_EQ(engine.cursor_mode, CursorMode::Released);
    EXPECT_EQ(system.windows[0]->grabs.back(), GrabMode::None);
    EXPECT_TRUE(system.windows[0]->cursor_visible);
    // With the graphics already gone a further release has no window to hand back and gives null.
    EXPECT_EQ(release_graphics(engine), nullptr);
}

TEST_F(AppHandlerTest, AHandedOverWindowKeepsItsPlaceAndAMinimisedOneGetsAOneByOneSurface) {
    std::unique_ptr<Engine> engine = quiet_engine("game_dir");
    HostContext& host = *engine->host;
    // Both are set before the window is built, so create_window() has to apply full screen itself
    // and then clear the pending change. In full screen it must not ask for a size either.
    host.frame.display.full_screen = true;
    host.frame.video_mode_pending = true;
    auto window = std::make_shared<GlWindow>();
    window->size = {0, 0};
    // Out of order and with 1920 x 1080 twice. The list kept for the game is sorted by width, then
    // height, with repeats dropped, so five modes become four.
    window->modes = {{1280, 1024}, {1024, 768}, {1280, 720}, {1920, 1080}, {1920, 1080}};
    // A window put here is used in place of a new one, so the window system is never asked and its
    // list stays empty.
    engine->handed_window = window;
    create_window(*engine, system);
    ASSERT_TRUE(engine->graphics);
    EXPECT_TRUE(system.windows.empty());
    EXPECT_EQ(engine->graphics->window.get(), window.get());
    EXPECT_EQ(window->titles, std::vector<std::string>{"Korvel"});
    EXPECT_EQ(window->full_screen_calls, std::vector<bool>{true});
    EXPECT_TRUE(window->size_requests.empty());
    // The minimised window reports 0 x 0, and each side is raised to 1 for the surface.
    EXPECT_EQ(engine->graphics->config.width, 1u);
    EXPECT_EQ(engine->graphics->config.height, 1u);
    EXPECT_EQ(host.frame.display.full_screen_modes,
              (std::vector<DisplayMode>{{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}}));
    EXPECT_FALSE(host.frame.video_mode_pending);
    EXPECT_FALSE(engine->present_modes.empty());
    // One redraw is asked for to get the drawing started. The count also shows below that a second
    // call stops before it touches the window.
    EXPECT_EQ(window->redraws, 1u);
    // Once built, a second call changes nothing.
    create_window(*engine, system);
    EXPECT_EQ(window->redraws, 1u);
    EXPECT_EQ(window->titles.size(), 1u);
}

// Needs no window or GL, so it runs outside the fixture. A bad icon is only a warning: the caller
// gets an empty result and can go on without one.
TEST(WindowIcon, ABrokenIconWarnsAndGivesNone) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(decode_window_icon("not a picture"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The decoder's own words come between the prefix and the line end and are left open.
    EXPECT_TRUE(said.starts_with("warning: window icon: ")) << said;
    EXPECT_TRUE(said.ends_with("\n"));
}

}  // namespace
}  // namespace kr::engine
