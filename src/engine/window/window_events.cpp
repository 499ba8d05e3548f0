/*
 * Routes window events and raw mouse motion to the menu or the game, and runs a frame on a redraw.
 * While the GUI wants input, on_window_event keeps input events from the game's handlers, though
 * keys are offered to the global bindings first. held_keys links the parts: key events change it,
 * losing focus clears it, and the free camera reads it. on_redraw steps the game, answers a quit,
 * follows display changes, draws, and asks for the next redraw. The handlers rely on
 * on_window_event having checked that engine.graphics is set.
 */
#include "engine/window/window_events.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <variant>

#include "engine/console/console_input.h"
#include "engine/console/legacy_commands.h"
#include "engine/window/frame_draw.h"
#include "engine/window/frame_step.h"
#include "engine/window/global_keys.h"
#include "engine/window/input_routing.h"
#include "engine/window/key_names.h"
#include "engine/window/screenshot.h"
#include "gameplay/action_maps.h"
#include "platform/overload.h"
#include "platform/quit.h"
#include "render/gui/toolkit_layer.h"

namespace kr::engine {
namespace {

// The viewer's speeds: units per second, radians per second, radians per
// count of mouse motion, and how far it may look up or down.
constexpr float kViewerSpeed = 50.0f;
constexpr float kViewerFastSpeed = 200.0f;
constexpr float kViewerTurnRate = 1.5f;
// A motion of 100 counts turns the view by 0.3 radians.
constexpr float kViewerLookPerCount = 0.003f;
// Just short of a quarter turn (about 1.571), so the cosine of the pitch stays above zero and the
// view keeps a horizontal direction.
constexpr float kViewerPitchLimit = 1.5f;
// A longer frame (a load, a stall) moves the viewer as if it took this long.
constexpr float kViewerLongestStep = 0.1f;
// One notch of a wheel that counts in lines.
constexpr float kWheelNotch = 120.0f;

bool held(const Engine& engine, SDL_Scancode key) {
    return engine.held_keys.contains(static_cast<KeyCode>(key));
}

void configure_surface(GraphicsState& graphics) {
    graphics.surface.configure(graphics.device, graphics.config);
}

void on_keyboard(Engine& engine, const KeyboardEvent& key) {
    // SDL reports no press for the keys already down when the window gains
    // focus; the flag keeps a window library that does from acting on them.
    if (key.synthetic && key.pressed) {
        return;
    }
    // Keys SDL cannot identify share this one code, so holding one and releasing another would be
    // mixed up.
    if (key.key == SDL_SCANCODE_UNKNOWN) {
        return;
    }
    // The held state changes before the key is routed, so code reached through route_key sees it
    // up to date.
    if (key.pressed) {
        engine.held_keys.insert(key.key);
    } else {
        engine.held_keys.erase(key.key);
    }
    // Escape quits in the free camera mode alone. It is still routed below like other keys.
    if (key.pressed && key.key == SDL_SCANCODE_ESCAPE && engine.free_camera_mode) {
        engine.host->quit_requested = true;
    }
    // A key without a name is tracked as held but goes no further.
    if (const std::optional<std::string_view> name = key_name(key.key)) {
        route_key(engine, *name, key.pressed, key.text);
    }
}

// A key while the menu takes the input: the program-wide bindings act on
// every screen, so the global map sees the key first (global_keys.h). True
// when a binding took it.
bool menu_key_to_bindings(Engine& engine, const KeyboardEvent& key) {
    // If W goes down in the game and the menu then opens, its release arrives here. erase returns
    // 1, the game gets the release so that its binding does not stick, and false lets the menu
    // have the event too. A key pressed in the menu is not in held_keys and takes the path below.
    if (!key.pressed && engine.held_keys.erase(key.key) > 0) {
        // A key the game saw go down still comes up in the game, and in the
        // menu too.
        if (const std::optional<std::string_view> name = key_name(key.key)) {
            route_key(engine, *name, false, std::nullopt);
        }
        return false;
    }
    // The question whether the menu is taking text is passed as a function, so it is asked only if
    // global_map_key needs it. An unset hook counts as no.
    const GlobalKey answer = global_map_key(engine.host->console.action_maps, key, [&] {
        return engine.menu_takes_text && engine.menu_takes_text(engine);
    });
    if (answer.command) {
        legacy_console_command(*engine.host, answer.command->action, answer.command->value);
    }
    return answer.taken;
}

void on_cursor_moved(Engine& engine, const CursorMovedEvent& moved) {
    // In Locked mode the movement comes through on_mouse_motion instead, so handling it here as
    // well would count it twice.
    if (engine.cursor_mode != CursorMode::Confined) {
        return;
    }
    Window& window = *engine.graphics->window;
    const DisplayMode size = window.inner_size();
    const std::int32_t cx = static_cast<std::int32_t>(size.width / 2);
    const std::int32_t cy = static_cast<std::int32_t>(size.height / 2);
    // The movement is the distance from the centre, where the cursor is put back after each move.
    // In a 1280 by 720 window the centre is (640, 360), so an event at (650, 355) means 10 right
    // and 5 up.
    const double dx = moved.x - cx;
    const double dy = moved.y - cy;
    // Putting the cursor back can itself be reported as a move. That one lies at the centre and
    // stops here, which keeps the cursor from being set again in answer.
    if (dx == 0.0 && dy == 0.0) {
        return;
    }
    (void)window.set_cursor_position(cx, cy);
    mouse_axes(engine, dx, dy);
}

void on_mouse_button(Engine& engine, const MouseButtonEvent& button) {
    switch (button.button) {
        case MouseButtonKind::Left:
            mouse_button(engine, 0, button.pressed);
            break;
        case MouseButtonKind::Right:
            // Kept apart from the binding because on_mouse_motion turns the free camera only while
            // this button is down.
            engine.right_button_held = button.pressed;
            mouse_button(engine, 1, button.pressed);
            break;
        case MouseButtonKind::Middle:
            mouse_button(engine, 2, button.pressed);
            break;
        case MouseButtonKind::Other:
            break;
    }
}

void on_resized(Engine& engine, const ResizedEvent& resized) {
    GraphicsState& graphics = *engine.graphics;
    // A window can report a size of zero; the surface is then configured with 1 instead.
    graphics.config.width = std::max<std::uint32_t>(resized.width, 1);
    graphics.config.height = std::max<std::uint32_t>(resized.height, 1);
    configure_surface(graphics);
}

// The frame is drawn at the size the window has now, whether or not an
// event said so: a full-screen switch refused, or made by the window
// manager later, or at another size than asked, changes it unannounced.
void follow_window_size(Engine& engine) {
    GraphicsState& graphics = *engine.graphics;
    const DisplayMode inner = graphics.window->inner_size();
    const render::gpu::SurfaceSize size = render::gpu::surface_size(inner.width, inner.height);
    // Usually the sizes agree and the surface is left alone, since this runs on each frame that
    // gets drawn.
    if (size.width != graphics.config.width || size.height != graphics.config.height) {
        on_resized(engine, ResizedEvent{inner.width, inner.height});
    }
}

void on_focus(Engine& engine, const FocusEvent& focus) {
    engine.window_focused = focus.focused;
    // Keys let go while another window has the focus are not reported here, so everything held is
    // released now. Otherwise a key would stay down after the player comes back.
    if (!focus.focused) {
        engine.held_keys.clear();
        engine.right_button_held = false;
        release_all_bindings(engine);
    }
    update_cursor_capture(engine);
}

// The menu's input of the coming frame: the adapter's keys and text with the
// queued pointer events, replacing any left over.
void take_menu_input(Engine& engine) {
    GraphicsState& graphics = *engine.graphics;
    // The menu's layer is missing until its first frame. Queued pointer events stay in the queue
    // until there is one.
    if (!graphics.frame || !graphics.frame->menu_gui || !graphics.gui_input) {
        return;
    }
    render::GuiLayer& menu = *graphics.frame->menu_gui;
    // Fitted first, because take_gui_input is given this zoom.
    render::fit_gui_zoom(menu, graphics.config.width, graphics.config.height);
    const double seconds = std::chrono::duration<double>(engine.now().time_since_epoch()).count();
    GuiFrameInput input = take_gui_input(*graphics.gui_input, seconds, graphics.config.width,
                                         graphics.config.height, menu.zoom);
    input.pointer = std::move(engine.gui_input_queue.events);
    // A moved-from container need not be empty; clearing it keeps old events out of the next
    // frame.
    engine.gui_input_queue.events.clear();
    graphics.frame->pending_gui_input = std::make_unique<GuiFrameInput>(std::move(input));
}

void on_redraw(Engine& engine, WindowSystem& loop) {
    // When this returns true the redraw is dealt with: the game is not stepped, and the elapsed
    // time is left for a later redraw to take.
    if (redraw_repeat(engine)) {
        return;
    }
    const float elapsed_ms = take_elapsed_ms(engine);
    // The step runs before the quit test, so a quit asked for during the step is answered in this
    // same frame.
    frame_step(engine, elapsed_ms);
    HostContext& host = *engine.host;
    poll_quit_signal(host.console.log, host.quit_requested);
    if (host.quit_requested) {
        // However the quit was asked (the window's close, a key, the menu,
        // the console), the process ends soon from here even should a
        // driver hold this thread; a slow frame before is no held thread.
        platform::mark_quit_request();
        // Saving happens between the two marks and before the loop is told to exit. The return
        // skips drawing, so nothing below runs after the shutdown.
        shutdown_and_save(host, *engine.hooks);
        platform::mark_quit_answered();
        loop.exit_loop();
        return;
    }
    if (host.frame.video_mode_pending) {
        host.frame.video_mode_pending = false;
        apply_display_mode(engine);
    }
    // Comes after the mode change, so a size that took effect at once is used for this frame
    // already.
    follow_window_size(engine);
    update_cursor_capture(engine);
    update_window_title(engine);
    if (engine.free_camera_mode) {
        move_free_camera(engine, elapsed_ms);
    }

    GraphicsState& graphics = *engine.graphics;
    Result<render::gpu::SurfaceTexture> image = acquire_surface_image(engine);
    if (!image) {
        // Nothing is drawn or shown this time; the next redraw tries again.
        configure_surface(graphics);
    } else {
        // Runs after the size has been followed, since the GUI's input is scaled to the configured
        // width and height.
        take_menu_input(engine);
        const render::DrawTarget target{graphics.device, graphics.queue,
                                        image->texture.create_view(), graphics.config.width,
                                        graphics.config.height};
        draw_frame(engine, target, elapsed_ms);
        // Only with a screenshot or a test mark pending does it read back.
        capture_screenshot(engine, image->texture, target);
        // The screenshot is read first, because a back buffer's contents are undefined once it has
        // been presented.
        hold_and_present(engine, *image);
        frame_layers(engine).frame_shown(engine, graphics.frame->menu_alone);
    }
    // Asked for even when no image was acquired, so a failed frame does not end the chain of
    // redraws.
    graphics.window->request_redraw();
    frame_rate_wait(engine);
}

}  // namespace

void on_window_event(Engine& engine, WindowSystem& loop, const WindowEvent& event) {
    if (!engine.graphics) {
        return;
    }
    GraphicsState& graphics = *engine.graphics;
    // Asked once, before the event is handled. An event that opens or closes the menu is thus
    // routed by the state before it.
    const bool gui_input = gui_wants_input(engine);
    collect_gui_input(engine.gui_input_queue, event, graphics.config.width, graphics.config.height,
                      engine.cursor_mode == CursorMode::Released, gui_input);
    const bool input = is_input_event(event);
    // Mouse events leave `key` null and go straight to the menu. A key goes there unless a binding
    // took it. Either way the game's handlers are not reached.
    if (input && gui_input) {
        const auto* key = std::get_if<KeyboardEvent>(&event);
        const bool taken = key != nullptr && menu_key_to_bindings(engine, *key);
        if (!taken && graphics.gui_input) {
            gui_window_event(*graphics.gui_input, event);
        }
        return;
    }
    // Events that are not input, such as a resize, go to both the GUI adapter and the game's
    // handlers.
    if (!input && graphics.gui_input) {
        gui_window_event(*graphics.gui_input, event);
    }
    // Events without a handler end in the empty generic one. A wheel counting in lines is scaled,
    // so 2 lines become 240, while pixel amounts pass unchanged.
    std::visit(
        Overload{
            [&](const ResizedEvent& e) { on_resized(engine, e); },
            [&](const CloseRequestedEvent&) { engine.host->quit_requested = true; },
            [&](const FocusEvent& e) { on_focus(engine, e); },
            [&](const KeyboardEvent& e) { on_keyboard(engine, e); },
            [&](const CursorMovedEvent& e) { on_cursor_moved(engine, e); },
            [&](const WheelEvent& e) { mouse_wheel(engine, e.pixels ? e.y : e.y * kWheelNotch); },
            [&](const MouseButtonEvent& e) { on_mouse_button(engine, e); },
            [&](const RedrawRequestedEvent&) { on_redraw(engine, loop); },
            [](const auto&) {},
        },
        event);
}

void on_mouse_motion(Engine& engine, const MouseMotionEvent& motion) {
    if (engine.graphics && engine.free_camera_mode && engine.right_button_held &&
        engine.graphics->frame && engine.graphics->frame->has_scene) {
        ViewerCamera& camera = engine.graphics->frame->viewer_camera;
        camera.yaw += static_cast<float>(motion.dx) * kViewerLookPerCount;
        // Mouse y grows downward, so it is subtracted: pushing the mouse away raises the view.
        camera.pitch =
            std::clamp(camera.pitch - static_cast<float>(motion.dy) * kViewerLookPerCount,
                       -kViewerPitchLimit, kViewerPitchLimit);
    }
    // Independent of the camera above: a locked cursor passes its motion on whether or not the
    // view was turned.
    if (engine.cursor_mode == CursorMode::Locked) {
        mouse_axes(engine, motion.dx, motion.dy);
    }
}

void move_free_camera(Engine& engine, float elapsed_ms) {
    if (!engine.graphics || !engine.graphics->frame) {
        return;
    }
    ViewerCamera& camera = engine.graphics->frame->viewer_camera;
    // Milliseconds become seconds, with a cap: a stall of 2000 ms counts as 0.1 s and moves the
    // viewer 5 units, or 20 at the fast speed.
    const float dt = std::min(elapsed_ms / 1000.0f, kViewerLongestStep);
    const float speed = held(engine, SDL_SCANCODE_LSHIFT) ? kViewerFastSpeed : kViewerSpeed;
    const float step = speed * dt;

    // Yaw 0 looks along +y, a growing yaw turns towards +x, and z is up.
    const audio::Vec3 forward{std::sin(camera.yaw) * std::cos(camera.pitch),
                              std::cos(camera.yaw) * std::cos(camera.pitch),
                              std::sin(camera.pitch)};
    // The horizontal part of `forward` turned a quarter to the right: (0, 1, 0) gives (1, 0, 0).
    audio::Vec3 right{forward[1], -forward[0], 0.0f};
    // The horizontal part shrinks as the view tilts, to about 0.07 at the pitch limit. Without
    // scaling it back to length 1, sideways movement would slow down when looking up or down.
    const float length = std::hypot(right[0], right[1]);
    const float inverse = 1.0f / length;
    // A length of zero makes the inverse infinite; sideways movement then stops instead of filling
    // the position with invalid numbers.
    if (std::isfinite(inverse) && inverse > 0.0f) {
        right = {right[0] * inverse, right[1] * inverse, 0.0f};
    } else {
        right = {0.0f, 0.0f, 0.0f};
    }
    const auto move = [&](const audio::Vec3& direction, float amount) {
        camera.x += amount * direction[0];
        camera.y += amount * direction[1];
        camera.z += amount * direction[2];
    };
    if (held(engine, SDL_SCANCODE_W)) {
        move(forward, step);
    }
    if (held(engine, SDL_SCANCODE_S)) {
        move(forward, -step);
    }
    if (held(engine, SDL_SCANCODE_D)) {
        move(right, step);
    }
    if (held(engine, SDL_SCANCODE_A)) {
        move(right, -step);
    }
    // E and Q move straight up and down in the world, whatever the view's tilt.
    if (held(engine, SDL_SCANCODE_E)) {
        camera.z += step;
    }
    if (held(engine, SDL_SCANCODE_Q)) {
        camera.z -= step;
    }

    // Turning comes after moving, so a turn made here changes the direction of movement from the
    // next frame on.
    const float turn = kViewerTurnRate * dt;
    if (held(engine, SDL_SCANCODE_LEFT)) {
        camera.yaw -= turn;
    }
    if (held(engine, SDL_SCANCODE_RIGHT)) {
        camera.yaw += turn;
    }
    if (held(engine, SDL_SCANCODE_UP)) {
        camera.pitch += turn;
    }
    if (held(engine, SDL_SCANCODE_DOWN)) {
        camera.pitch -= turn;
    }
    // The arrow keys add to the pitch unchecked, so the limit is put back here before the angle is
    // used again.
    camera.pitch = std::clamp(camera.pitch, -kViewerPitchLimit, kViewerPitchLimit);

    if (engine.host->audio) {
        // Worked out anew because the angles may have changed since `forward` was computed; the
        // listener faces where this frame looks.
        const audio::Vec3 looking{std::sin(camera.yaw) * std::cos(camera.pitch),
                                  std::cos(camera.yaw) * std::cos(camera.pitch),
                                  std::sin(camera.pitch)};
        engine.host->audio->set_listener({camera.x, camera.y, camera.z}, looking,
                                         {0.0f, 0.0f, 1.0f});
    }
}

void update_window_title(Engine& engine) {
    if (!engine.graphics) {
        return;
    }
    const HostContext& host = *engine.host;
    std::string title = host.frame.display.title;
    if (engine.graphics->frame && engine.graphics->frame->has_scene) {
        title += " - " + engine.graphics->frame->scene_display_name;
    }
    if (engine.debug_title) {
        title += " [" + describe_canvas(host.legacy.dialogs) + "]";
    }
    // This runs on each drawn frame, so the window is touched only when the text differs from the
    // one last set.
    if (title != engine.title_shown) {
        engine.graphics->window->set_title(title);
        engine.title_shown = std::move(title);
    }
}

void apply_display_mode(Engine& engine) {
    if (!engine.graphics) {
        return;
    }
    GraphicsState& graphics = *engine.graphics;
    const HostContext& host = *engine.host;
    const render::gpu::PresentMode mode =
        render::gpu::choose_present_mode(host.frame.vsync, engine.present_modes);
    // The surface is configured again only for a changed present mode. A new size is not handled
    // here: on_redraw calls follow_window_size next, which reads what the window really got.
    if (mode != graphics.config.present_mode) {
        graphics.config.present_mode = mode;
        configure_surface(graphics);
    }
    if (host.frame.display.full_screen) {
        graphics.window->set_full_screen(true);
    } else {
        graphics.window->set_full_screen(false);
        graphics.window->request_inner_size(host.frame.display.window.width,
                                            host.frame.display.window.height);
    }
}

}  // namespace kr::engine
