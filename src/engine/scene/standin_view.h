#pragma once

// Stands in for the headers of the chase camera, the projectile sprites, the
// scene resources, the shape instances and the animated instances until they
// land: the agreed declarations only, definitions in standin_view.cpp.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/game.h"
#include "game/vec.h"
#include "gameplay/object_registry.h"
#include "render/dynamic_instance.h"
#include "render/mat4.h"
#include "render/pose.h"
#include "render/sprite_instance.h"

namespace kr::render::scene {
struct InstanceLighting {
    std::vector<IflState> material_times;
    std::uint8_t light_kind = 0;
};
}  // namespace kr::render::scene

namespace kr::engine {

struct HostContext;

struct CameraValues {
    float cam_focus_dist = 10.1f;
    float cam_focus_up_dist = 0.9f;
    float cam_backup_dist = 6.2f;
    float cam_float_height = 6.22f;
    float cam_smooth = 0.33f;
    float cam_smooth_turn = 0.77f;
    float cam_smooth_up = 0.75f;
    float cam_fov = 90.0f;
    float floor = 0.0f;
};
struct CameraTransform {
    game::Vec3 right, forward, up, position;
};
CameraValues camera_settings(const Game&, game::EntityId tank);
std::optional<CameraTransform> update_chase_camera(Game&, bool aim, gameplay::ObjectId local_object,
                                                   double now_ms, float alpha);

std::vector<render::SpriteInstance> build_projectile_sprites(const Game&, float alpha);

struct EmitterSource {
    render::Mat4 transform;
    std::string emitter;
    std::uint32_t source_id = 0;
    game::Vec3 velocity;
};
std::vector<EmitterSource> update_damage_emitters(const HostContext&);

std::pair<std::vector<render::DynamicInstance>, std::vector<std::vector<render::IflState>>>
build_moving_instances(const HostContext&);
std::pair<std::vector<render::DynamicInstance>, std::vector<render::scene::InstanceLighting>>
build_map_object_instances(const HostContext&);

}  // namespace kr::engine
