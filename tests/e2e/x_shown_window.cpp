/*
 * Finds another process's window by the start of its title, reads its place and pixels, and sends
 * it pointer and key input. Each public call opens its own display connection through
 * TitledWindow, searches the window tree from the root, works on the window found and closes the
 * connection on return. Server refusals arrive through an error handler that sets one shared flag,
 * which is cleared when a connection opens. That flag means something only after a sync, so the
 * calls sync before they read it.
 */
#include "x_shown_window.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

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
    // Zero means the query failed, for example because `parent` has just gone; its subtree then
    // counts as holding no match.
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        // The name is Xlib's memory, so it is copied into a string for the comparison and freed
        // whether or not it matches.
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            const bool titled = std::string(name).starts_with(title);
            XFree(name);
            // IsViewable asks more than being mapped: the ancestors must be mapped too, so a
            // window inside a hidden parent is passed over.
            if (titled && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        // Window managers often put a program's window inside a frame of their own, so the titled
        // window may lie below the root's direct children.
        if (found == 0) {
            found = find_titled(display, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// The display, opened with the server's refusals noted, and on it the
// mapped window titled so; closed at the end.
struct TitledWindow {
    Display* display = nullptr;
    Window window = 0;

    TitledWindow(const std::string& title, std::string& error) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            error = "no X display";
            return;
        }
        // Xlib's default handler ends the process. The handler is process-wide, and the flag is
        // cleared here so that an earlier call's refusal does not count against this one.
        XSetErrorHandler(note_refusal);
        x_refused = false;
        window = find_titled(display, DefaultRootWindow(display), title);
        if (window == 0) {
            error = "no window titled " + title;
        }
    }
    ~TitledWindow() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    // A copy would close the same display a second time.
    TitledWindow(const TitledWindow&) = delete;
    TitledWindow& operator=(const TitledWindow&) = delete;

    // What was asked reached the server; else the reason in `error`.
    bool sent(std::string& error) const {
        // Requests are buffered and errors come back later. XSync waits until the server has
        // handled them all, so the flag is settled before it is read; False keeps queued events.
        XSync(display, False);
        if (x_refused) {
            error = "the X server refused the input";
        }
        return !x_refused;
    }
};

// The pointer moved to (x, y) in the window titled so, then the button
// clicked there when `click`.
bool pointer_to(const std::string& title, int x, int y, bool click, std::string& error) {
    const TitledWindow t(title, error);
    int rx = 0;
    int ry = 0;
    Window child = 0;
    if (t.window == 0) {
        return false;
    }
    // The test extension takes root coordinates. With the window's inside at (100, 50), the point
    // (10, 20) becomes (110, 70).
    if (XTranslateCoordinates(t.display, t.window, DefaultRootWindow(t.display), x, y, &rx, &ry,
                              &child) == 0) {
        error = "the window cannot be asked";
        return false;
    }
    XTestFakeMotionEvent(t.display, DefaultScreen(t.display), rx, ry, CurrentTime);
    if (click) {
        XTestFakeButtonEvent(t.display, 1, True, CurrentTime);
        XTestFakeButtonEvent(t.display, 1, False, CurrentTime);
    }
    return t.sent(error);
}

}  // namespace

std::optional<ShownWindow> shown_window(const std::string& title, std::string& error) {
    const TitledWindow t(title, error);
    if (t.window == 0) {
        return std::nullopt;
    }
    Display* display = t.display;
    const Window window = t.window;
    std::optional<ShownWindow> shown;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    Window child = 0;
    ShownWindow s;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, root, 0, 0, &s.x, &s.y, &child) == 0) {
        error = "the window cannot be asked";
    } else {
        s.width = attributes.width;
        s.height = attributes.height;
        s.screen_width = DisplayWidth(display, DefaultScreen(display));
        s.screen_height = DisplayHeight(display, DefaultScreen(display));
        // The server keeps no pixels of what is off the screen.
        s.visible_width = std::clamp(s.screen_width - std::max(s.x, 0), 0, s.width);
        // On a screen 1080 high, a window 400 high at y 900 shows 180 rows; at y 1200 the
        // difference is -120, which is clamped to 0.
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
                    // Pixels are appended row by row, the order `ShownWindow::at` indexes by; the
                    // mask drops whatever lies above the low 24 bits.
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
    return shown;
}

bool press_keys(const std::string& title, const std::vector<std::string>& chords,
                std::string& error) {
    const TitledWindow t(title, error);
    if (t.window == 0) {
        return false;
    }
    // The server delivers key events to the focused window, so this request must go before the key
    // presses.
    XSetInputFocus(t.display, t.window, RevertToParent, CurrentTime);
    for (const std::string& chord : chords) {
        std::vector<KeyCode> keys;
        // For "Control_L+p" the first pass takes 0 to 9 and moves on to 10, the second takes "p"
        // and sets `from` to 12, past the size of 11. A trailing "+" gives an empty name, which is
        // refused below.
        for (std::size_t from = 0; from <= chord.size();) {
            const std::size_t plus = std::min(chord.find('+', from), chord.size());
            const std::string name = chord.substr(from, plus - from);
            const KeySym sym = XStringToKeysym(name.c_str());
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(t.display, sym);
            // Zero covers both an unknown name and a key missing from the keyboard's map. The
            // whole chord is resolved before its first press, so a bad name leaves none of its
            // keys held down.
            if (code == 0) {
                error = "no key named " + name;
                return false;
            }
            keys.push_back(code);
            from = plus + 1;
        }
        for (const KeyCode code : keys) {
            XTestFakeKeyEvent(t.display, code, True, CurrentTime);
        }
        for (auto code = keys.rbegin(); code != keys.rend(); ++code) {
            XTestFakeKeyEvent(t.display, *code, False, CurrentTime);
        }
    }
    return t.sent(error);
}

bool point_window(const std::string& title, int x, int y, std::string& error) {
    return pointer_to(title, x, y, false, error);
}

bool click_window(const std::string& title, int x, int y, std::string& error) {
    return pointer_to(title, x, y, true, error);
}

}  // namespace kr::test
