#pragma once

// Dynamic shadows on the GPU: the "shadow casters" buffer and the "shadow
// atlas" texture, the atlas pipeline that rasterises each caster's
// silhouette along the light into its own tile, and the atlas pass.

#include <cstdint>
#include <span>

#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/render_settings.h"
#include "render/shape_gpu_meshes.h"

namespace kr::render {

inline constexpr std::uint32_t kAtlasTiles = 8;  // tiles per side
inline constexpr std::uint64_t kShadowCasterBytes = 4096;

struct ShadowResources {
    gpu::Buffer casters;  // "shadow casters", 64 records
    gpu::TextureView atlas;
    std::uint32_t atlas_size = 0;
};

// The `shadows` extra picks the atlas side: 0 → 512, 1 → 1024, 2 (or more)
// → 2048 texels.
std::uint32_t shadow_atlas_size(std::uint32_t shadows);

ShadowResources create_shadow_resources(const gpu::Device& device, const RenderSettings& settings);

struct ShadowAtlasPipeline {
    gpu::RenderPipeline pipeline;  // "shadow atlas"
    gpu::BindGroup group;          // "shadow atlas"
};

Result<ShadowAtlasPipeline> create_shadow_atlas_pipeline(const gpu::Device& device,
                                                         const gpu::ShaderModule& module,
                                                         const gpu::BindGroupLayout& shapes_layout,
                                                         const gpu::BindGroupLayout& poses_layout,
                                                         const gpu::Buffer& globals,
                                                         const gpu::Buffer& casters);

// One caster's shape as the atlas pass draws it: the shape's meshes and
// index within them, the instance buffer, pose group and instance (whose
// pose.y names the caster), and the caster's tile.
struct AtlasCasterDraw {
    const ShapeGpuMeshes* meshes = nullptr;
    std::uint32_t shape = 0;
    gpu::Buffer instances;
    gpu::BindGroup poses;
    std::uint32_t instance = 0;
    std::uint32_t tile = 0;
};

// Tile k's viewport: column k mod 8, row k / 8, `tile_size` texels a side.
struct AtlasTile {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t size = 0;
    bool operator==(const AtlasTile&) const = default;
};
AtlasTile atlas_tile(std::uint32_t index, std::uint32_t tile_size);

// Clears the atlas to 0 and draws every caster into its tile: with
// `shadows` 0 the shape's shadow index range, else its detail-level-0
// draws except the additive ones.
void record_shadow_atlas(const ShadowAtlasPipeline& atlas, const ShadowResources& resources,
                         std::uint32_t shadows, std::span<const AtlasCasterDraw> casters,
                         gpu::CommandEncoder& encoder);

}  // namespace kr::render
