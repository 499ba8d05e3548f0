#pragma once

// Stand-ins for the declarations of the scene presentation's other parts,
// with the names and signatures agreed between them, so that the game frame
// builds before they land. At the merge this file goes and scene_layers.cpp
// includes in its place:
//   engine/scene/game_view.h, engine/scene/scene_resources.h,
//   render/scene/mission_scene.h, src/menu/hud_view.h.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "game/vec.h"
#include "render/dynamic_instance.h"
#include "render/mat4.h"
#include "render/render_shared.h"
#include "render/sprite_instance.h"

namespace kr::menu {
struct HudView {};
}  // namespace kr::menu

namespace kr::render::scene {
struct InstanceLighting {
    std::vector<IflState> material_times;
    std::uint8_t light_kind = 0;
};
void log_texture_cache_sizes(RenderShared& shared);
void log_preload_total(RenderShared& shared, std::int64_t started_us);
}  // namespace kr::render::scene

namespace kr::engine {

struct SceneResources {
    std::vector<std::filesystem::path> shapes, textures;
};
SceneResources collect_scene_resources(const HostContext& host);

struct EmitterSource {
    render::Mat4 transform;
    std::string emitter;
    std::uint32_t source_id = 0;
    game::Vec3 velocity;
};

struct CameraPose {
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};

struct WorldFrame {
    std::vector<render::DynamicInstance> moving_instances;
    std::vector<std::vector<render::IflState>> moving_material_times;
    std::vector<render::DynamicInstance> map_object_instances;
    std::vector<render::scene::InstanceLighting> map_object_lighting;
    std::vector<render::SpriteInstance> sprites;
    std::vector<EmitterSource> damage_emitters;
    CameraPose camera;
    float fov = 90.0f;
};

bool read_aim_mode(const HostContext& host);
std::optional<float> local_tank_camera_fov(const HostContext& host);
std::optional<WorldFrame> prepare_world_for_frame(HostContext& host);
std::optional<menu::HudView> build_game_view(HostContext& host, std::uint32_t width,
                                             std::uint32_t height, std::uint64_t time_ms,
                                             const std::optional<CameraPose>& camera, float fov);

}  // namespace kr::engine
