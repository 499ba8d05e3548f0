// SDL2 behind the window seam: windows with their GL context, cursor grabs,
// the monitor's modes, event translation and the event loop, and the test
// input script's events pushed into SDL's own queue.
#include "engine/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/window/native_window.h"
#include "engine/window/test_input.h"
#include "engine/window/x11_window.h"
#include "platform/display_settings.h"
#include "platform/file_read.h"

namespace kr::engine {

namespace {

// How often a script's wait for a file looks for it while no event comes.
constexpr int kFileWaitPollMs = 20;

// What a window and its context share: the context is deleted before the
// window, once neither the window handle nor a device holds them.
struct SdlWindowHandle {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ~SdlWindowHandle() {
        if (gl != nullptr) {
            SDL_GL_DeleteContext(gl);
        }
        SDL_DestroyWindow(window);
    }
};

std::string sdl_error(const std::string& what) {
    const char* error = SDL_GetError();
    return what + ": " + (error != nullptr && *error != '\0' ? error : "unknown SDL error");
}

// The window's size in window units and in drawable pixels as the server
// has it: an X window is asked directly (x11_window.h), since SDL reports a
// full-screen switch it asked for as made; X11 knows no other unit than the
// pixel. Other drivers' sizes are SDL's.
std::pair<int, int> window_units(SDL_Window* window) {
    if (const std::optional<XWindowSize> x = x11_window_size(window)) {
        return {x->width, x->height};
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {w, h};
}
std::pair<int, int> drawable_pixels(SDL_Window* window) {
    if (const std::optional<XWindowSize> x = x11_window_size(window)) {
        return {x->width, x->height};
    }
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {w, h};
}

class SdlGlContext final : public render::gpu::GlContext {
public:
    explicit SdlGlContext(std::shared_ptr<SdlWindowHandle> handle) : handle_(std::move(handle)) {}
    bool make_current() override { return SDL_GL_MakeCurrent(handle_->window, handle_->gl) == 0; }
    std::string describe() const override {
        const char* driver = SDL_GetCurrentVideoDriver();
        return std::string("SDL ") + (driver != nullptr ? driver : "") + " window";
    }
    void swap_buffers() override { SDL_GL_SwapWindow(handle_->window); }
    bool set_swap_interval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    std::pair<std::uint32_t, std::uint32_t> drawable_size() const override {
        const auto [w, h] = drawable_pixels(handle_->window);
        return {static_cast<std::uint32_t>(std::max(w, 0)),
                static_cast<std::uint32_t>(std::max(h, 0))};
    }

private:
    std::shared_ptr<SdlWindowHandle> handle_;
};

// A full-screen window where no window manager makes it one: over its
// monitor all the same.
void cover_monitor(SDL_Window* window) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) == 0) {
        (void)x11_cover_unmanaged(window, bounds.x, bounds.y, bounds.w, bounds.h);
    }
}

// Drawable pixels per window unit: SDL's mouse and window sizes are in
// window units, the game's in pixels. An X window's unit is its pixel:
// its two sizes asked of the server one after the other could straddle a
// resize the window manager makes meanwhile (leaving full screen, it puts
// back the window's earlier size), and the ratio of the screen's size to
// the window's would scale the window size asked for up to the screen's.
double pixel_scale(SDL_Window* window) {
    if (x11_window_size(window)) {
        return 1.0;
    }
    const auto [w, h] = window_units(window);
    const auto [pw, ph] = drawable_pixels(window);
    return w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
}

void set_gl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The surface image has its own depth; the back buffer only takes a blit.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

}  // namespace

struct SdlWindowSystem::State {
    bool redraw_requested = false;
    bool exit = false;
    // The newest window: events the script pushes are its events.
    SDL_Window* window = nullptr;
    bool relative_mouse = false;
    // The cursor in window units, as SDL last reported or the script put it.
    int cursor_x = 0;
    int cursor_y = 0;
    std::optional<std::pair<double, double>> cursor_reported;
    std::optional<ModifiersEvent> modifiers_reported;
    // The script's held modifier keys.
    SDL_Keymod script_mods = KMOD_NONE;

    std::string script_file;
    std::optional<TestInputPlayer> script;
    // A script's mark travels through the queue behind the events pushed
    // before it, so it is asked for once they have been handled.
    Uint32 mark_event = 0;
    std::deque<std::string> marks;

