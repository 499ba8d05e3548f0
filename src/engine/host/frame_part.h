#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the host keeps for the window's frames: the display and the video
// options, the frame's clocks and the requests the frame carries out.
namespace kr::engine {

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const DisplayMode&) const = default;
};

struct DisplayState {
    std::string title = "Korvel";
    std::vector<DisplayMode> full_screen_modes;
    DisplayMode desktop{1920, 1080};
    DisplayMode window{800, 600};
    std::uint32_t bit_depth = 32;
    bool full_screen = false;
    // Started with the windowed switch.
    bool windowed_start = false;
};

struct FramePart {
    // What HostHooks::platform_name reports: the system the host runs on.
    std::string platform_name;
    DisplayState display;
    // Set whenever the loaded mission changes (loaded, unloaded, joined) and
    // by a new window over a loaded mission; the next windowed frame
    // rebuilds its scene and clears it.
    bool scene_rebuild_requested = false;

    std::optional<std::uint64_t> clock_ms;
    // The display time in ms of the frame being drawn, which the frame step
    // records; the game view falls back to the session clock without it.
    std::optional<double> display_ms;
    float interpolation = 1.0f;
    bool aged = false;

    // For the window code: the vertical-sync flag, whether the video options
    // changed, and the window size and full-screen switch the options last
    // asked for (always 32 bits per pixel).
    bool vsync = false;
    bool video_settings_changed = false;
    std::optional<DisplayMode> requested_video_mode;
    bool requested_full_screen = false;
    // The mode in `display` changed and waits for the window to apply it;
    // `video_initialised` is set by the client's video set-up, before which
    // the legacy dialogs are left alone.
    bool video_mode_pending = false;
    bool video_initialised = false;
};

}  // namespace kr::engine
