/*
 * The functions here have empty bodies, and get_setting_number gives 0.0 for every key without
 * looking at the Vars.
 */
#include "engine/video_mode.h"

#include "engine/host.h"

namespace kr::engine {

void init_video_mode(HostContext&, std::string_view) {}

void set_video_mode(HostContext&, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) {}

void check_video_profile(HostContext&) {}

void apply_detail_preset(HostContext&) {}

double get_setting_number(const shell::Vars&, std::string_view) {
    return 0.0;
}

}  // namespace kr::engine
