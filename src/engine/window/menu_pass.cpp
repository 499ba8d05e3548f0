/*
 * Runs the menu over its own GUI layer. The window's input is fed to the toolkit and also turned
 * into the menu's own input, the menu frame runs with hooks that paint into the layer, and the
 * tank preview is rendered into the same layer by a separate call. The menu context hangs on the
 * frame state and is made on first use, so the pointer events held back and the preview last from
 * frame to frame. The menus belong to the host and may be absent, in which case no menu is shown
 * and no menu frame runs.
 */
#include "engine/window/menu_pass.h"

#include "engine/console/console_log.h"
#include "engine/menu/engine_menu_host.h"
#include "engine/menu/legacy_gui_flow.h"
#include "engine/menu/menu_driving.h"
#include "engine/window/frame_state.h"
#include "engine/window/gui_input_adapter.h"
#include "engine/window/input_routing.h"
#include "menu/menu_state.h"
#include "menu/toolkit_painter.h"
#include "render/gui/toolkit_layer.h"

namespace kr::engine {

namespace {

// The GUI layer's hooks, the texts painted going to `painted` when given.
menu::MenuFrameHooks menu_hooks(render::GuiLayer& layer,
                                std::vector<render::PaintedText>* painted) {
    menu::MenuFrameHooks hooks = menu::gui_layer_hooks(layer);
    // A painter is made for each call of the hook, so its texts are added to the list after the
    // draw has finished. The layer is captured by reference and must outlive the hooks.
    hooks.paint = [&layer, painted](menu::MenuLayer, ImDrawList* list,
                                    const std::function<void(menu::Painter&)>& draw) {
        menu::ToolkitPainter painter(layer, list);
        draw(painter);
        if (painted != nullptr) {
            painted->insert(painted->end(), painter.painted.begin(), painter.painted.end());
        }
    };
    return hooks;
}

}  // namespace

MenuContext& menu_context(FrameState& frame) {
    if (!frame.menu_context) {
        // Runs once per frame state: later calls find the context and return it as it is, with the
        // input it has kept.
        attach_gui_clipboard(frame.menu_gui->context);
        frame.menu_context = std::make_shared<MenuContext>(frame.menu_gui->context);
    }
    return *frame.menu_context;
}

menu::MenuWindow menu_window(std::uint32_t width, std::uint32_t height, float zoom) {
    // A zoom that is not above zero is replaced by the one worked out from the surface's size.
    return {{width, height}, zoom > 0.0f ? zoom : render::gui_zoom_for(width, height)};
}

MenuPassFrame menu_pass_frame(const MenuPassLayer& where, const GuiFrameInput& input,
                              std::uint32_t width, std::uint32_t height, double seconds) {
    // The toolkit's own keys and text (its text entry) come through the
    // adapter; the menu's widgets read the menu's input.
    if (where.adapter != nullptr) {
        apply_gui_input(*where.adapter, where.layer.context, input);
    }
    // menu_input_of changes the state it is given, so this has to run once a frame: a second call
    // would take events held back for the next one.
    return {menu_input_of(where.state, input, seconds),
            menu_window(width, height, where.layer.zoom), menu_hooks(where.layer, where.painted)};
}

bool menu_on_screen(const Engine& engine) {
    const HostContext& host = *engine.host;
    // The free camera rules a menu out before the menus' own state is asked.
    return host.menu.states && !engine.free_camera_mode &&
           menu_on_screen(*host.menu.states, host.legacy);
}

void MenuLayers::show_legacy_gui(Engine& engine) {
    HostContext& host = *engine.host;
    if (host.menu.states) {
        // The qualified name picks the free function; the bare one would find this method.
        kr::engine::show_legacy_gui(*host.menu.states, host, *engine.hooks);
    }
}

MenuShow MenuLayers::menu_show(Engine& engine) {
    if (!menu_on_screen(engine)) {
        return MenuShow::none;
    }
    // Shell is the one mode in which the menu stands alone; in the others it is drawn over the
    // game.
    return engine.host->menu.states->mode == menu::MenuMode::Shell ? MenuShow::alone
                                                                   : MenuShow::over_game;
}

void MenuLayers::run_menu_frame(Engine& engine, render::GuiLayer& layer,
                                std::shared_ptr<GuiFrameInput> pending, std::uint32_t width,
                                std::uint32_t height, double seconds) {
    if (!engine.host->menu.states) {
        return;
    }
    MenuStates& menus = *engine.host->menu.states;
    GraphicsState& graphics = *engine.graphics;
    MenuContext& menu = menu_context(*graphics.frame);
    const GuiFrameInput input =
        pending ? *pending
                : empty_gui_input(static_cast<float>(width) / layer.zoom,
                                  static_cast<float>(height) / layer.zoom, 1.0f / 60.0f);
    render::GuiRenderer* pipeline = graphics.frame->gui_pipeline.get();
    const MenuPassFrame pass = menu_pass_frame(
        {layer, graphics.gui_input.get(), menu.input, pipeline ? &pipeline->painted : nullptr},
        input, width, height, seconds);
    MenuHostLinks links;
    // Held keys and bindings are let go together, so that the two agree on what is down.
    links.release_held_keys = [&engine] {
        engine.held_keys.clear();
        release_all_bindings(engine);
    };
    MenuFrameContext context{menu.ui,    pass.input, pass.window,
                             pass.hooks, screens,    std::move(links)};
    MenuEngine driving{*engine.host, *engine.hooks, engine.reimport_requested,
                       engine.restart_requested, &shared->load_stats};
    // The action has been carried out.
    (void)run_menu(menus, context, driving);
}

void MenuLayers::render_tank_preview(Engine& engine, render::GuiLayer& layer, double seconds) {
    GraphicsState& graphics = *engine.graphics;
    MenuContext& menu = menu_context(*graphics.frame);
    const PreviewGpu gpu{graphics.device, graphics.queue, layer, *shared};
    // A preview that fails costs a warning in the console, and the frame goes on.
    if (const Status drawn = kr::engine::render_tank_preview(
            menu.preview, gpu, engine.host->menu.states ? &*engine.host->menu.states : nullptr,
            static_cast<float>(seconds));
        !drawn.ok()) {
        console_log(engine.host->console.log, LogLevel::warning,
                    "garage preview: " + drawn.error());
    }
}

void MenuLayers::warm_up_pipelines(Engine& engine, std::uint32_t width, std::uint32_t height) {
    // A slice holds a software rasteriser for a good part of a second: while
    // it runs a click waits, and a click's press, its release and the frame
    // that shows its answer each take a frame. The warm-up waits until the
    // menu has taken and answered what came.
    const FrameState* frame = engine.graphics ? engine.graphics->frame.get() : nullptr;
    // Before the first menu frame there is no context, hence no input to wait for, and the warm-up
    // goes ahead.
    if (frame != nullptr && frame->menu_context && menu_input_pending(frame->menu_context->input)) {
        return;
    }
    SceneLayers::warm_up_pipelines(engine, width, height);
}

void install_menu_layers(Engine& engine) {
    engine.layers = std::make_unique<MenuLayers>();
    // The same test decides what is drawn and who gets the input, so the two cannot disagree. Text
    // is claimed more narrowly, while the menu state shown has a text field open.
    engine.menu_takes_input = [](const Engine& e) { return menu_on_screen(e); };
    engine.menu_takes_text = [](const Engine& e) {
        const HostContext& host = *e.host;
        return host.menu.states &&
               menu::text_field_open(shown_menu_state(*host.menu.states, host.legacy));
    };
}

}  // namespace kr::engine
