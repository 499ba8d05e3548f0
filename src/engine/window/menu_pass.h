#pragma once

// The menu in the window: the GUI pass that runs the menu frame once per
// windowed frame over the menu's own GUI layer, fed with the window's GUI
// input, then renders the garage preview the frame asked for; and the one
// test of whether a menu is on screen, which decides what the frame draws,
// who gets the keys and the mouse, and whether the game keeps the mouse.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/menu/menu_states.h"
#include "engine/menu/tank_preview.h"
#include "engine/window/engine.h"
#include "engine/window/menu_input.h"
#include "engine/window/scene_layers.h"
#include "menu/menu_canvas.h"
#include "menu/menu_frame.h"
#include "menu/menu_state.h"
#include "render/gui/gui_draw.h"

namespace kr::engine {

// The menu's toolkit context over a GUI layer's context, living as long as
// that context (the frame state keeps it beside the layer), with what the
// menu's input keeps between frames.
struct MenuContext {
    explicit MenuContext(ImGuiContext* context) : ui(context) {}
    menu::MenuUi ui;
    MenuInputState input;
    // The garage's turning tank, its texture the layer's.
    std::optional<TankPreview> preview;
};

// The menu's context of the frame state's menu layer, made with it.
MenuContext& menu_context(FrameState& frame);

// The menu window of a surface of width x height physical pixels at the
// layer's zoom.
menu::MenuWindow menu_window(std::uint32_t width, std::uint32_t height, float zoom);

// What a menu drawn in a GUI layer is handed for one frame: its input, the
// window it fills and the layer's hooks.
struct MenuPassFrame {
    menu::MenuInput input;
    menu::MenuWindow window;
    menu::MenuFrameHooks hooks;
};

// Where a menu is drawn, the same from frame to frame: its GUI layer, the
// adapter that feeds the layer's toolkit (none leaves the toolkit's own keys
// and text out), what the menu's input keeps between frames, and the list
// the texts it paints are added to (what a test mark lists), when given.
struct MenuPassLayer {
    render::GuiLayer& layer;
    GuiInputAdapter* adapter = nullptr;
    MenuInputState& state;
    std::vector<render::PaintedText>* painted = nullptr;
};

// The frame of a menu in `where` over a surface of width x height pixels:
// the window's GUI input fed to the layer's toolkit and made the menu's
// input at `seconds`.
MenuPassFrame menu_pass_frame(const MenuPassLayer& where, const GuiFrameInput& input,
                              std::uint32_t width, std::uint32_t height, double seconds);

struct MenuLayers : SceneLayers {
    menu::MenuScreens screens = menu::built_in_screens();

    // The earlier game's GUI requests turned into the engine's menus.
    void show_legacy_gui(Engine&) override;
    MenuShow menu_show(Engine&) override;
    void run_menu_frame(Engine&, render::GuiLayer&, std::shared_ptr<GuiFrameInput>,
                        std::uint32_t width, std::uint32_t height, double seconds) override;
    void render_tank_preview(Engine&, render::GuiLayer&, double seconds) override;
    // The game frame's warm-up gives way to the menu's input.
    void warm_up_pipelines(Engine&, std::uint32_t width, std::uint32_t height) override;
};

// A menu is on screen (legacy_gui_flow.h) of the engine's menus, while it
// has them, never in the mission viewer: what the frame draws, who takes the
// input and whether the game keeps the mouse.
bool menu_on_screen(const Engine& engine);

// The engine's layers with the menu, and the menu's claim on the input.
void install_menu_layers(Engine& engine);

}  // namespace kr::engine
