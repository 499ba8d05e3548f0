/*
 * Asks SDL for the system handle behind a window, which is to be had in the Windows build alone.
 */
#include "engine/window/native_window.h"

#ifdef _WIN32
#include <SDL.h>
#include <SDL_syswm.h>
#endif

namespace kr::engine {

void* native_window_handle(SDL_Window* window) {
#ifdef _WIN32
    SDL_SysWMinfo info;
    // SDL reads the version in the record first and refuses the query without it.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WINDOWS) {
        return nullptr;
    }
    return info.info.win.window;
#else
    (void)window;
    return nullptr;
#endif
}

}  // namespace kr::engine