    // A window size asked for and not yet seen on the usable desktop: a
    // window manager frames and places the window after it is asked, and
    // leaves full screen when it comes to it, so the fit is made once it has
    // (keep_on_desktop).
    struct DesktopFit {
        SDL_Window* window = nullptr;
        // Window units.
        int width = 0;
        int height = 0;
        std::pair<int, int> asked{};
        bool moved = false;
        // The size has been asked again since the window manager showed the
        // window framed: one asked while it still held the window full
        // screen may have been dropped, and leaving full screen gives back
        // the window manager's own idea of its size.
        bool asked_framed = false;
    };
    std::optional<DesktopFit> fit;
};

namespace {

class SdlWindow final : public Window {
public:
    SdlWindow(std::shared_ptr<SdlWindowHandle> handle, std::shared_ptr<SdlWindowSystem::State> loop)
        : handle_(std::move(handle)), loop_(std::move(loop)) {}
    ~SdlWindow() override {
        if (loop_->window == handle_->window) {
            loop_->window = nullptr;
        }
        if (loop_->fit && loop_->fit->window == handle_->window) {
            loop_->fit.reset();
        }
    }

    void set_title(const std::string& title) override {
        SDL_SetWindowTitle(handle_->window, title.c_str());
    }
    bool set_grab(GrabMode mode) override {
        // Locked is SDL's relative mode (the cursor stays put, motion comes
        // raw); Confined keeps the cursor inside, put back by warps.
        bool relative = mode == GrabMode::Locked;
        if (SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) != 0 && relative) {
            return false;
        }
        loop_->relative_mouse = relative;
        SDL_SetWindowGrab(handle_->window, mode == GrabMode::Confined ? SDL_TRUE : SDL_FALSE);
        return true;
    }
    void set_cursor_visible(bool visible) override {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    bool set_cursor_position(std::int32_t x, std::int32_t y) override {
        double scale = pixel_scale(handle_->window);
        int wx = static_cast<int>(std::lround(x / scale));
        int wy = static_cast<int>(std::lround(y / scale));
        SDL_WarpMouseInWindow(handle_->window, wx, wy);
        loop_->cursor_x = wx;
        loop_->cursor_y = wy;
        return true;
    }
    DisplayMode inner_size() const override {
        const auto [w, h] = drawable_pixels(handle_->window);
        return {static_cast<std::uint32_t>(std::max(w, 0)),
                static_cast<std::uint32_t>(std::max(h, 0))};
    }
    void set_full_screen(bool on) override {
        SDL_SetWindowFullscreen(handle_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (on) {
            cover_monitor(handle_->window);
        }
    }
    void request_inner_size(std::uint32_t width, std::uint32_t height) override {
        double scale = pixel_scale(handle_->window);
        const int w = std::max(static_cast<int>(std::lround(width / scale)), 1);
        const int h = std::max(static_cast<int>(std::lround(height / scale)), 1);
        std::pair<int, int> asked{w, h};
        if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(display(), &usable) == 0) {
            asked = {std::min(w, std::max(usable.w, 1)), std::min(h, std::max(usable.h, 1))};
        }
        SDL_SetWindowSize(handle_->window, asked.first, asked.second);
        loop_->fit = SdlWindowSystem::State::DesktopFit{handle_->window, w, h, asked};
    }
    void request_redraw() override { loop_->redraw_requested = true; }
    double scale_factor() const override { return pixel_scale(handle_->window); }

    DisplayMode monitor_size() const override {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display(), &bounds) != 0) {
            return {};
        }
        return {static_cast<std::uint32_t>(bounds.w), static_cast<std::uint32_t>(bounds.h)};
    }
    std::vector<DisplayMode> monitor_modes() const override {
        std::vector<DisplayMode> modes;
        // On Windows the monitor's device is asked for its display settings
        // itself, number by number as the system keeps them; elsewhere, and
        // should the system list none, SDL's modes of the display.
        for (const platform::DisplaySize& size :
             platform::monitor_display_sizes(native_window_handle(handle_->window))) {
            modes.push_back({size.width, size.height});
        }
        if (!modes.empty()) {
            return modes;
        }
        int index = display();
        int count = SDL_GetNumDisplayModes(index);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(index, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
                modes.push_back(
                    {static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h)});
            }
        }
        return modes;
    }
    std::optional<double> refresh_rate_hz() const override {
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(display(), &mode) != 0 || mode.refresh_rate <= 0) {
            return std::nullopt;
        }
        return static_cast<double>(mode.refresh_rate);
    }

    Result<std::shared_ptr<render::gpu::GlContext>> gl_context() override {
        if (context_ == nullptr) {
            set_gl_attributes();
            handle_->gl = SDL_GL_CreateContext(handle_->window);
            // SDL makes the new context current behind the devices' backs.
            render::gpu::forget_current_context();
            if (handle_->gl == nullptr) {
                return err(sdl_error("no OpenGL 4.5 core context for the window"));
            }
            context_ = std::make_shared<SdlGlContext>(handle_);
        }
        return std::shared_ptr<render::gpu::GlContext>(context_);
    }

