/*
 * Assembles the engine, gives it a window with what it needs to draw there, and takes the graphics
 * away again. engine.graphics tells which state holds: create_window does nothing while it is set,
 * and release_graphics returns null while it is not. The surface, device and frame state are built
 * in locals and moved into the engine once complete, so the engine does not hold a half-built set.
 * A failed step of that setup panics, while an icon that does not decode costs only a warning.
 */
#include "engine/window/window_create.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "assets/layout.h"
#include "assets/picture_file.h"
#include "engine/host/host_session.h"
#include "engine/session/session_send.h"
#include "engine/window/display_modes.h"
#include "engine/window/first_run_graphics.h"
#include "engine/window/frame_draw.h"
#include "engine/window/frame_step.h"
#include "engine/window/menu_pass.h"
#include "engine/window/scene_layers.h"
#include "platform/panic.h"
#include "render/device_setup.h"
#include "render/effect_shape_cache.h"
#include "render/gpu/surface.h"
#include "render/gpu_choice.h"
#include "render/gui/toolkit_layer.h"

// The icon's bytes, embedded at build time (src/engine/window/embed_icon.cmake).
extern const unsigned char kr_window_icon_png[];
extern const unsigned long kr_window_icon_png_size;

namespace kr::engine {

namespace gpu = render::gpu;

std::string_view window_icon_png() {
    // The length comes from its own symbol because PNG data holds zero bytes and cannot be
    // measured as a C string. The view points at static data and stays valid.
    return {reinterpret_cast<const char*>(kr_window_icon_png), kr_window_icon_png_size};
}

// Success returns from inside the last branch, so only the two failures, with `why` filled in, get
// to the warning below.
std::optional<WindowIcon> decode_window_icon(std::string_view png) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    Result<assets::Picture> picture = assets::decode_picture(std::span(bytes, png.size()));
    std::string why;
    if (!picture) {
        why = picture.error();
    } else if (picture->layout != assets::PixelLayout::rgba ||
               !std::holds_alternative<std::vector<std::uint8_t>>(picture->samples)) {
        // The channel layout and the sample type are separate: RGBA with samples of another type
        // is refused too, since std::get further down would throw on it.
        why = "not 8-bit RGBA";
    } else {
        WindowIcon icon;
        icon.width = picture->width;
        icon.height = picture->height;
        icon.rgba = std::get<std::vector<std::uint8_t>>(std::move(picture->samples));
        return icon;
    }
    // No log exists for the window: the warning is the process's own.
    std::fputs(("warning: window icon: " + why + "\n").c_str(), stderr);
    std::fflush(stderr);
    return std::nullopt;
}

std::optional<WindowIcon> load_window_icon() {
    return decode_window_icon(window_icon_png());
}

void add_window_icon(WindowAttributes& attributes) {
    // Without an icon the attributes stay as they were, and the window is still created.
    if (std::optional<WindowIcon> icon = load_window_icon()) {
        attributes.icon_width = icon->width;
        attributes.icon_height = icon->height;
        attributes.icon_rgba = std::move(icon->rgba);
    }
}

namespace {

std::shared_ptr<Window> game_window(Engine& engine, WindowSystem& system) {
    const DisplayState& display = engine.host->frame.display;
    // Moving the pointer out leaves handed_window null, so a later create_window makes a new
    // window unless another is handed over.
    if (engine.handed_window) {
        // The setup screen's window keeps its place on screen.
        std::shared_ptr<Window> window = std::move(engine.handed_window);
        // An existing window has to be told by calls what a new one gets through its attributes.
        window->set_title(display.title);
        if (display.full_screen) {
            window->set_full_screen(true);
        } else {
            window->set_full_screen(false);
            // The size is asked for after leaving full screen, as it is meant for the plain
            // window. The real size is read back later with inner_size.
            window->request_inner_size(display.window.width, display.window.height);
        }
        return window;
    }
    WindowAttributes attributes;
    attributes.title = display.title;
    attributes.width = display.window.width;
    attributes.height = display.window.height;
    attributes.full_screen = display.full_screen;
    add_window_icon(attributes);
    Result<std::shared_ptr<Window>> made = system.create_window(attributes);
    if (!made) {
        platform::panic("window: " + made.error());
    }
    return std::move(made).value();
}

}  // namespace

