/*
 * Renders shadow casters into one square, single-channel atlas divided into kAtlasTiles by
 * kAtlasTiles tiles. The shadow setting picks the atlas size, the pipeline ties the globals and
 * caster buffers to the shader, and one recorded pass draws each caster into the tile it names.
 * The buffers are bound when the pipeline is created, so replacing either of them calls for a new
 * bind group.
 */
#include "render/shadow_draw.h"

#include <algorithm>

#include "render/shader_module.h"

namespace kr::render {

using namespace gpu;

// 0 gives 512 texels a side, 1 gives 1024, and 2 or more give 2048.
std::uint32_t shadow_atlas_size(std::uint32_t shadows) {
    return 512u << std::min<std::uint32_t>(shadows, 2);
}

ShadowResources create_shadow_resources(const Device& device, const RenderSettings& settings) {
    ShadowResources r;
    r.casters = device.create_buffer(
        {"shadow casters", kShadowCasterBytes, BufferUsage::STORAGE | BufferUsage::COPY_DST});
    // Kept next to the texture because `record_shadow_atlas` derives its tile size from it; the
    // two must agree.
    r.atlas_size = shadow_atlas_size(settings.graphics.shadows);
    TextureDescriptor d;
    d.label = "shadow atlas";
    d.size = {r.atlas_size, r.atlas_size, 1};
    d.format = TextureFormat::r8unorm;
    d.usage = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
    r.atlas = device.create_texture(d).create_view();
    return r;
}

Result<ShadowAtlasPipeline> create_shadow_atlas_pipeline(
    const Device& device, const ShaderModule& module, const BindGroupLayout& shapes_layout,
    const BindGroupLayout& poses_layout, const Buffer& globals, const Buffer& casters) {
    const std::uint32_t both = ShaderStage::VERTEX | ShaderStage::FRAGMENT;
    // Bindings 0 and 7 have to match "Globals" and "Casters" in the shadow_atlas list of
    // `create_renderer_shader`.
    const BindGroupLayout layout = device.create_bind_group_layout(
        {"shadow atlas",
         {{0, both, BufferBindingLayout{}},
          {7, both, BufferBindingLayout{BufferBindingType::read_only_storage}}}});
    ShadowAtlasPipeline out;
    out.group = device.create_bind_group(
        {"shadow atlas",
         layout,
         {{0, BufferBinding{globals, 0, {}}}, {7, BufferBinding{casters, 0, {}}}}});
    RenderPipelineDescriptor d;
    d.label = "shadow atlas";
    // The position in this list is the group number: the shapes layout must be group 1 and the
    // poses layout group 2, as the pass sets them.
    d.layout =
        device.create_pipeline_layout({"shadow atlas", {layout, shapes_layout, poses_layout}});
    d.vertex = {module, "vs_shadow_atlas", shape_vertex_layouts()};
    ColorTargetState target;
    target.format = TextureFormat::r8unorm;
    d.fragment = FragmentState{module, "fs_shadow_atlas", {target}};
    KR_TRY(pipeline, device.create_render_pipeline(d));
    out.pipeline = *pipeline;
    return out;
}

// Tiles are numbered row by row: index kAtlasTiles is the first of the second row, at x = 0 and y
// = tile_size.
AtlasTile atlas_tile(std::uint32_t index, std::uint32_t tile_size) {
    return {(index % kAtlasTiles) * tile_size, (index / kAtlasTiles) * tile_size, tile_size};
}

void record_shadow_atlas(const ShadowAtlasPipeline& atlas, const ShadowResources& resources,
                         std::uint32_t shadows, std::span<const AtlasCasterDraw> casters,
                         CommandEncoder& encoder) {
    RenderPassColorAttachment target;
    target.view = resources.atlas;
    // The clear covers the whole atlas, so a tile without a caster reads as 0 and nothing remains
    // from an earlier pass.
    target.load = LoadOp::clear;
    target.clear_value = {0.0, 0.0, 0.0, 0.0};
    RenderPass pass = encoder.begin_render_pass({"shadow atlas", {target}, std::nullopt});
    pass.set_pipeline(atlas.pipeline);
    pass.set_bind_group(0, atlas.group);
    const std::uint32_t tile_size = resources.atlas_size / kAtlasTiles;
    for (const AtlasCasterDraw& c : casters) {
        if (c.meshes == nullptr || c.tile >= kAtlasTiles * kAtlasTiles) {
            continue;
        }
        const ShapeGpuMeshes& m = *c.meshes;
        const AtlasTile tile = atlas_tile(c.tile, tile_size);
        // The viewport maps the caster's whole view onto its tile, and the scissor confines writes
        // to it, so neighbouring tiles stay intact.
        pass.set_viewport(static_cast<float>(tile.x), static_cast<float>(tile.y),
                          static_cast<float>(tile.size), static_cast<float>(tile.size), 0.0f, 1.0f);
        pass.set_scissor_rect(tile.x, tile.y, tile.size, tile.size);
        pass.set_bind_group(1, m.bind_group);
        pass.set_bind_group(2, c.poses);
        pass.set_vertex_buffer(0, m.vertex_buffer);
        pass.set_vertex_buffer(1, c.instances);
        pass.set_index_buffer(m.index_buffer, IndexFormat::uint32);
        // At level 0 one index range stands for the whole mesh, and the draw lists are not
        // consulted.
        if (shadows == 0) {
            if (m.shadow_first_index < m.shadow_end_index) {
                pass.draw_indexed(m.shadow_end_index - m.shadow_first_index, 1,
                                  m.shadow_first_index, 0, c.instance);
            }
            continue;
        }
        if (c.shape >= m.draw_lists.size() || m.draw_lists[c.shape].empty()) {
            continue;
        }
        // Only the first draw list of the shape is used for its shadow.
        for (std::uint32_t k : m.draw_lists[c.shape][0]) {
            if (k >= m.draws.size()) {
                continue;
            }
            const ShapeDraw& draw = m.draws[k];
            // Additive surfaces cast no shadow. The range test also keeps the unsigned subtraction
            // below from wrapping.
            if (draw.kind == SurfaceKind::Additive || draw.end_index <= draw.first_index) {
                continue;
            }
            // One instance is drawn, starting at c.instance, which selects this caster's entry in
            // the instance buffer.
            pass.draw_indexed(draw.end_index - draw.first_index, 1, draw.first_index, 0,
                              c.instance);
        }
    }
    pass.end();
}

}  // namespace kr::render