private:
    int display() const { return std::max(SDL_GetWindowDisplayIndex(handle_->window), 0); }

    std::shared_ptr<SdlWindowHandle> handle_;
    std::shared_ptr<SdlWindowSystem::State> loop_;
    std::shared_ptr<SdlGlContext> context_;
};

// ---- Event translation ----

std::optional<KeyCode> scancode_named(const std::string& name) {
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) {
        return std::nullopt;
    }
    return static_cast<KeyCode>(code);
}

MouseButtonKind button_kind(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButtonKind::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButtonKind::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButtonKind::Middle;
        default:
            return MouseButtonKind::Other;
    }
}

Uint8 sdl_button(MouseButtonKind kind) {
    switch (kind) {
        case MouseButtonKind::Right:
            return SDL_BUTTON_RIGHT;
        case MouseButtonKind::Middle:
            return SDL_BUTTON_MIDDLE;
        default:
            return SDL_BUTTON_LEFT;
    }
}

SDL_Keymod modifier_of(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_LSHIFT:
            return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT:
            return KMOD_RSHIFT;
        case SDL_SCANCODE_LCTRL:
            return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL:
            return KMOD_RCTRL;
        case SDL_SCANCODE_LALT:
            return KMOD_LALT;
        case SDL_SCANCODE_RALT:
            return KMOD_RALT;
        default:
            return KMOD_NONE;
    }
}

ModifiersEvent modifiers_of(Uint16 mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0};
}

bool same_modifiers(const ModifiersEvent& a, const ModifiersEvent& b) {
    return a.shift == b.shift && a.control == b.control && a.alt == b.alt;
}

// The script's events go into SDL's queue as the window's own would.
class ScriptPusher {
public:
    explicit ScriptPusher(SdlWindowSystem::State& state) : s_(state) {}