void create_window(Engine& engine, WindowSystem& system) {
    // Makes a second call harmless: it would otherwise replace a device that is in use.
    if (engine.graphics) {
        return;
    }
    HostContext& host = *engine.host;
    std::shared_ptr<Window> window = game_window(engine, system);
    // The desktop size and the modes are asked of the window, so they are those of the monitor it
    // is on.
    host.frame.display.desktop = window->monitor_size();
    host.frame.display.full_screen_modes = list_display_modes(window->monitor_modes());

    // The order is fixed by what each step takes: the window gives the context, the context
    // becomes the surface, and the device is made for that surface.
    const gpu::Instance instance = render::create_gpu_instance();
    Result<std::shared_ptr<gpu::GlContext>> context = window->gl_context();
    if (!context) {
        platform::panic("graphics: cannot draw in the window: " + context.error());
    }
    Result<gpu::Surface> surface = gpu::create_surface(std::move(context).value());
    if (!surface) {
        platform::panic("graphics: cannot draw in the window: " + surface.error());
    }
    Result<render::GpuDevice> made = render::create_gpu(&*surface, instance);
    if (!made) {
        platform::panic("graphics: " + made.error());
    }
    render::GpuDevice gpu_device = std::move(made).value();
    // Takes the adapter's info, so it cannot run before the device has been made.
    choose_first_run_graphics(host.console, host.user, gpu_device.adapter.info());
    if (host.user.dir) {
        // Linked programs kept for the next start; the menu links them.
        gpu_device.device.keep_program_binaries(*host.user.dir / "programs");
    }

    const DisplayMode inner = window->inner_size();
    const gpu::SurfaceSize size = gpu::surface_size(inner.width, inner.height);
    const std::optional<gpu::SurfaceConfiguration> defaults =
        surface->default_configuration(gpu_device.adapter, size.width, size.height);
    if (!defaults) {
        platform::panic("surface config");
    }
    const gpu::SurfaceCapabilities capabilities = surface->capabilities(gpu_device.adapter);
    const gpu::SurfaceConfiguration config =
        gpu::game_surface_configuration(*defaults, capabilities, host.frame.vsync);
    // Kept so that apply_display_mode can choose again when vsync changes, without asking the
    // surface.
    engine.present_modes = capabilities.present_modes;
    surface->configure(gpu_device.device, config);

    // The frame state is made for config.format and on the device while gpu_device still holds it,
    // so this comes after the configuration and before the moves below.
    GraphicsState graphics;
    graphics.frame =
        new_frame_state(gpu_device.device, gpu_device.queue, config.format,
                        assets::path_to_text(engine.asset_dir), engine.free_camera_mode);
    // The menu's window input; its GUI layer is made by the first menu frame.
    graphics.gui_input = std::make_unique<GuiInputAdapter>(new_gui_input_adapter(
        window->scale_factor(), gpu_device.device.limits().max_texture_dimension_2d));
    // Copied and not moved, because the redraw request at the end still uses the local pointer.
    graphics.window = window;
    graphics.surface = std::move(surface).value();
    graphics.adapter = std::move(gpu_device.adapter);
    graphics.device = std::move(gpu_device.device);
    graphics.queue = std::move(gpu_device.queue);
    graphics.config = config;
    engine.graphics = std::move(graphics);

    // The step gets zero elapsed time, as it is run for the rebuild and not to move the game on.
    // It takes just the engine, so engine.graphics has to be filled in before it.
    if (host.mission.loaded) {
        // The scene and the renderer exist on the new device before the
        // first frame.
        host.frame.scene_rebuild_requested = true;
        (void)frame_step(engine, 0.0f);
    }
    // Starts the chain of frames: after this one, on_redraw asks for the next itself.
    window->request_redraw();
    // The window has just been given the current display settings, so a change still pending is
    // already done.
    host.frame.video_mode_pending = false;
    // Set last, so the time spent building everything lies before it.
    engine.clock.last_redraw = engine.now();
}

std::shared_ptr<Window> release_graphics(Engine& engine) {
    if (!engine.graphics) {
        return nullptr;
    }
    // Taken out of the engine first, so code that tests engine.graphics sees none during the
    // teardown.
    GraphicsState graphics = std::move(*engine.graphics);
    engine.graphics.reset();
    (void)graphics.window->set_grab(GrabMode::None);
    graphics.window->set_cursor_visible(true);
    engine.cursor_mode = CursorMode::Released;
    // Waits for the GPU to finish before the things it may be using are dropped.
    graphics.device.poll(gpu::Maintain::wait);
    // The held frame is a texture of this device.
    engine.clock.held_frame = {};
    // What was made on the device goes before the device, and the adapter goes last.
    graphics.frame.reset();
    graphics.gui_input.reset();
    graphics.surface = {};
    graphics.queue = {};
    graphics.device = {};
    graphics.adapter = {};
    // The window is a member and not a local, so without the move it would be copied.
    return std::move(graphics.window);
}

std::unique_ptr<Engine> new_engine(std::unique_ptr<HostContext> host,
                                   const std::filesystem::path& asset_dir, bool mission_given) {
    auto engine = std::make_unique<Engine>();
    engine->host = std::move(host);
    // The treads are measured on the shapes the renderer draws.
    engine->host->data.shape_lookup = [](const std::filesystem::path& path) {
        return render::effect_shape(path);
    };
    // The hooks are built on the host and the parts on the hooks, so these lines cannot change
    // places.
    engine->hooks = std::make_unique<HostRulesHooks>(*engine->host);
    engine->parts = std::make_unique<HostParts>(*engine->hooks);
    engine->asset_dir = asset_dir;
    engine->free_camera_mode = mission_given;
    install_menu_layers(*engine);
    engine->clock.last_redraw = engine->now();
    // The keeper's callback holds the Engine's plain address. Returning the unique_ptr does not
    // move the Engine, so the address stays good, but the object must not be moved or outlived by
    // the keeper.
    Engine* held = engine.get();
    engine->link_keeper =
        std::make_unique<LinkKeeper>(std::make_shared<platform::SteadyClock>(), kLinkKeeperPeriodUs,
                                     [held] { session_keep_alive(held->host->session.block); });
    return engine;
}

}  // namespace kr::engine
