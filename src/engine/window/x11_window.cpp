#include "engine/window/x11_window.h"

#ifdef _WIN32

#include <SDL.h>

// Windows has no X server: no SDL window there is an X11 window, and SDL's
// own sizes are the window's. Its frame (the title bar and the borders the
// system draws) is SDL's too: a window is placed by its client area, which
// the frame surrounds.
namespace kr::engine {

std::optional<XWindowSize> x11_window_size(SDL_Window*) {
    return std::nullopt;
}

std::optional<XWindowFrame> x11_window_frame(SDL_Window* window) {
    XWindowFrame frame;
    // A borderless window has none: SDL answers 0 on each side.
    if (window == nullptr || SDL_GetWindowBordersSize(window, &frame.top, &frame.left,
                                                      &frame.bottom, &frame.right) != 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    frame.x = x - frame.left;
    frame.y = y - frame.top;
    return frame;
}

void x11_move_frame(SDL_Window* window, int x, int y) {
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        SDL_SetWindowPosition(window, x + left, y + top);
    }
}

bool x11_cover_unmanaged(SDL_Window*, int, int, int, int) {
    return false;
}

}  // namespace kr::engine

#else

#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kr::engine {
namespace {

struct XHandle {
    Display* display = nullptr;
    ::Window window = 0;
};

std::optional<XHandle> x_handle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return XHandle{info.info.x11.display, info.info.x11.window};
}

// The 32-bit items of one of a window's properties; empty when absent.
std::vector<long> property_items(Display* display, ::Window window, const char* name, Atom type) {
    std::vector<long> items;
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) {
        return items;
    }
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 64, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

// Whether a window manager runs on the window's screen.
bool managed(const XHandle& x) {
    return !property_items(x.display, DefaultRootWindow(x.display), "_NET_SUPPORTING_WM_CHECK",
                           XA_WINDOW)
                .empty();
}

}  // namespace

std::optional<XWindowSize> x11_window_size(SDL_Window* window) {
    const std::optional<XHandle> x = x_handle(window);
    XWindowAttributes attributes;
    if (!x || XGetWindowAttributes(x->display, x->window, &attributes) == 0) {
        return std::nullopt;
    }
    return XWindowSize{attributes.width, attributes.height};
}

std::optional<XWindowFrame> x11_window_frame(SDL_Window* window) {
    const std::optional<XHandle> x = x_handle(window);
    if (!x) {
        return std::nullopt;
    }
    XWindowFrame frame;
    ::Window child = 0;
    if (XTranslateCoordinates(x->display, x->window, DefaultRootWindow(x->display), 0, 0, &frame.x,
                              &frame.y, &child) == 0) {
        return std::nullopt;
    }
    const std::vector<long> extents =
        property_items(x->display, x->window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() >= 4) {
        frame.left = static_cast<int>(extents[0]);
        frame.right = static_cast<int>(extents[1]);
        frame.top = static_cast<int>(extents[2]);
        frame.bottom = static_cast<int>(extents[3]);
    }
    frame.x -= frame.left;
    frame.y -= frame.top;
    // The state is the window manager's to keep; without one it is only
    // what SDL wrote before the window was shown.
    if (managed(*x)) {
        const Atom full = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", True);
        for (long state : property_items(x->display, x->window, "_NET_WM_STATE", XA_ATOM)) {
            frame.full_screen =
                frame.full_screen || (full != None && static_cast<Atom>(state) == full);
        }
    }
    return frame;
}

void x11_move_frame(SDL_Window* window, int x, int y) {
    // The window's gravity is north-west: a window manager puts the frame's
    // corner where the window is asked to go.
    if (const std::optional<XHandle> handle = x_handle(window)) {
        XMoveWindow(handle->display, handle->window, x, y);
        XFlush(handle->display);
    }
}

bool x11_cover_unmanaged(SDL_Window* window, int x, int y, int width, int height) {
    const std::optional<XHandle> handle = x_handle(window);
    if (!handle || managed(*handle)) {
        return false;
    }
    XMoveResizeWindow(handle->display, handle->window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XRaiseWindow(handle->display, handle->window);
    XFlush(handle->display);
    return true;
}

}  // namespace kr::engine

#endif
