#include "platform/display_settings.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>
#include <vector>

#include <windows.h>

namespace kr::platform {
namespace {

// Under Wine too the primary monitor has settings, the current one among
// them; a window the system does not know stands on the primary monitor.
TEST(DisplaySettings, ThePrimaryMonitorListsItsCurrentSize) {
    DEVMODEW current{};
    current.dmSize = sizeof current;
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
    const DisplaySize now{static_cast<std::uint32_t>(current.dmPelsWidth),
                          static_cast<std::uint32_t>(current.dmPelsHeight)};
    for (void* window : {static_cast<void*>(nullptr), static_cast<void*>(GetDesktopWindow())}) {
        const std::vector<DisplaySize> sizes = monitor_display_sizes(window);
        ASSERT_FALSE(sizes.empty());
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), now), sizes.end())
            << now.width << "x" << now.height;
        for (const DisplaySize& size : sizes) {
            EXPECT_GT(size.width, 0u);
            EXPECT_GT(size.height, 0u);
        }
    }
}

}  // namespace
}  // namespace kr::platform
#endif
