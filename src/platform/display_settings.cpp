/*
 * Lists a monitor's screen sizes: on Windows it finds the window's monitor and walks its device's
 * settings by number; elsewhere the list is empty.
 */
#include "platform/display_settings.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kr::platform {

#ifdef _WIN32

std::vector<DisplaySize> monitor_display_sizes(void* native_window) {
    std::vector<DisplaySize> sizes;
    const HMONITOR monitor =
        MonitorFromWindow(static_cast<HWND>(native_window), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFOEXW info{};
    // GetMonitorInfoW tells by this size that the structure has room for the device name.
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        return sizes;
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    for (DWORD number = 0; EnumDisplaySettingsW(info.szDevice, number, &mode); ++number) {
        if (mode.dmPelsWidth > 0 && mode.dmPelsHeight > 0) {
            sizes.push_back({static_cast<std::uint32_t>(mode.dmPelsWidth),
                             static_cast<std::uint32_t>(mode.dmPelsHeight)});
        }
        // Cleared so that nothing of the last setting carries into the next call.
        mode = DEVMODEW{};
        mode.dmSize = sizeof mode;
    }
    return sizes;
}

#else

std::vector<DisplaySize> monitor_display_sizes(void* native_window) {
    (void)native_window;
    return {};
}

#endif

}  // namespace kr::platform
