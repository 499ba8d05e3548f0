// Quick Play and a join started from the menu, in the windowed game's own
// frame loop and menu: the process entry runs the windowed role in this
// test program, with the menu's table of screens given stubs that answer
// the action under test when the test says so. Everything else is the
// game's own: the SDL window under Xvfb on Mesa's software rasteriser, the
// development assets, the menu driving, the local server or a loopback
// `korvel --dedicated`. The test drives only by SDL events pushed onto the
// window's queue and watches, after each frame, what the engine shows: the
// menu's mode and screens, the mouse's capture and the own tank's position.
// Runs under `xvfb-run -a` (tests/engine/CMakeLists.txt).

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "engine/engine_thread.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/process_entry.h"
#include "engine/window/app_handler.h"
#include "engine/window/menu_pass.h"
#include "engine/window/sdl_leak_suppressions.h"
#include "engine/window/sdl_window.h"
#include "engine/windowed_roles.h"
#include "game/world.h"
#include "gameplay/object_registry.h"
#include "import/game_data.h"
#include "menu/menu_state.h"
#include "shell/catalog.h"
#include "shell/mission_catalog.h"
#include "support/korvel_process.h"
#include "support/korvel_window_run.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using menu::Screen;

// Generous guards for each step: the frames share a busy machine's software
// rasteriser, and a mission loads in between.
constexpr auto kStepLimit = 240s;

// The answers the stub screens give, each once, when a step has set it.
struct StubAnswers {
    // The shell's first screens (the player list, the main menu).
    std::optional<menu::MenuAction> start;
    std::optional<menu::MenuAction> pause;
};

menu::ScreenFunction answering(std::optional<menu::MenuAction>& answer) {
    return [&answer](menu::MenuCanvas&, menu::MenuState&,
                     menu::MenuHost&) -> std::optional<menu::MenuAction> {
        return std::exchange(answer, std::nullopt);
    };
}

// One step of the run: what the engine must show before the step is done,
// and what the test does then.
struct Step {
    std::string name;
    std::function<bool(Engine&)> reached;
    std::function<void(Engine&)> then = [](Engine&) {};
};

SDL_Window* game_window() {
    // The engine draws on this thread: its GL context is the window's.
    return SDL_GL_GetCurrentWindow();
}

