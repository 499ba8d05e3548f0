#pragma once

#include <cstdint>
#include <vector>

// The full-screen sizes a monitor offers, asked of the system itself where
// the window library's own list may leave some out.
namespace kr::platform {

struct DisplaySize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const DisplaySize&) const = default;
};

// The size of every display setting of the monitor that holds the native
// window (on Windows its HWND; null: the primary monitor), in the order the
// system numbers them, duplicates kept: on Windows the display settings of
// the monitor's device, numbered from 0 until the system has no more. Empty
// where the monitor cannot be found, and on the other systems, whose window
// library lists the modes itself.
std::vector<DisplaySize> monitor_display_sizes(void* native_window);

}  // namespace kr::platform
