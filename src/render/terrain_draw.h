#pragma once

// The terrain on the GPU: its group-0 textures, the grid mesh, the three
// two terrain pipelines (colour with its depth, dynamic shadows) and their
// draws inside the scene pass.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "render/dynamic_set.h"
#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/render_settings.h"
#include "render/scene/render_scene.h"

namespace kr::render {

// What the terrain colour shader of a scene needs to read, so that it runs
// no work that cannot contribute: the alpha-map channels any texel sets (1
// to 8, counting up to the last one set), the material layers to read (1 to
// 8: no more than the weights, nor than the array has) and the normal layers
// (0 when none holds a normal map or the maps are off); and the fog bands of
// the uniform (0 to 3), which the renderer sets.
struct TerrainShaderCounts {
    std::uint32_t weights = 8;
    std::uint32_t material_layers = 8;
    std::uint32_t normal_layers = 8;
    std::uint32_t fog_bands = 3;
    bool operator==(const TerrainShaderCounts&) const = default;
};

// The counts as the colour shader's "#define" lines.
std::string terrain_shader_defines(const TerrainShaderCounts& counts);

// The channels of RGBA texels (0 to 4 bytes of each) up to the last one any
// texel sets: 0 when none is set.
std::uint32_t used_weight_channels(std::span<const std::uint8_t> rgba);

// The textures of bind group 0 that the terrain samples.
struct TerrainTextures {
    gpu::TextureView alpha_lo;
    gpu::TextureView alpha_hi;
    gpu::TextureView materials;
    gpu::TextureView lightmap;
    gpu::TextureView detail;
    gpu::TextureView macro;
    gpu::TextureView terrain_normals;
    TerrainShaderCounts counts;
};

// The scene's textures, the normal maps and mip tails from `caches`; with no
// scene, neutral stand-ins: no weight, grey layers, full light, flat normals.
TerrainTextures create_terrain_textures(const gpu::Device& device, const gpu::Queue& queue,
                                        const scene::RenderScene* scene,
                                        const RenderSettings& settings, TextureCaches& caches);

struct TerrainPipelines {
    gpu::RenderPipeline colour;
    gpu::RenderPipeline shadow;
    // The colour without the point lights, for the draws no light reaches.
    gpu::RenderPipeline colour_unlit;
};

// `module` made with terrain_shader_defines of the scene's counts.
Result<TerrainPipelines> create_terrain_pipelines(const gpu::Device& device,
                                                  const gpu::ShaderModule& module,
                                                  const gpu::PipelineLayout& layout,
                                                  gpu::TextureFormat scene_format);

// The grid on the GPU, and the window of cells the shadow spans index.
struct TerrainMesh {
    gpu::Buffer vertices;
    gpu::Buffer indices;  // u32
    // The frame's indices with the distant ground in less detail, as many
    // bytes as `indices` (which they never outnumber).
    gpu::Buffer detail_indices;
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

// Indices first .. first + count of the terrain mesh, drawn with one call.
struct TerrainRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool operator==(const TerrainRun&) const = default;
};

// Indices first .. first + count of `TerrainGpu::detail`, over the ground
// from (x0, y0) to (x1, y1) seen from above.
struct TerrainPiece {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// Indices first .. first + count of `TerrainGpu::detail` drawn with one call,
// lit by the point lights whose bits `lights` sets (bit k: light k).
struct TerrainLitDraw {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t lights = 0;
    bool operator==(const TerrainLitDraw&) const = default;
};

// The blocks of a block row that one piece of the frame's terrain spans at
// most, and how much farther than its radius a light counts as reaching a
// piece, in metres.
inline constexpr std::int64_t kTerrainPieceBlocks = 8;
inline constexpr float kTerrainLightMargin = 0.25f;

// Every point light a draw can have.
inline constexpr std::uint32_t kAllTerrainLights = (1u << kMaxPointLights) - 1u;

// The eight corners of a view's frustum in world space.
using FrustumCorners = std::array<std::array<float, 3>, 8>;

// The corners of the frustum of a camera at `position` with the given unit
// axes, between the near and the far plane.
FrustumCorners frustum_corners(const std::array<float, 3>& position, const Vec4& right,
                               const Vec4& up, const Vec4& forward, float tan_half_fov_x,
                               float tan_half_fov_y, float near, float far);

// The runs of the cells a view can show, into `out`: in each row of cells,
// the columns that the frustum's outline seen from above reaches (whatever
// the heights), one cell wider on both sides; rows whose runs meet become
// one run. Every other cell lies wholly outside the frustum, so drawing the
// runs gives the picture of drawing the whole mesh. The whole mesh when it
// is not a square of cells of six indices or a corner is not finite.
void visible_terrain_runs(const TerrainMesh& mesh, float origin, float square_size,
                          const FrustumCorners& corners, std::vector<TerrainRun>& out);

// What the renderer keeps of the scene's terrain: the pipelines, the mesh,
// and a copy of the file with the grid's placement for the shadow casters.
struct TerrainGpu {
    TerrainPipelines pipelines;
    std::optional<TerrainMesh> mesh;
    assets::TerrainFile file;
    float origin = 0.0f;
    float square_size = 1.0f;
    // The runs of the frame's view (cull_terrain_to_view), nearest row first.
    std::vector<TerrainRun> view_runs;
    bool view_culled = false;
    // The mesh's indices, six a cell, for choose_terrain_detail.
    std::vector<std::uint32_t> cell_indices;
    // The frame's indices (choose_terrain_detail), drawn in place of the runs
    // when `detail_chosen`.
    std::vector<std::uint32_t> detail;
    bool detail_chosen = false;
    // The stretches of `detail` in order, each with the ground it covers
    // seen from above (choose_terrain_detail), and the draws they merge into
    // with the point lights that reach them (light_terrain_detail).
    std::vector<TerrainPiece> pieces;
    std::vector<TerrainLitDraw> lit_draws;
};

// From this far (along the ground) every point of a block of 2 x 2 cells,
// the block is drawn as one square of two triangles: the distant ground costs
// a software rasteriser's serial vertex and binning work a quarter as many
// triangles, and it shades fewer of the half-covered 4 x 4 pixel blocks
// that small triangles leave. Nearer, where a tank can stand, the ground is
// drawn whole.
inline constexpr float kFullTerrainDetailDistance = 128.0f;

// The frame's terrain indices into `terrain.detail`: the blocks of 2 x 2
// cells that the view runs reach, block rows in the order of the runs; a
// block nearer than kFullTerrainDetailDistance to `camera` (seen from above),
// one that a shadow span covers (whose darkening must meet the ground drawn
// by the same triangles) or one at the mesh's edge as its own cells; any
// other as two triangles over its corners, or, beside a block drawn whole,
// as a fan about its centre through the middle of each edge it shares with
// one, so that no gap opens between them. Leaves the runs to be drawn
// (detail_chosen false) when the mesh is not a square grid of cells.
void choose_terrain_detail(TerrainGpu& terrain, const std::array<float, 3>& camera,
                           std::span<const TerrainShadowSpan> spans);

// The frame's terrain draws into `terrain.lit_draws`: the pieces in order,
// each with the point lights of the uniform whose reach (seen from above,
// with a margin) meets its ground, neighbours with the same lights merged.
// A light that reaches no point of a piece adds nothing to its pixels, so
// the terrain shader loops only over a draw's own lights, and most of the
// ground, far from every light, over none. Nothing when the detail was not
// chosen.
void light_terrain_detail(TerrainGpu& terrain, const Globals& globals);

// Chooses the runs the frame's terrain draws, the rows nearest the camera
// first.
void cull_terrain_to_view(TerrainGpu& terrain, const FrustumCorners& corners);

// Inside the scene pass, bind group 0 set: the terrain (the chosen detail
// once detail_indices holds it, else the runs) before the opaque
// shapes, writing its depth, and the shadow spans after them. One pass over
// the terrain costs a software rasteriser half the vertex and binning work
// of a depth pre-pass and a colour pass, and drawn near to far it shades
// about as few hidden pixels.
void draw_terrain_colour(const TerrainGpu& terrain, gpu::RenderPass& pass);
void draw_terrain_shadows(const TerrainGpu& terrain, std::span<const TerrainShadowSpan> spans,
                          gpu::RenderPass& pass);

}  // namespace kr::render
