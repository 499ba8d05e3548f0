#include "x_shown_window.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kr::test {
namespace {

// A request the server refuses (the window went away meanwhile) is an
// answer here, not the end of the test program.
bool x_refused = false;
int note_refusal(Display*, XErrorEvent*) {
    x_refused = true;
    return 0;
}

// The first viewable window under `parent`, depth first, titled so.
Window find_titled(Display* display, Window parent, const std::string& title) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            const bool titled = std::string(name).starts_with(title);
            XFree(name);
            if (titled && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (found == 0) {
            found = find_titled(display, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

std::optional<ShownWindow> shown_window(const std::string& title, std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "no X display";
        return std::nullopt;
    }
    XSetErrorHandler(note_refusal);
    x_refused = false;
    std::optional<ShownWindow> shown;
    const Window root = DefaultRootWindow(display);
    const Window window = find_titled(display, root, title);
    XWindowAttributes attributes;
    Window child = 0;
    ShownWindow s;
    if (window == 0) {
        error = "no window titled " + title;
    } else if (XGetWindowAttributes(display, window, &attributes) == 0 ||
               XTranslateCoordinates(display, window, root, 0, 0, &s.x, &s.y, &child) == 0) {
        error = "the window cannot be asked";
    } else {
        s.width = attributes.width;
        s.height = attributes.height;
        s.screen_width = DisplayWidth(display, DefaultScreen(display));
        s.screen_height = DisplayHeight(display, DefaultScreen(display));
        // The server keeps no pixels of what is off the screen.
        s.visible_width = std::clamp(s.screen_width - std::max(s.x, 0), 0, s.width);
        s.visible_height = std::clamp(s.screen_height - std::max(s.y, 0), 0, s.height);
        XImage* image =
            s.visible_width > 0 && s.visible_height > 0
                ? XGetImage(display, window, 0, 0, static_cast<unsigned>(s.visible_width),
                            static_cast<unsigned>(s.visible_height), AllPlanes, ZPixmap)
                : nullptr;
        XSync(display, False);
        if (image == nullptr || x_refused) {
            error = "XGetImage failed";
        } else {
            s.pixels.reserve(static_cast<std::size_t>(s.visible_width) *
                             static_cast<std::size_t>(s.visible_height));
            for (int y = 0; y < s.visible_height; ++y) {
                for (int x = 0; x < s.visible_width; ++x) {
                    s.pixels.push_back(
                        static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
                }
            }
            shown = std::move(s);
        }
        if (image != nullptr) {
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return shown;
}

}  // namespace kr::test
