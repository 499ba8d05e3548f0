#include <gtest/gtest.h>

#include <memory>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/window/engine.h"
#include "engine/window/input_routing.h"
#include "engine/window/menu_pass.h"
#include "support/fake_window.h"

// The one test of a menu on screen, and what follows from it: what the
// frame draws, whether the menu takes the input, whether the game keeps
// the mouse.
namespace kr::engine {
namespace {

struct OnScreen : ::testing::Test {
    OnScreen() {
        engine.host = std::make_unique<HostContext>();
        engine.host->menu.states = create_menu_states(0.0f);
        engine.host->console.booted = true;
        engine.hooks = std::make_unique<HostRulesHooks>(*engine.host);
        install_menu_layers(engine);
        window = std::make_shared<test::FakeWindow>();
        engine.graphics.emplace();
        engine.graphics->window = window;
    }
    MenuLayers& layers() { return dynamic_cast<MenuLayers&>(*engine.layers); }
    MenuStates& menus() { return *engine.host->menu.states; }
    // The earlier game's content, then the frame step's turn of it into
    // the menu's mode; the window then asks for the mouse as play wants.
    void content(LegacyGui gui) {
        engine.host->legacy.dialogs = {{gui, 0}};
        engine.host->legacy.play_input_active = gui == LegacyGui::PlayGui;
        layers().show_legacy_gui(engine);
        update_cursor_capture(engine);
    }

    Engine engine;
    std::shared_ptr<test::FakeWindow> window;
};

TEST_F(OnScreen, TheShellAlwaysAndAGameOnlyWithAnOverlayADialogOrTheResults) {
    content(LegacyGui::loadingGui);
    EXPECT_EQ(menus().mode, menu::MenuMode::Shell);
    EXPECT_EQ(layers().menu_show(engine), MenuShow::alone);
    EXPECT_TRUE(gui_wants_input(engine));

    // Playing: no menu, the game has the keys and the mouse.
    content(LegacyGui::PlayGui);
    EXPECT_EQ(menus().mode, menu::MenuMode::InGame);
    EXPECT_EQ(layers().menu_show(engine), MenuShow::none);
    EXPECT_FALSE(gui_wants_input(engine));
    EXPECT_EQ(engine.cursor_mode, CursorMode::Locked);

    const auto over_game = [&](const char* what) {
        update_cursor_capture(engine);
        EXPECT_EQ(layers().menu_show(engine), MenuShow::over_game) << what;
        EXPECT_TRUE(gui_wants_input(engine)) << what;
        EXPECT_EQ(engine.cursor_mode, CursorMode::Released) << what;
    };
    menus().overlay = menu::new_menu_state(menu::Screen::Pause);
    over_game("overlay");
    menus().overlay.reset();
    update_cursor_capture(engine);
    EXPECT_EQ(engine.cursor_mode, CursorMode::Locked);

    engine.host->legacy.pending_dialog = PendingDialog{"Connection lost", 4, 0};
    over_game("dialog");
    engine.host->legacy.pending_dialog.reset();

    menus().host_cache.results_up = 1;
    over_game("results");
    menus().host_cache.results_up = 0;
    EXPECT_FALSE(menu_on_screen(engine));
}

TEST_F(OnScreen, NoMenuBeforeTheMenusExistNorInTheMissionViewer) {
    content(LegacyGui::loadingGui);
    EXPECT_TRUE(menu_on_screen(engine));
    engine.free_camera_mode = true;
    EXPECT_FALSE(menu_on_screen(engine));
    engine.free_camera_mode = false;
    engine.host->menu.states.reset();
    EXPECT_FALSE(menu_on_screen(engine));
    EXPECT_EQ(layers().menu_show(engine), MenuShow::none);
}

}  // namespace
}  // namespace kr::engine
