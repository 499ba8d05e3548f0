#pragma once

// The renderer of one scene and one output format: the shader module, the
// shared group-0 inputs, every pipeline, the static shapes on the GPU and
// the targets its frames keep between them. It lives on the thread that
// made it and is replaced when the scene or a setting that shapes its GPU
// objects changes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/result.h"
#include "render/detail_level.h"
#include "render/dynamic_set.h"
#include "render/effects_gpu/sprite_gpu.h"
#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/gpu_timing.h"
#include "render/pose.h"
#include "render/post/glass_behind.h"
#include "render/post/post_stage.h"
#include "render/render_settings.h"
#include "render/shadow_draw.h"
#include "render/shape_gpu_meshes.h"
#include "render/shape_mesh_set.h"
#include "render/shape_pipelines.h"
#include "render/sky_draw.h"
#include "render/terrain_draw.h"

namespace kr::render {

struct RenderShared;

// What the renderer takes of a scene when it is made: the light and fog
// constants and the static shapes. (The scene build fills it; terrain, sky
// and sprites join it with their own passes.)
struct RendererScene {
    std::array<float, 3> toward_sun{0.0f, 0.0f, 1.0f};
    Vec4 sun_color{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 ambient{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 fog_color{0.0f, 0.0f, 0.0f, 1.0f};  // as the mission gives it (not linear)
    float visible_distance = 500.0f;
    float fog_distance = 100.0f;
    // At most three are used: (visible distance, minimum height, maximum height, 0).
    std::vector<Vec4> fog_volumes;
    ShapeMeshSet static_shapes;
    // The terrain and sky to upload; read only while the renderer is made.
    const scene::RenderScene* world = nullptr;
};

// The static shapes on the GPU, with the records the detail-level pass
// regroups each frame into "static instances".
struct StaticSet {
    ShapeGpuMeshes meshes;
    gpu::Buffer instances_buffer;  // "static instances"
    std::vector<ShapeInstance> instances;
};

struct DepthTarget {
    gpu::TextureView attachment;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gpu::TextureView depth_only;
};

struct ScaledView {
    gpu::TextureView view;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gpu::BindGroup blit_group;
};

inline constexpr std::size_t kDepthCacheSize = 3;

// A moving shape's meshes on the GPU and the rig that poses it.
struct DynamicMesh {
    ShapeGpuMeshes meshes;
    PoseRig rig;
};

// The buffers of one dynamic set; they only grow.
struct DynamicGpuSet {
    gpu::Buffer instances;  // "dynamic instances"
    std::size_t instance_capacity = 0;
    gpu::Buffer poses;  // "dynamic poses"
    std::size_t pose_capacity = 0;
    gpu::BindGroup pose_group;
};

struct Renderer {
    // The program's texture caches and load statistics, which outlive the
    // renderer; create_renderer sets it.
    RenderShared* shared = nullptr;
    gpu::Device device;
    gpu::TextureFormat output_format = gpu::TextureFormat::rgba8unorm;
    gpu::TextureFormat scene_format = gpu::TextureFormat::rgba8unorm;
    RenderSettings settings;
    float near = 0.5f;
    float far = 600.0f;
    bool draw_world = true;
    std::array<double, 4> clear_color{0.0, 0.0, 0.0, 1.0};

    // Shared shader inputs.
    gpu::Buffer globals_buffer;  // "globals", 832 bytes
    gpu::BindGroupLayout globals_layout;
    gpu::BindGroup globals_group;
    gpu::PipelineLayout shared_layout;
    gpu::Sampler samp;
    gpu::Sampler normal_samp;
    gpu::Buffer shadow_casters;
    gpu::TextureView shadow_atlas;
    Globals globals;  // the scene constants; the frame fills the rest

    // Pipelines and their resources.
    PoseLayout poses;
    post::GlassBehind glass;
    ShapePipelines shapes;
    gpu::RenderPipeline viewport_clear;
    gpu::BindGroupLayout blit_layout;
    gpu::Sampler blit_sampler;
    std::array<gpu::RenderPipeline, 2> blit;  // replace, premultiplied blend

    // Scene content.
    std::optional<StaticSet> static_set;
    std::vector<StaticDraw> static_draws;
    // Set 0 the world's shapes, set 1 the effects'; refilled each frame.
    std::array<DynamicSet, 2> dynamic_sets;
    std::array<DynamicGpuSet, 2> dynamic_gpu;
    DynamicShapeMap shape_map;
    std::map<std::filesystem::path, DynamicMesh> dynamic_meshes;
    // The sprite pipelines and textures, and the sprites of the next frame
    // (the effects' list, replaced each frame).
    SpriteState sprites;
    std::vector<std::vector<SpriteInstance>> pending_sprites;
    // Terrain, sky and dynamic shadows (the casters are dynamic set 0's).
    TerrainGpu terrain;
    std::optional<SkyRenderer> sky;
    ShadowResources shadow;
    ShadowAtlasPipeline shadow_atlas_pass;

    // With SSAO, glass or HDR the scene is drawn into the stage's HDR
    // target and its passes write the output; made with the renderer.
    std::optional<post::PostStage> post;

    std::optional<GpuTimer> timer;
    std::optional<ScaledView> scaled_view;
    std::vector<DepthTarget> depth_cache;
    // The copies of the opaque scene's depth that the sprites read.
    std::vector<DepthTarget> sprite_depth_cache;
    std::vector<PointLight> point_lights;
};

// Builds the renderer; an error names a shader that did not compile or link,
// with the driver's log.
Result<Renderer> create_renderer(const gpu::Device& device, const gpu::Queue& queue,
                                 gpu::TextureFormat output_format, const RendererScene& scene,
                                 const RenderSettings& settings, RenderShared& shared,
                                 const platform::EnvLookup& env = platform::process_env);

// A renderer with no scene for drawing single objects: full ambient light, no
// sun and no fog, default settings, `draw_world` off.
Result<Renderer> create_object_view_renderer(const gpu::Device& device, const gpu::Queue& queue,
                                             gpu::TextureFormat output_format,
                                             RenderShared& shared);

// Keeps the first 16 lights, in order.
void set_point_lights(Renderer& renderer, std::span<const PointLight> lights);

// A value that is not finite counts as 1; others are clamped to 0.25..1.
void set_render_scale(Renderer& renderer, float scale);

}  // namespace kr::render
