// The local player's controls from SDL's queue to the tank: events pushed
// into SDL (its dummy video driver, no display) run through the window's
// event loop and input routing to the default bindings, and the game steps
// of a hosted game on the development asset set turn them into the local
// tank's input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/console/legacy_gui.h"
#include "engine/console/video_mode.h"
#include "engine/host/game_step.h"
#include "engine/host/host.h"
#include "engine/host/local_input.h"
#include "engine/window/engine.h"
#include "engine/window/sdl_window.h"
#include "engine/window/window_events.h"
#include "engine/world/chase_camera.h"
#include "game/angles.h"
#include "gameplay/action_maps.h"
#include "gameplay/binds_load.h"
#include "gameplay/move_input.h"
#include "support/dev_asset_host.h"
#include "support/fake_window.h"
#include "support/scoped_env.h"

namespace kr::engine {
namespace {

using game::kPi;

// Hands the loop's window events and raw motion to the game's handling, as
// the windowed game does, and at each redraw runs the next of `frames` in
// place of drawing; the loop ends after the last.
struct ForwardingHandler : LoopHandler {
    Engine& engine;
    SdlWindowSystem& sdl;
    std::vector<std::function<void()>> frames;
    std::size_t next = 0;

    ForwardingHandler(Engine& e, SdlWindowSystem& s) : engine(e), sdl(s) {}
    void on_resumed(WindowSystem&) override { sdl.request_redraw(); }
    void window_event(WindowSystem& system, const WindowEvent& event) override {
        if (!std::holds_alternative<RedrawRequestedEvent>(event)) {
            on_window_event(engine, system, event);
            return;
        }
        if (next < frames.size()) {
            frames[next++]();
        }
        if (next == frames.size()) {
            system.exit_loop();
        } else {
            sdl.request_redraw();
        }
    }
    void device_event(WindowSystem&, const MouseMotionEvent& motion) override {
        on_mouse_motion(engine, motion);
    }
    void loop_exiting(WindowSystem&) override {}
    void request_mark(const std::string&) override {}
};

// A local game on kr1_5 with the player's tank settled, the default
// bindings and the play screen up after the loading screen, in a window
// that takes the grab.
class LocalInputEvents : public test::DevAssetHost {
protected:
    void SetUp() override {
        test::set_env_default("SDL_VIDEODRIVER", "dummy");
        host_start_server(host, hooks, "missions/kr1_5.ron");
        for (int step = 0; step < 400 && !local_tank(); ++step) {
            host_tick(host, hooks, parts);
        }
        ASSERT_TRUE(local_tank()) << "the local player has no tank";
        // Long enough for the tank to land and its gun to be ready.
        for (int step = 0; step < 100; ++step) {
            host_tick(host, hooks, parts);
        }

        gameplay::create_action_map(host.console.action_maps, "GlobalActionMap");
        const gameplay::KeyBindsLoadReport report = gameplay::load_key_binds(
            host.console.action_maps, {KR_BUILTIN_DIR, nullptr, std::nullopt}, {false, "linux"});
        ASSERT_TRUE(report.error_lines.empty());
        gameplay::activate_action_map(host.console.action_maps, "MoveMap");
        // The window's video set-up, before which the dialogs stay alone, and
        // the boot's field of view, which scales the mouse's turns.
        init_video_mode(host.frame, host.user.vars, host.console.log, "Korvel");
        host.console.key_functions.camera_fov = shell::SettingValue(shell::IntForm{90});
        // As a game comes up after the boot: from the loading screen, which
        // shows the cursor, to play, which asks for the mouse.
        host.console.booted = true;
        set_dialog_content(host, LegacyGui::loadingGui);
        set_dialog_content(host, LegacyGui::PlayGui);

        // The fixture owns the host; the engine only borrows it.
        engine.host.reset(&host);
        engine.graphics.emplace();
        engine.graphics->window = std::make_shared<test::FakeWindow>();

        auto system = SdlWindowSystem::create([](const std::string&) { return std::nullopt; });
        ASSERT_TRUE(system.ok()) << system.error();
        system_ = std::move(*system);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~LocalInputEvents() override { (void)engine.host.release(); }

    std::optional<game::EntityId> local_tank() {
        if (!host.world.game) {
            return std::nullopt;
        }
        const std::optional<game::EntityId> id = local_tank_handle(host.link, *host.world.game);
        if (!id || game::find_tank(host.world.game->world, *id) == nullptr) {
            return std::nullopt;
        }
        return id;
    }
    game::Tank& tank() { return *game::find_tank(host.world.game->world, *local_tank()); }

    static void push_button(bool pressed) {
        SDL_Event e{};
        e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    static void push_motion(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 400 + dx;
        e.motion.y = 300 + dy;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    static void push_focus() {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&e);
    }

    void run(std::vector<std::function<void()>> frames) {
        ForwardingHandler handler(engine, *system_);
        handler.frames = std::move(frames);
        system_->run_event_loop(handler);
        EXPECT_EQ(handler.next, handler.frames.size());
    }

    HostParts parts{hooks};
    Engine engine;
    std::unique_ptr<SdlWindowSystem> system_;
};

TEST_F(LocalInputEvents, TheLeftButtonFiresTheLocalTankInTheNextStep) {
    std::int32_t shots = 0;
    std::uint64_t fired = 0;
    run({
        [&] {
            ASSERT_EQ(tank().input.buttons, 0u);
            shots = tank().shots_fired;
            fired = host.world.game->event_counts["Fired"];
            push_focus();
            push_button(true);
        },
        [&] {
            ASSERT_EQ(engine.cursor_mode, CursorMode::Locked);
            host_tick(host, hooks, parts);
            EXPECT_EQ(tank().input.buttons, game::kFireButton);
            EXPECT_EQ(tank().shots_fired, shots + 1);
            EXPECT_EQ(host.world.game->event_counts["Fired"], fired + 1);
            push_button(false);
        },
        [&] {
            // The release is one more change of the count: one more step
            // fires, then the button is up.
            host_tick(host, hooks, parts);
            host_tick(host, hooks, parts);
            EXPECT_EQ(tank().input.buttons, 0u);
        },
    });
}

TEST_F(LocalInputEvents, MouseMotionTurnsTheAimCameraAndTheTurretFollowsItsAim) {
    ASSERT_EQ(host.world.game->aim_camera.active, 1u);
    ASSERT_EQ(host.world.game->aim_camera.tank, *local_tank());
    float yaw_before = 0.0f;
    std::optional<float> expected_turn;
    run({
        [&] {
            push_focus();
            push_motion(120, 0);
        },
        [&] {
            ASSERT_EQ(engine.cursor_mode, CursorMode::Locked);
            const gameplay::MoveAxes axes = gameplay::move_axes(host.client.client_play.move);
            ASSERT_GT(axes.yaw, 0.0f);
            yaw_before = host.world.game->aim_camera.yaw;
            // What this step's aim will be: the camera turned by the mouse
            // step, the turret commanded after the camera's aim.
            Game turned = *host.world.game;
            gameplay::MoveState move = host.client.client_play.move;
            turn_aim_camera(turned.aim_camera, move);
            const game::EntityId id = *local_tank();
            const std::optional<CameraTransform> pose = chase_camera_pose(turned, id);
            ASSERT_TRUE(pose);
            const CameraAim aim = solve_camera_aim(turned, id, *pose);
            ASSERT_TRUE(aim.valid);
            expected_turn =
                std::clamp((aim.yaw_command - tank().turret_yaw) * kPi, -0.99f * kPi, 0.99f * kPi);

            host_tick(host, hooks, parts);
            EXPECT_NEAR(host.world.game->aim_camera.yaw, game::wrap_angle(yaw_before + axes.yaw),
                        1e-6f);
            EXPECT_FLOAT_EQ(tank().input.yaw_turn, *expected_turn);
            // Turned right, the turret is sent right.
            EXPECT_GT(tank().input.yaw_turn, 0.0f);
            EXPECT_FALSE(host.world.game->local_view.active);
        },
    });
}

}  // namespace
}  // namespace kr::engine