void push_key(SDL_Scancode code, bool pressed) {
    SDL_Event e{};
    e.key.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = SDL_GetWindowID(game_window());
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

void push_close() {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = SDL_GetWindowID(game_window());
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

std::string shown(const Engine& e);

// The game's loop handler with the steps looked at after each frame it
// draws; once they are all done, or one of them is not within its guard,
// the window is closed.
class SteppingHandler final : public LoopHandler {
public:
    SteppingHandler(AppHandler& app, std::vector<Step> steps)
        : app_(app), steps_(std::move(steps)) {}

    void on_resumed(WindowSystem& system) override {
        app_.on_resumed(system);
        started_ = std::chrono::steady_clock::now();
    }
    void window_event(WindowSystem& system, const WindowEvent& event) override {
        app_.window_event(system, event);
        if (std::holds_alternative<RedrawRequestedEvent>(event)) {
            look();
        }
    }
    void device_event(WindowSystem& system, const MouseMotionEvent& motion) override {
        app_.device_event(system, motion);
    }
    void loop_exiting(WindowSystem& system) override { app_.loop_exiting(system); }
    void request_mark(const std::string& path) override { app_.request_mark(path); }

    // The steps done, in order.
    std::vector<std::string> done;
    // The step that was not done within its guard.
    std::optional<std::string> stuck;

private:
    void look() {
        Engine* engine = app_.engine();
        if (engine == nullptr || closing_) {
            return;
        }
        while (next_ < steps_.size() && steps_[next_].reached(*engine)) {
            done.push_back(steps_[next_].name);
            steps_[next_].then(*engine);
            ++next_;
            started_ = std::chrono::steady_clock::now();
        }
        if (next_ == steps_.size()) {
            finish();
        } else if (std::chrono::steady_clock::now() - started_ > kStepLimit) {
            stuck = steps_[next_].name + " (" + shown(*engine) + ")";
            finish();
        }
    }
    void finish() {
        closing_ = true;
        push_close();
    }

    AppHandler& app_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::chrono::steady_clock::time_point started_;
    bool closing_ = false;
};

// What the engine shows, as the steps ask.
bool in_shell_menu(const Engine& e) {
    return e.host->menu.states && e.host->menu.states->mode == menu::MenuMode::Shell &&
           menu_on_screen(e) && e.cursor_mode == CursorMode::Released;
}
bool shell_shows(const Engine& e, Screen screen) {
    return in_shell_menu(e) && menu::top_screen(e.host->menu.states->shell) == screen;
}
bool playing(const Engine& e) {
    return e.host->menu.states && e.host->menu.states->mode == menu::MenuMode::InGame &&
           !e.host->menu.states->overlay && !menu_on_screen(e) &&
           e.cursor_mode == CursorMode::Locked;
}
bool paused(const Engine& e) {
    return e.host->menu.states && e.host->menu.states->mode == menu::MenuMode::InGame &&
           e.host->menu.states->overlay &&
           menu::top_screen(*e.host->menu.states->overlay) == Screen::Pause && menu_on_screen(e) &&
           e.cursor_mode == CursorMode::Released;
}
// The own tank in the engine's world, while it has one.
const game::Tank* own_tank(const Engine& e) {
    const HostContext& host = *e.host;
    const auto [known, object] = local_player_object(host.link, host.world, host.client);
    if (!known || !host.world.game) {
        return nullptr;
    }
    const auto handle = gameplay::object_tank_handle(host.world.game->registry, object);
    const game::Tank* tank = handle ? game::find_tank(host.world.game->world, *handle) : nullptr;
    return tank == nullptr || tank->destroyed || tank->removed ? nullptr : tank;
}
// Where the own tank stands, for a step not done: a tank that is gone says
// why, so that a step that waits in vain names what happened to it.
std::string tank_state(const Engine& e) {
    const HostContext& host = *e.host;
    const auto [known, object] = local_player_object(host.link, host.world, host.client);
    if (!known || !host.world.game) {
        return ", no player object";
    }
    const auto handle = gameplay::object_tank_handle(host.world.game->registry, object);
    const game::Tank* tank = handle ? game::find_tank(host.world.game->world, *handle) : nullptr;
    if (tank == nullptr) {
        return ", no tank for the player object";
    }
    if (tank->destroyed || tank->removed) {
        return tank->destroyed ? ", the tank destroyed" : ", the tank removed";
    }
    return ", a tank at " + std::to_string(tank->position.x) + " " +
           std::to_string(tank->position.y);
}
// What the engine shows, for a step not done.
std::string shown(const Engine& e) {
    if (!e.host->menu.states) {
        return "no menus";
    }
    const MenuStates& menus = *e.host->menu.states;
    return std::string("mode ") + (menus.mode == menu::MenuMode::Shell ? "Shell" : "InGame") +
           ", shell top " + std::to_string(static_cast<int>(menu::top_screen(menus.shell))) +
           (menus.overlay ? ", an overlay" : "") + (menu_on_screen(e) ? ", a menu on screen" : "") +
           ", cursor " + std::to_string(static_cast<int>(e.cursor_mode)) +
           (e.host->session.block.client ? ", a client" : "") + tank_state(e);
}
// How far the tank has come from `from` along `forward`, over the ground.
float driven(const game::Tank& tank, const game::Vec3& from, const game::Vec3& forward) {
    return (tank.position.x - from.x) * forward.x + (tank.position.y - from.y) * forward.y;
}

class KorvelFromMenu : public test::KorvelWindowRun {
protected:
    void SetUp() override {
        ASSERT_TRUE(write_menu_user("Tester"));
        // What the window's process would be started with.
        ::setenv("XDG_DATA_HOME", (run_ / "xdg").c_str(), 1);
        ::setenv("KR_NO_ERROR_DIALOG", "1", 1);
    }

    // The menu's stub screens answering `answers_`; the QuickPlay pick's
    // random state seeded.
    void stub_screens(Engine& engine) {
        auto& layers = dynamic_cast<MenuLayers&>(*engine.layers);
        layers.screens.screens[static_cast<std::size_t>(Screen::PlayerSelect)] =
            answering(answers_.start);
        layers.screens.screens[static_cast<std::size_t>(Screen::MainMenu)] =
            answering(answers_.start);
        layers.screens.screens[static_cast<std::size_t>(Screen::Pause)] = answering(answers_.pause);
        engine.host->menu.random_pick_state = 1;
    }

    // The windowed role as the program runs it, over the stub screens,
    // with the steps looked at after each frame. The exit code.
    int run_windowed_game(const std::vector<Step>& steps) {
        const std::vector<std::string> args = {"korvel", "--assets", dev().string(), "--data",
                                               (run_ / "user").string()};
        return run_process(args, [&](LaunchOptions launch) -> Status {
            const fs::path game_data_dir =
                import::choose_game_data_dir(launch.assets, launch.assets_given);
            const auto options = std::make_shared<const LaunchOptions>(std::move(launch));
            const EngineMaker maker = engine_maker(options);
            KR_TRY(made, maker(options->assets));
            std::unique_ptr<Engine> engine = std::move(made).value();
            stub_screens(*engine);
            std::unique_ptr<AppHandler> app = new_game_app(std::move(engine), game_data_dir, maker);
            SteppingHandler handler(*app, steps);
            KR_TRY(system, SdlWindowSystem::create());
            (*system)->run_event_loop(handler);
            done_ = handler.done;
            stuck_ = handler.stuck;
            if (std::optional<std::string> error = app->take_error()) {
                return kr::err(std::move(*error));
            }
            if (Engine* e = app->engine(); e != nullptr && !e->host->quit_requested) {
                shutdown_and_save(*e->host, *e->hooks);
            }
            return {};
        });
    }

    // The steps from the first frame of play on: W drives the tank, Escape
    // opens the pause menu and lets the mouse go, Resume plays on, Escape
    // and LeaveGame return to the shell's menu. `on_play` runs once play
    // shows.
    std::vector<Step> play_steps(std::function<bool(Engine&)> on_play) {
        return {
            {"playing with a tank", [](Engine& e) { return playing(e) && own_tank(e) != nullptr; },
             [this](Engine& e) {
                 start_ = own_tank(e)->position;
                 forward_ = own_tank(e)->rotation[1];
                 push_key(SDL_SCANCODE_W, true);
             }},
            {"what play shows", std::move(on_play)},
            // Forward, the way the tank faced when W went down.
            {"W drives",
             [this](Engine& e) {
                 const game::Tank* tank = own_tank(e);
                 return playing(e) && tank != nullptr && driven(*tank, start_, forward_) > 3.0f;
             },
             [](Engine&) {
                 push_key(SDL_SCANCODE_W, false);
                 push_key(SDL_SCANCODE_ESCAPE, true);
                 push_key(SDL_SCANCODE_ESCAPE, false);
             }},
            {"paused", paused, [this](Engine&) { answers_.pause = menu::Resume{}; }},
            {"resumed", playing,
             [](Engine&) {
                 push_key(SDL_SCANCODE_ESCAPE, true);
                 push_key(SDL_SCANCODE_ESCAPE, false);
             }},
            {"paused again", paused, [this](Engine&) { answers_.pause = menu::LeaveGame{}; }},
            {"back in the menu", [](Engine& e) { return in_shell_menu(e); }},
        };
    }

    std::vector<std::string> expected_names(const std::vector<Step>& steps) const {
        std::vector<std::string> names;
        for (const Step& s : steps) {
            names.push_back(s.name);
        }
        return names;
    }

    StubAnswers answers_;
    game::Vec3 start_{};
    game::Vec3 forward_{};
    std::vector<std::string> done_;
    std::optional<std::string> stuck_;
};

TEST_F(KorvelFromMenu, QuickPlayLoadsALocalMatchThatDrivesPausesResumesAndLeaves) {
    std::string mission;
    std::string seeded_pick;
    int world = 0;
    std::size_t bot_slots = 0;
    std::vector<Step> steps = {
        {"the menu", [](Engine& e) { return in_shell_menu(e); },
         [this](Engine&) { answers_.start = menu::QuickPlay{}; }},
        {"loading", [](Engine& e) { return shell_shows(e, Screen::Loading); }},
    };
    for (Step& s : play_steps([&](Engine& e) {
             HostContext& host = *e.host;
             const gameplay::ServerState& server = read_server_state(host.rules);
             mission = server.mission_name;
             bot_slots = server.bot_roster.size();
             shell::CatalogNotices notices;
             const std::vector<shell::MapListing>& maps =
                 shell::load_mission_catalog(host.data.catalog, host.data.assets, notices);
             for (const shell::MapListing& map : maps) {
                 if (assets::mission_asset_path(map.id) == mission) {
                     world = map.world;
                 }
             }
             std::int32_t state = 1;
             if (const auto pick = shell::pick_quick_play_map(maps, state)) {
                 seeded_pick = assets::mission_asset_path(pick->id);
             }
             // The match's bots come in one by one.
             return server.bot_ids && server.bot_ids->size() == 6;
         })) {
        steps.push_back(std::move(s));
    }
    EXPECT_EQ(run_windowed_game(steps), 0);
    EXPECT_EQ(done_, expected_names(steps)) << "not within the guard: " << stuck_.value_or("");
    // A map of worlds 1-3, the one the seeded random state picks, with the
    // six bots of the default roster.
    EXPECT_EQ(mission, seeded_pick);
    EXPECT_GE(world, 1) << mission;
    EXPECT_LE(world, 3) << mission;
    EXPECT_EQ(bot_slots, 6u);
}

class KorvelJoinFromMenu : public KorvelFromMenu {
protected:
    void SetUp() override {
        KorvelFromMenu::SetUp();
        server_ = start_dedicated("kr2_5", botless_server_settings(), port_);
        ASSERT_TRUE(port_) << server_err();
    }
    void TearDown() override {
        if (server_) {
            quit_dedicated(*server_);
        }
    }

    std::unique_ptr<test::KorvelProcess> server_;
    std::optional<std::uint16_t> port_;
};

TEST_F(KorvelJoinFromMenu, JoinPlaysOnTheDedicatedServerThatListsThePlayer) {
    std::optional<std::size_t> status_from;
    std::vector<Step> steps = {
        {"the menu", [](Engine& e) { return in_shell_menu(e); },
         [this](Engine&) {
             answers_.start =
                 menu::Join{"127.0.0.1:" + std::to_string(*port_), "", menu::TeamChoice::Auto};
         }},
        {"loading", [](Engine& e) { return shell_shows(e, Screen::Loading); }},
    };
    for (Step& s : play_steps([&](Engine&) {
             // The server's console is asked once; its answer is read as it
             // comes.
             if (!status_from) {
                 status_from = server_out().size();
                 EXPECT_TRUE(server_->write_stdin("status\n"));
             }
             return test::status_lists(server_out().substr(*status_from), "Tester");
         })) {
        steps.push_back(std::move(s));
    }
    // Leaving ended the connection: the server let the player go.
    steps.push_back({"the server drops the player", [this](Engine&) {
                         return server_out().find("dropped: quit") != std::string::npos;
                     }});
    EXPECT_EQ(run_windowed_game(steps), 0);
    EXPECT_EQ(done_, expected_names(steps))
        << "not within the guard: " << stuck_.value_or("") << "\n--- server\n"
        << server_out();
}

}  // namespace
}  // namespace kr::engine
