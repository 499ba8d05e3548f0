#pragma once

// The terrain on the GPU: its group-0 textures, the grid mesh, the three
// terrain pipelines (depth pre-pass, colour, dynamic shadows) and their
// draws inside the scene pass.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/result.h"
#include "render/dynamic_set.h"
#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/render_settings.h"
#include "render/scene/render_scene.h"

namespace kr::render {

// The textures of bind group 0 that the terrain samples.
struct TerrainTextures {
    gpu::TextureView alpha_lo;
    gpu::TextureView alpha_hi;
    gpu::TextureView materials;
    gpu::TextureView lightmap;
    gpu::TextureView detail;
    gpu::TextureView macro;
    gpu::TextureView terrain_normals;
};

// The scene's textures; with no scene, neutral stand-ins: no weight, grey
// layers, full light, flat normals.
TerrainTextures create_terrain_textures(const gpu::Device& device, const gpu::Queue& queue,
                                        const scene::RenderScene* scene,
                                        const RenderSettings& settings);

struct TerrainPipelines {
    gpu::RenderPipeline depth;
    gpu::RenderPipeline colour;
    gpu::RenderPipeline shadow;
};

Result<TerrainPipelines> create_terrain_pipelines(const gpu::Device& device,
                                                  const gpu::ShaderModule& module,
                                                  const gpu::PipelineLayout& layout,
                                                  gpu::TextureFormat scene_format);

// The grid on the GPU, and the window of cells the shadow spans index.
struct TerrainMesh {
    gpu::Buffer vertices;
    gpu::Buffer indices;  // u32
    std::uint32_t index_count = 0;
    std::int64_t first_column = 0;
    std::int64_t first_row = 0;
    std::int64_t cells_per_row = 0;
};

// None when the scene has no triangles.
std::optional<TerrainMesh> upload_terrain_mesh(const gpu::Device& device,
                                               const scene::RenderScene& scene);

// The first vertex's grid cell, truncated, and round(sqrt(vertex count)) - 1
// cells per row (at least 0).
void terrain_mesh_window(std::span<const scene::TerrainVertex> vertices, TerrainMesh& mesh);

// The terrain's constants of the uniform: params.z and the `terrain` vector.
void write_terrain_globals(Globals& globals, const scene::RenderScene& scene);

// What the renderer keeps of the scene's terrain: the pipelines, the mesh,
// and a copy of the file with the grid's placement for the shadow casters.
struct TerrainGpu {
    TerrainPipelines pipelines;
    std::optional<TerrainMesh> mesh;
    assets::TerrainFile file;
    float origin = 0.0f;
    float square_size = 1.0f;
};

// Inside the scene pass, bind group 0 set. The depth pre-pass goes before
// the opaque shapes, the colour pass after them, then the shadow spans.
void draw_terrain_depth(const TerrainGpu& terrain, gpu::RenderPass& pass);
void draw_terrain_colour(const TerrainGpu& terrain, gpu::RenderPass& pass);
void draw_terrain_shadows(const TerrainGpu& terrain, std::span<const TerrainShadowSpan> spans,
                          gpu::RenderPass& pass);

}  // namespace kr::render
