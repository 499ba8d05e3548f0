#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/setting_keys.h"
#include "shell/vars.h"

// The window's video mode as the settings hold it, and the earlier game's
// video profile and detail presets.
namespace kr::engine {

struct ConsoleLog;
struct FramePart;

// The word the video profile records as its vendor and renderer: the GPU
// layer the game draws with.
inline constexpr std::string_view kRendererMarker = "wgpu";

// The window title becomes `title`; the pending video mode is read from
// video.resolution and video.full_screen; then check_video_profile, and the
// play size (video.sim_resolution and video.shell_resolution, as the options
// set them) becomes the window's size read here where it differs.
void init_video_mode(FramePart& frame, shell::Vars& vars, ConsoleLog& log, std::string_view title);

// Requests a video mode: full_screen 0 is off, 2 keeps the current choice,
// any other value is on.
void set_video_mode(FramePart& frame, shell::Vars& vars, std::int32_t width, std::int32_t height,
                    std::int32_t bits_per_pixel, std::uint8_t full_screen);

// Keeps a profile written by this renderer at the current version; otherwise
// writes the profile's settings afresh with the level-2 detail preset.
void check_video_profile(shell::Vars& vars, ConsoleLog& log);

// Writes the detail preset of video.detail_level (2, 1 or 0); any other
// level writes nothing.
void apply_detail_preset(shell::Vars& vars);

// The settings of one detail level, in the order they are written; empty for
// a level other than 0, 1 and 2.
std::vector<shell::SettingsBatchEntry> detail_preset_entries(int level);

// 0 when the key is unset; a number as it is; a text read as a script
// number.
double get_setting_number(const shell::Vars& vars, std::string_view key);

// Entries of a settings batch of each kind.
shell::SettingsBatchEntry batch_int(std::string_view key, std::int32_t value);
shell::SettingsBatchEntry batch_float(std::string_view key, float value);
shell::SettingsBatchEntry batch_text(std::string_view key, std::string_view text);

}  // namespace kr::engine
