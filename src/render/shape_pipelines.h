#pragma once

// The GPU side of drawing shapes: one render pipeline per surface kind, the
// group-1 layout "shapes" with its two samplers, and the group-2 layout
// "poses" with the default bind group unposed draws use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/render_settings.h"
#include "render/shape_mesh_set.h"

namespace kr::render {

// The scene depth format of every scene pipeline and depth target.
inline constexpr gpu::TextureFormat kSceneDepthFormat = gpu::TextureFormat::depth24plus_stencil8;

// Strides of the shapes' vertex and instance records.
inline constexpr std::uint64_t kShapeVertexStride = 56;
inline constexpr std::uint64_t kShapeInstanceStride = 112;

// What pipeline builders take from the renderer being made.
struct PipelineContext {
    gpu::Device device;
    gpu::ShaderModule module;
    gpu::BindGroupLayout globals_layout;
    RenderSettings settings;
    gpu::TextureFormat scene_format = gpu::TextureFormat::rgba8unorm;
};

struct ShapePipelines {
    // By surface kind: opaque, blended, blended with back faces culled,
    // additive.
    std::array<gpu::RenderPipeline, 4> pipelines;
    // The same with vs_shape_rigid, for draws without skinned or billboard
    // vertices.
    std::array<gpu::RenderPipeline, 4> rigid_pipelines;
    gpu::BindGroupLayout layout;  // "shapes", group 1
    gpu::Sampler texture_sampler;
    gpu::Sampler normal_sampler;
    bool normal_maps = false;
};

struct PoseLayout {
    gpu::BindGroupLayout layout;   // "poses", group 2
    gpu::BindGroup default_group;  // binds "no poses": one identity matrix
    gpu::Buffer no_poses;
};

PoseLayout create_pose_layout(const gpu::Device& device);

// The two vertex buffers of every pipeline that draws shapes: slot 0 the
// shape vertices, slot 1 the instances.
std::vector<gpu::VertexBufferLayout> shape_vertex_layouts();

// What the shape shaders of a renderer can skip, fixed when they are made:
// the normal maps when the settings have them off, and the fog bands past
// the scene's (0 to 3), so that a rasteriser running every branch on every
// pixel pays for neither.
std::string shape_shader_defines(const RenderSettings& settings, std::size_t fog_bands);

// The shape samplers' filtering limits: the mip reduction at most 8, the
// anisotropy 1..16 (0 counts as 1).
float shape_lod_min_clamp(const RenderSettings& settings);
std::uint16_t shape_anisotropy(const RenderSettings& settings);

// The pipeline of a surface kind for a draw, rigid (ShapeGpuMeshes::rigid)
// or not.
const gpu::RenderPipeline& shape_pipeline(const ShapePipelines& pipelines, SurfaceKind kind,
                                          bool rigid);

// Sets the pipeline of each shape draw in a pass, only where it differs
// from the one the previous draw used.
class PipelineSwitch {
public:
    PipelineSwitch(const ShapePipelines& pipelines, gpu::RenderPass& pass)
        : pipelines_(pipelines), pass_(pass) {}
    void use(SurfaceKind kind, bool rigid);

private:
    const ShapePipelines& pipelines_;
    gpu::RenderPass& pass_;
    const gpu::RenderPipeline* current_ = nullptr;
};

Result<ShapePipelines> create_shape_pipelines(const PipelineContext& context,
                                              const gpu::BindGroupLayout& pose_layout,
                                              const gpu::BindGroupLayout& behind_layout);

}  // namespace kr::render
