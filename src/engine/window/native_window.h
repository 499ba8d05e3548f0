#pragma once

// The system's own handle of an SDL window, for the platform layer's calls
// that ask the system about the window itself. Kept apart because the
// system's headers behind SDL's window-manager record clash with the rest
// of the window code.

struct SDL_Window;

namespace kr::engine {

// The HWND on Windows; null elsewhere, or when SDL cannot say.
void* native_window_handle(SDL_Window* window);

}  // namespace kr::engine
