#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "engine/scene/projectile_sprites.h"
#include "engine/scene/scene_resources.h"
#include "engine/scene/shape_instances.h"
#include "engine/world/chase_camera.h"
#include "menu/hud_view.h"
#include "render/device_setup.h"
#include "render/dynamic_instance.h"
#include "render/pose.h"
#include "render/scene/animated_instances.h"
#include "render/sprite_instance.h"
#include "shell/vars.h"

// The frame's view of the running game: whether aim mode is on, the 3D view
// of the world (camera, field of view, shape instances, sprites with the
// reticle, damage emitters) and the HUD's record of the frame. Everything is
// read from the host each frame; the only state written is the clock's
// shown flags in the client's HUD state and the host's reticle point and
// reticle smoothing.
namespace kr::engine {

// The 3D view of one frame of the running game.
struct WorldFrame {
    // Tanks, mounted brains, shape projectiles and flags, with their
    // material times.
    std::vector<render::DynamicInstance> moving_instances;
    std::vector<std::vector<render::IflState>> moving_material_times;
    // Power-ups and boost pads with their lighting.
    std::vector<render::DynamicInstance> map_object_instances;
    std::vector<render::scene::InstanceLighting> map_object_lighting;
    // The projectile sprites, then the reticle's.
    std::vector<render::SpriteInstance> sprites;
    std::vector<EmitterSource> damage_emitters;
    render::CameraPose camera;
    // Horizontal, degrees.
    float fov = 90.0f;
};

// Aim mode is on this frame: the world's aim camera is active and the
// setting asks for it (shell::get_aim_mode).
bool read_aim_mode(const WorldPart& world, const UserDataPart& user);

// The camera of a chase camera transform: its position, and yaw and pitch
// of its normalised forward axis (both 0 for an axis of no length).
render::CameraPose camera_pose_of(const CameraTransform& transform);

// The horizontal field of view in degrees: the camera fov value clamped to
// 1..179 when it is above 0, else the local tank's camera fov unclamped,
// else 90.
float horizontal_fov_degrees(const std::optional<shell::SettingValue>& camera_fov,
                             std::optional<float> tank_fov);
// The vertical field of view for a surface of width x height (0 counts as
// 1): the horizontal one holds for 16:9, wider surfaces see more to the
// sides.
float vertical_fov_degrees(float horizontal_degrees, std::uint32_t width, std::uint32_t height);

// The local tank's camera fov (its camera values), when the local player's
// object is a tank of the world.
std::optional<float> local_tank_camera_fov(const LocalLink& link, const WorldPart& world,
                                           const ClientPart& client);

// The 3D view of the running game; none without a local player's object,
// a world or a chase camera.
std::optional<WorldFrame> prepare_world_for_frame(HostContext& host);

// The local tank's aiming reticle as sprites (rings, spots, then ticks) and
// the host's reticle point; empty when the tank, its weapon's reticle
// parameters or the reticle are missing.
std::vector<render::SpriteInstance> build_reticle_sprites(ClientPart& client, const LocalLink& link,
                                                          WorldPart& world, const FramePart& frame);

// The HUD clock's text: minutes and seconds, hours too from 3600 s on, each
// at least two digits.
std::string hud_clock_text(std::int32_t seconds);

// The HUD's record of this frame for a surface of width x height physical
// pixels at frame time time_ms; none unless the play screen is the content
// of the GUI stack. Name tags only with a camera.
std::optional<menu::HudView> build_game_view(HostContext& host, std::uint32_t width,
                                             std::uint32_t height, std::uint64_t time_ms,
                                             const std::optional<render::CameraPose>& camera,
                                             float fov);

}  // namespace kr::engine
