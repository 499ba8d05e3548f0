// SDL2 behind the window seam: windows with their GL context, cursor grabs,
// the monitor's modes and the window kept on the usable desktop.
#include "engine/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/window/native_window.h"
#include "engine/window/sdl_window_state.h"
#include "engine/window/x11_window.h"
#include "platform/display_settings.h"

namespace kr::engine {

namespace {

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

}  // namespace

std::string sdl_error(const std::string& what) {
    const char* error = SDL_GetError();
    return what + ": " + (error != nullptr && *error != '\0' ? error : "unknown SDL error");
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

namespace {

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

}  // namespace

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

}  // namespace kr::engine
