#pragma once

// What the mission benches share: the headless device (llvmpipe without a
// GPU) and the view of a built-in mission of the development asset set with
// 16 tanks of the set's tank shape spread out ahead of the camera, casting
// shadows as the game's tanks do.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/gpu/gl_context.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/scene/render_scene.h"
#include "render/world_passes.h"
#include "support/dev_asset_dir.h"

namespace kr::bench {

inline constexpr std::uint32_t kMissionWidth = 1280;
inline constexpr std::uint32_t kMissionHeight = 720;
inline constexpr const char* kMission = "kr2_5";
inline constexpr const char* kMissionTank = "models/tanks/tank01.dts";

struct Headless {
    render::gpu::Adapter adapter;
    render::gpu::Device device;
    render::gpu::Queue queue;
};

// The headless device with the features and limits the renderer asks for,
// or none (the reason told on standard error under `who`).
inline std::optional<Headless> make_headless(const char* who) {
    auto context = render::gpu::create_headless_context();
    if (!context.ok()) {
        std::fprintf(stderr, "%s: %s\n", who, context.error().c_str());
        return std::nullopt;
    }
    auto adapter = render::create_gpu_instance().request_adapter(std::move(*context));
    if (!adapter.ok()) {
        std::fprintf(stderr, "%s: %s\n", who, adapter.error().c_str());
        return std::nullopt;
    }
    render::gpu::DeviceDescriptor d;
    d.required_features = render::choose_device_features(adapter->features());
    d.required_limits = render::choose_device_limits(adapter->limits());
    auto device = adapter->request_device(d);
    if (!device.ok()) {
        std::fprintf(stderr, "%s: %s\n", who, device.error().c_str());
        return std::nullopt;
    }
    return Headless{*adapter, *device, device->queue()};
}

struct MissionTanks {
    render::RenderView view;
    std::vector<render::DynamicInstance> tanks;
    std::vector<render::InstanceState> casts;
};

// The mission picture's camera, 12 m above the first spawn point, and four
// rows of four tanks (the shape at `tank`), 20 to 65 m ahead, 8 m apart
// across the view.
inline MissionTanks mission_tanks(const render::scene::RenderScene& world,
                                  const std::string& tank) {
    constexpr float kYaw = 0.6f;
    constexpr float kPitch = -0.12f;
    MissionTanks out;
    const render::scene::Vec3f spawn =
        world.spawn_point.value_or(render::scene::Vec3f{0.0f, 0.0f, 0.0f});
    out.view.position = {spawn[0], spawn[1], spawn[2] + 12.0f};
    out.view.yaw = kYaw;
    out.view.pitch = kPitch;
    out.view.fov = 60.0f;
    const float fx = std::sin(kYaw);
    const float fy = std::cos(kYaw);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const float ahead = 20.0f + static_cast<float>(row) * 15.0f;
            const float across = (static_cast<float>(col) - 1.5f) * 8.0f;
            render::DynamicInstance instance;
            instance.shape = tank;
            instance.model[12] = spawn[0] + fx * ahead + fy * across;
            instance.model[13] = spawn[1] + fy * ahead - fx * across;
            instance.model[14] = spawn[2];
            out.tanks.push_back(instance);
            render::InstanceState state;
            state.casts_shadow = true;
            out.casts.push_back(state);
        }
    }
    return out;
}

// The mission in a development asset folder of its own, its renderer with
// the settings, a capture target of the benches' size and the 16 tanks.
struct MissionRig {
    std::filesystem::path root;
    render::RenderShared shared;
    std::optional<render::scene::RenderScene> world;
    std::optional<render::Renderer> renderer;
    render::gpu::Texture target;
    MissionTanks placed;
    ~MissionRig() { test::remove_dev_asset_dir(root); }
};

// None when the mission or its renderer cannot be made (the reason told on
// standard error under `who`).
inline std::unique_ptr<MissionRig> make_mission_rig(const Headless& h,
                                                    const render::RenderSettings& settings,
                                                    const char* folder, const char* who) {
    auto rig = std::make_unique<MissionRig>();
    rig->root = test::make_dev_asset_dir(folder);
    auto world = render::scene::build_mission_scene(rig->root, kMission, rig->shared);
    if (!world.ok()) {
        std::fprintf(stderr, "%s: %s\n", who, world.error().c_str());
        return nullptr;
    }
    rig->world = std::move(world->scene);
    auto renderer =
        render::create_renderer(h.device, h.queue, render::gpu::TextureFormat::rgba8unorm_srgb,
                                render::renderer_scene_of(*rig->world), settings, rig->shared);
    if (!renderer.ok()) {
        std::fprintf(stderr, "%s: %s\n", who, renderer.error().c_str());
        return nullptr;
    }
    rig->renderer = std::move(*renderer);
    rig->target = render::create_capture_texture(h.device, "frame", kMissionWidth, kMissionHeight,
                                                 render::gpu::TextureFormat::rgba8unorm_srgb);
    rig->placed = mission_tanks(*rig->world, (rig->root / kMissionTank).string());
    return rig;
}

}  // namespace kr::bench
