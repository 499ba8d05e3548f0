/*
 * Reads the current GL window back from the X server through SDL's native handles, one pixel at a
 * time into a vector, with failures reported as text beside an empty result.
 */
#include "x_window_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kr::test {

std::vector<std::uint32_t> x_window_pixels(std::uint32_t width, std::uint32_t height,
                                           std::string& error) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::vector<std::uint32_t> pixels;
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        error = std::string("not an X11 window: ") + SDL_GetError();
        return pixels;
    }
    // Waits until the server has handled the requests already sent on this connection, so the
    // image includes them.
    XSync(info.info.x11.display, False);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, width, height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        error = "XGetImage failed";
        return pixels;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            // Keeps the low 24 bits; a 32-bit pixel may carry padding or alpha above them.
            pixels.push_back(static_cast<std::uint32_t>(p & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace kr::test