    void operator()(const ScriptKeyPress& press) {
        std::vector<SDL_Scancode> mods;
        if (press.control) {
            mods.push_back(SDL_SCANCODE_LCTRL);
        }
        if (press.shift) {
            mods.push_back(SDL_SCANCODE_LSHIFT);
        }
        if (press.alt) {
            mods.push_back(SDL_SCANCODE_LALT);
        }
        for (SDL_Scancode mod : mods) {
            key(mod, true);
        }
        key(static_cast<SDL_Scancode>(press.key), true);
        key(static_cast<SDL_Scancode>(press.key), false);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
            key(*it, false);
        }
    }
    void operator()(const ScriptKeyDown& down) { key(static_cast<SDL_Scancode>(down.key), true); }
    void operator()(const ScriptKeyUp& up) { key(static_cast<SDL_Scancode>(up.key), false); }
    void operator()(const ScriptText& text) {
        // SDL carries text in pieces of under 32 bytes, cut between characters.
        std::string_view rest = text.text;
        while (!rest.empty()) {
            std::size_t n = std::min<std::size_t>(rest.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
            while (n < rest.size() && n > 0 &&
                   (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) {
                --n;
            }
            SDL_Event e{};
            e.text.type = SDL_TEXTINPUT;
            e.text.timestamp = SDL_GetTicks();
            e.text.windowID = window_id();
            std::copy_n(rest.data(), n, e.text.text);
            e.text.text[n] = '\0';
            SDL_PushEvent(&e);
            rest.remove_prefix(n);
        }
    }
    void operator()(const ScriptMove& move) {
        motion(move.x - s_.cursor_x, move.y - s_.cursor_y, true);
    }
    void operator()(const ScriptMotion& m) { motion(m.dx, m.dy, !s_.relative_mouse); }
    void operator()(const ScriptButton& b) {
        SDL_Event e{};
        e.button.type = b.pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.timestamp = SDL_GetTicks();
        e.button.windowID = window_id();
        e.button.button = sdl_button(b.button);
        e.button.state = b.pressed ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = s_.cursor_x;
        e.button.y = s_.cursor_y;
        SDL_PushEvent(&e);
    }
    void operator()(const ScriptWheel& w) {
        SDL_Event e{};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.timestamp = SDL_GetTicks();
        e.wheel.windowID = window_id();
        e.wheel.y = static_cast<Sint32>(w.lines);
        e.wheel.preciseY = w.lines;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    void operator()(const ScriptClose&) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.timestamp = SDL_GetTicks();
        e.window.windowID = window_id();
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
    }
    void operator()(const ScriptMark& mark) {
        s_.marks.push_back(mark.path_without_extension);
        SDL_Event e{};
        e.user.type = s_.mark_event;
        e.user.timestamp = SDL_GetTicks();
        e.user.windowID = window_id();
        SDL_PushEvent(&e);
    }
    void operator()(const ScriptFocus& f) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.timestamp = SDL_GetTicks();
        e.window.windowID = window_id();
        e.window.event = f.focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
    }
    // The window's thread stops answering anything, for good: what a driver
    // that never returns does to it. Said first, so that a test acts on
    // the frozen window alone.
    void operator()(const ScriptFreeze&) {
        std::fputs("test input: freezing the window\n", stderr);
        std::fflush(stderr);
        std::mutex never;
        std::condition_variable woken;
        std::unique_lock<std::mutex> held(never);
        woken.wait(held, [] { return false; });
    }
    // Waits are the player's, not events.
    void operator()(const ScriptWaitFrames&) {}
    void operator()(const ScriptWaitMs&) {}
    void operator()(const ScriptWaitTicks&) {}
    void operator()(const ScriptWaitFile&) {}

private:
    Uint32 window_id() const { return s_.window != nullptr ? SDL_GetWindowID(s_.window) : 0; }

    void key(SDL_Scancode code, bool pressed) {
        if (SDL_Keymod mod = modifier_of(code); mod != KMOD_NONE) {
            s_.script_mods =
                static_cast<SDL_Keymod>(pressed ? (s_.script_mods | mod) : (s_.script_mods & ~mod));
        }
        SDL_Event e{};
        e.key.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.timestamp = SDL_GetTicks();
        e.key.windowID = window_id();
        e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = static_cast<Uint16>(s_.script_mods);
        SDL_PushEvent(&e);
    }

    void motion(int dx, int dy, bool cursor_moves) {
        if (cursor_moves) {
            s_.cursor_x += dx;
            s_.cursor_y += dy;
        }
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.timestamp = SDL_GetTicks();
        e.motion.windowID = window_id();
        e.motion.x = s_.cursor_x;
        e.motion.y = s_.cursor_y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }

    SdlWindowSystem::State& s_;
};

class EventTranslator {
public:
    EventTranslator(SdlWindowSystem& system, SdlWindowSystem::State& state, LoopHandler& handler)
        : system_(system), s_(state), handler_(handler) {}

