#pragma once

// The one entry through which the engine draws the menu, once per windowed
// frame while a menu is shown: it runs the menu's toolkit frame, with the
// 1280 x 720 canvas centred in the window, the steel and the top bar, the
// screen on top of the stack (or the one under the quit confirmation), the
// dialog or prompt over it and the back key, then plays the UI sounds
// queued in the frame. It answers at most one action for the engine to
// carry out; of its own it makes only Resume and Quit.
//
// The frame runs the whole toolkit frame of its context (feeding the input,
// starting and ending it) because the first frame of a context without the
// theme must install the fonts, and the toolkit changes its fonts only
// between frames: that frame starts no toolkit frame at all, draws nothing,
// asks for another frame at once and answers no action.
//
// What draws each screen is a table of screen functions the frame is given
// (built_in_screens: every screen and prompt of the menu), so that the frame
// knows no screen by name, and tests run the frame over screens of their
// own. The four prompts of the screens are entries too;
// each draws on the frame's overlay with a canvas of its own that is not
// covered.
//
// The widgets paint through a painter per window: the frame opens the
// central panel and the overlay and asks its hooks to run the drawing with
// a painter over that window's draw list (the toolkit painter in the
// window, recording painters in tests, one for each window, so a test sees
// what lies under a dialog and what lies on it).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

struct ImDrawList;

namespace kr::render {
struct GuiLayer;
}

namespace kr::menu {

// The two windows of the menu: the central panel over the whole window,
// under everything else, and the overlay on the foreground order.
enum class MenuLayer : std::uint8_t { Panel, Overlay };

// A screen, a prompt: draws with the canvas and answers an action.
using ScreenFunction =
    std::function<std::optional<MenuAction>(MenuCanvas& canvas, MenuState& state, MenuHost& host)>;

inline constexpr std::size_t kScreenCount = 17;

// What draws each screen and prompt; an empty entry draws nothing and
// answers no action.
struct MenuScreens {
    // Indexed by the Screen value. QuitConfirm's entry is never asked: the
    // frame draws the quit confirmation itself, on the overlay.
    std::array<ScreenFunction, kScreenCount> screens;
    // The prompts, while their member of the state is present, in this
    // order of precedence (an engine dialog before all of them).
    ScreenFunction new_player_dialog;
    ScreenFunction delete_player_dialog;
    ScreenFunction password_dialog;
    ScreenFunction master_servers_dialog;
};

// The screens and prompts this library draws, each in its entry; the quit
// confirmation is the frame's own.
MenuScreens built_in_screens();

struct MenuFrameHooks {
    // Runs `draw` with a painter that paints into `list`, the draw list of
    // the layer's window in the running frame.
    std::function<void(MenuLayer layer, ImDrawList* list,
                       const std::function<void(Painter&)>& draw)>
        paint;
    // Starts the toolkit frame once the frame's input is fed; empty: the
    // MenuUi starts it. A GUI layer starts its own (its font atlas is
    // uploaded first).
    std::function<void()> start_frame;
};

// The hooks of a menu drawn in a GUI layer: toolkit painters over the
// windows' draw lists, and the layer's own frame start.
MenuFrameHooks gui_layer_hooks(render::GuiLayer& layer);

// The window the menu fills.
struct MenuWindow {
    // Physical pixels.
    PixelSize size;
    // The toolkit's pixels per point: max(0.5, min(width / 1280, height /
    // 720)), render::gui_zoom_for, moved only when it changes by more than
    // 0.0001 (render::fit_gui_zoom).
    float ppp = 1.0f;
};

// One toolkit frame of the context over the window with `body` between its
// start and its end; false, with no frame run, when the context had no theme
// yet and got it instead (see above). Every full-window GUI of the menu's
// context runs its frames so.
bool run_menu_frame(MenuUi& ui, const MenuInput& input, const MenuWindow& window,
                    const MenuFrameHooks& hooks, const std::function<void()>& body);

// One frame of the menu; `input` is in points.
std::optional<MenuAction> menu_frame(MenuState& state, MenuUi& ui, MenuHost& host,
                                     const MenuInput& input, const MenuWindow& window,
                                     const MenuFrameHooks& hooks, const MenuScreens& screens);

// Draws the screen with its entry of the table. TutorialPrompt and Tutorial
// need the tutorial's art: without it the stack is reset to the main menu
// instead. QuitConfirm draws nothing here.
std::optional<MenuAction> show_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                      Screen screen, const MenuScreens& screens);

}  // namespace kr::menu
