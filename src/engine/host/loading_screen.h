#pragma once

#include <cstdint>
#include <string>

// What the loading screen shows and what the loading phases keep between
// their steps (mission_loader.h).
namespace kr::engine {

struct LoadingScreen {
    // The title and status lines, the bar with the bar's text.
    std::string title_text;
    std::string status_text;
    float progress = 0.0f;
    std::string progress_text = "0";
    // The sequence of the last phase 3, which its acknowledgement echoes once
    // the lighting is done.
    bool lighting_pending = false;
    std::string phase3_sequence;
    // The count of the mission's objects loaded.
    std::uint32_t object_total = 0;
    float object_count = 0.0f;
    // Whether a password went with the last join.
    bool password_sent = false;
    // The mission the server of a joined game plays, as its phase 3 named it
    // (an asset path, or empty).
    std::string mission_path;
    // The mission the last phase 1 named, the same way: known a second or so
    // before the mission's objects arrive.
    std::string named_mission;
};

}  // namespace kr::engine