    void dispatch(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                // Ctrl-C and the session's end: SDL's last-window quit is off.
                send(CloseRequestedEvent{});
                break;
            case SDL_WINDOWEVENT:
                window(e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(e.key);
                break;
            case SDL_TEXTINPUT:
                send(TextEvent{e.text.text});
                break;
            case SDL_MOUSEMOTION:
                mouse_motion(e.motion);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                send(MouseButtonEvent{button_kind(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                                      std::max<std::uint8_t>(e.button.clicks, 1)});
                break;
            case SDL_MOUSEWHEEL: {
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                send(WheelEvent{false, e.wheel.preciseX * flip, e.wheel.preciseY * flip});
                break;
            }
            default:
                if (e.type == s_.mark_event && !s_.marks.empty()) {
                    std::string path = std::move(s_.marks.front());
                    s_.marks.pop_front();
                    handler_.request_mark(path);
                }
                break;
        }
    }

private:
    void send(const WindowEvent& event) { handler_.window_event(system_, event); }

    void window(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                SDL_Window* window = SDL_GetWindowFromID(w.windowID);
                int pw = w.data1;
                int ph = w.data2;
                if (window != nullptr) {
                    std::tie(pw, ph) = drawable_pixels(window);
                }
                send(ResizedEvent{static_cast<std::uint32_t>(std::max(pw, 0)),
                                  static_cast<std::uint32_t>(std::max(ph, 0))});
                break;
            }
            case SDL_WINDOWEVENT_CLOSE:
                send(CloseRequestedEvent{});
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                send(FocusEvent{true});
                // Keys held meanwhile send no press of their own; only the
                // modifiers are read again.
                modifiers(static_cast<Uint16>(SDL_GetModState()));
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                send(FocusEvent{false});
                break;
            case SDL_WINDOWEVENT_LEAVE:
                s_.cursor_reported.reset();
                send(CursorLeftEvent{});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                s_.redraw_requested = true;
                break;
            default:
                break;
        }
    }

    void key(const SDL_KeyboardEvent& k) {
        KeyboardEvent event;
        event.key = static_cast<KeyCode>(k.keysym.scancode);
        event.pressed = k.type == SDL_KEYDOWN;
        event.repeat = k.repeat != 0;
        event.synthetic = false;
        // SDL queues a key's text right after its press: that text is the key's.
        SDL_Event next;
        if (event.pressed &&
            SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT) {
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            event.text = std::string(next.text.text);
        }
        send(event);
        modifiers(k.keysym.mod);
    }

    void modifiers(Uint16 mod) {
        ModifiersEvent now = modifiers_of(mod);
        if (!s_.modifiers_reported.has_value() || !same_modifiers(*s_.modifiers_reported, now)) {
            s_.modifiers_reported = now;
            send(now);
        }
    }

    void mouse_motion(const SDL_MouseMotionEvent& m) {
        s_.cursor_x = m.x;
        s_.cursor_y = m.y;
        SDL_Window* window = SDL_GetWindowFromID(m.windowID);
        double scale = window != nullptr ? pixel_scale(window) : 1.0;
        std::pair<double, double> at{m.x * scale, m.y * scale};
        if (s_.cursor_reported != at) {
            s_.cursor_reported = at;
            send(CursorMovedEvent{at.first, at.second});
        }
        if (m.xrel != 0 || m.yrel != 0) {
            handler_.device_event(system_, MouseMotionEvent{static_cast<double>(m.xrel),
                                                            static_cast<double>(m.yrel)});
        }
    }

    SdlWindowSystem& system_;
    SdlWindowSystem::State& s_;
    LoopHandler& handler_;
};

// A window asked for a size is never larger than the usable desktop (the
// monitor less the panels a window manager keeps) with its frame, and its
// frame lies on it: checked before each redraw until the window is seen so.
// The fit ends with a new full-screen switch or where the window's frame
// cannot be known (a window neither of X11 nor of Windows).
void keep_on_desktop(SdlWindowSystem::State& s) {
    if (!s.fit) {
        return;
    }
    SdlWindowSystem::State::DesktopFit& fit = *s.fit;
    SDL_Window* window = fit.window;
    const std::optional<XWindowFrame> frame = x11_window_frame(window);
    SDL_Rect usable{};
    if (!frame || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 ||
        SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable) != 0) {
        s.fit.reset();
        return;
    }
    if (frame->full_screen) {
        return;
    }
    const int frame_w = frame->left + frame->right;
    const int frame_h = frame->top + frame->bottom;
    const std::pair<int, int> want{std::max(std::min(fit.width, usable.w - frame_w), 1),
                                   std::max(std::min(fit.height, usable.h - frame_h), 1)};
    if (window_units(window) != want) {
        if (fit.asked != want || !fit.asked_framed) {
            fit.asked = want;
            fit.asked_framed = true;
            SDL_SetWindowSize(window, want.first, want.second);
        }
        return;
    }
    const int x = std::clamp(frame->x, usable.x,
                             std::max(usable.x, usable.x + usable.w - want.first - frame_w));
    const int y = std::clamp(frame->y, usable.y,
                             std::max(usable.y, usable.y + usable.h - want.second - frame_h));
    if (x != frame->x || y != frame->y) {
        if (!fit.moved) {
            fit.moved = true;
            x11_move_frame(window, x, y);
        }
        return;
    }
    s.fit.reset();
}

}  // namespace

std::optional<KeyCode> sdl_scancode_from_name(const std::string& name) {
    return scancode_named(name);
}

void start_sdl_before_threads() {
    // SDL's first subsystem connects to the session's message bus once a
    // process. Where the environment names no bus, libdbus forks to launch
    // one, and a child forked while another thread held an allocator's lock
    // (the sanitizers' allocator keeps it locked in the child) never reaches
    // its exec: the start would wait for it for ever. The window and the
    // sound start their own subsystems later, over these events.
    static const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    (void)started;
}

SdlWindowSystem::SdlWindowSystem(std::shared_ptr<State> state) : state_(std::move(state)) {}
SdlWindowSystem::~SdlWindowSystem() = default;

