#pragma once

#include <cstdint>
#include <string_view>

#include "shell/vars.h"

// The window's video mode as the settings hold it, and the earlier game's
// video profile and detail presets.
namespace kr::engine {

struct HostContext;

// The window title becomes `title`; the pending video mode is read from
// video.resolution and video.full_screen; ends with check_video_profile.
void init_video_mode(HostContext& host, std::string_view title);

// Requests a video mode: full_screen 0 is off, 2 keeps the current choice,
// any other value is on.
void set_video_mode(HostContext& host, std::int32_t width, std::int32_t height,
                    std::int32_t bits_per_pixel, std::uint8_t full_screen);

void check_video_profile(HostContext& host);

// Writes the detail preset of video.detail_level (2, 1 or 0); any other
// level writes nothing.
void apply_detail_preset(HostContext& host);

// 0 when the key is unset; a number as it is; a text read as a script
// number.
double get_setting_number(const shell::Vars& vars, std::string_view key);

}  // namespace kr::engine
