// Stand-ins for the other parts of the scene presentation until they land:
// the game shows no tanks, no HUD and no preload.

#include "engine/window/standin_frame.h"

namespace kr::render::scene {
void log_texture_cache_sizes(RenderShared&) {}
void log_preload_total(RenderShared&, std::int64_t) {}
}  // namespace kr::render::scene

namespace kr::engine {

SceneResources collect_scene_resources(const HostContext&) {
    return {};
}

bool read_aim_mode(const HostContext&) {
    return false;
}

std::optional<float> local_tank_camera_fov(const HostContext&) {
    return std::nullopt;
}

std::optional<WorldFrame> prepare_world_for_frame(HostContext&) {
    return std::nullopt;
}

std::optional<menu::HudView> build_game_view(HostContext&, std::uint32_t, std::uint32_t,
                                             std::uint64_t, const std::optional<CameraPose>&,
                                             float) {
    return std::nullopt;
}

}  // namespace kr::engine