Result<std::unique_ptr<SdlWindowSystem>> SdlWindowSystem::create(const platform::EnvLookup& env) {
    // Video starts once a process and stays: windows are handed from one
    // owner to the next, and the audio output starts its own subsystem.
    static const bool video_started = [] {
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    if (!video_started) {
        return err(sdl_error("SDL video"));
    }
    SDL_StartTextInput();
    auto state = std::make_shared<State>();
    if (std::optional<std::string> file = env("KR_TEST_INPUT");
        file.has_value() && !file->empty()) {
        state->script_file = *file;
        auto text = platform::read_whole_file(*file);
        if (!text.ok()) {
            std::fprintf(stderr, "test input %s: %s\n", file->c_str(), text.error().c_str());
        } else {
            std::filesystem::path dir = std::filesystem::absolute(*file).parent_path();
            state->script.emplace(parse_test_input(*text, dir, scancode_named));
            state->mark_event = SDL_RegisterEvents(1);
        }
    }
    return std::unique_ptr<SdlWindowSystem>(new SdlWindowSystem(std::move(state)));
}

Result<std::shared_ptr<Window>> SdlWindowSystem::create_window(const WindowAttributes& a) {
    set_gl_attributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (a.full_screen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow(
        a.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        static_cast<int>(std::max(a.width, 1u)), static_cast<int>(std::max(a.height, 1u)), flags);
    if (window == nullptr) {
        return err(std::string(SDL_GetError()));
    }
    auto handle = std::make_shared<SdlWindowHandle>();
    handle->window = window;
    if (a.icon_rgba.has_value() && a.icon_width > 0 && a.icon_height > 0 &&
        a.icon_rgba->size() >= std::size_t{a.icon_width} * a.icon_height * 4) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(a.icon_rgba->data()), static_cast<int>(a.icon_width),
            static_cast<int>(a.icon_height), 32, static_cast<int>(a.icon_width * 4),
            SDL_PIXELFORMAT_RGBA32);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    state_->window = window;
    if (a.full_screen) {
        cover_monitor(window);
    } else {
        const int w = std::max(static_cast<int>(a.width), 1);
        const int h = std::max(static_cast<int>(a.height), 1);
        state_->fit = State::DesktopFit{window, w, h, {w, h}};
    }
    return std::shared_ptr<Window>(std::make_shared<SdlWindow>(std::move(handle), state_));
}

void SdlWindowSystem::exit_loop() {
    state_->exit = true;
}

void SdlWindowSystem::request_redraw() {
    state_->redraw_requested = true;
}

void SdlWindowSystem::run_event_loop(LoopHandler& handler) {
    State& s = *state_;
    EventTranslator translate(*this, s, handler);
    ScriptPusher push(s);
    handler.on_resumed(*this);
    while (!s.exit) {
        if (s.script.has_value()) {
            for (const ScriptStep& step : s.script->take_due(std::chrono::steady_clock::now())) {
                std::visit(push, step);
            }
            if (std::optional<std::string> error = s.script->take_error()) {
                std::fprintf(stderr, "test input %s: %s\n", s.script_file.c_str(), error->c_str());
            }
        }
        SDL_Event event;
        int have = 0;
        if (s.redraw_requested) {
            have = SDL_PollEvent(&event);
        } else if (s.script.has_value() && s.script->waits_for_file()) {
            have = SDL_WaitEventTimeout(&event, kFileWaitPollMs);
        } else if (s.script.has_value() && s.script->deadline().has_value()) {
            auto left = *s.script->deadline() - std::chrono::steady_clock::now();
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            have =
                SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<long long>(ms, 0, 1000)));
        } else {
            have = SDL_WaitEvent(&event);
        }
        while (have != 0 && !s.exit) {
            translate.dispatch(event);
            have = s.exit ? 0 : SDL_PollEvent(&event);
        }
        if (s.exit) {
            break;
        }
        if (s.redraw_requested) {
            s.redraw_requested = false;
            keep_on_desktop(s);
            const std::uint64_t ticks_before = handler.game_ticks();
            handler.window_event(*this, RedrawRequestedEvent{});
            if (s.script.has_value()) {
                // A game started in this frame counts from none.
                const std::uint64_t ticks = handler.game_ticks();
                s.script->game_stepped(ticks >= ticks_before ? ticks - ticks_before : ticks);
                s.script->frame_drawn();
            }
        }
    }
    handler.loop_exiting(*this);
}

}  // namespace kr::engine
