#include "render/world_passes.h"

#include <algorithm>

#include "render/shader_module.h"

namespace kr::render {

Result<bool> create_world_passes(Renderer& r, const gpu::Queue& queue,
                                 const scene::RenderScene* world) {
    const gpu::ShaderModule scene_module = create_renderer_shader(r.device, ShaderBindings::scene);
    auto terrain =
        create_terrain_pipelines(r.device, scene_module, r.shared_layout, r.scene_format);
    if (!terrain.ok()) {
        return err(terrain.error());
    }
    r.terrain.pipelines = *terrain;
    auto atlas = create_shadow_atlas_pipeline(
        r.device, create_renderer_shader(r.device, ShaderBindings::shadow_atlas), r.shapes.layout,
        r.poses.layout, r.globals_buffer, r.shadow.casters);
    if (!atlas.ok()) {
        return err(atlas.error());
    }
    r.shadow_atlas_pass = *atlas;
    if (world == nullptr) {
        return true;
    }
    r.terrain.mesh = upload_terrain_mesh(r.device, *world);
    auto sky =
        create_sky_pipeline(r.device, queue, create_renderer_shader(r.device, ShaderBindings::sky),
                            r.globals_layout, r.scene_format, r.settings, *world);
    if (!sky.ok()) {
        return err(sky.error());
    }
    r.sky = std::move(*sky);
    return true;
}

float frame_caster_count(const Renderer& r) {
    return static_cast<float>(
        std::min<std::size_t>(r.shadow_draws.size(), kAtlasTiles * kAtlasTiles));
}

void record_world_shadows(const Renderer& r, gpu::CommandEncoder& encoder) {
    if (!r.draw_world || r.shadow_draws.empty()) {
        return;
    }
    record_shadow_atlas(r.shadow_atlas_pass, r.shadow, r.settings.graphics.shadows, r.shadow_draws,
                        encoder);
}

void draw_world_depth(const Renderer& r, gpu::RenderPass& pass) {
    if (r.draw_world) {
        draw_terrain_depth(r.terrain, pass);
    }
}

void draw_world_colour(const Renderer& r, gpu::RenderPass& pass) {
    if (!r.draw_world) {
        return;
    }
    if (r.sky) {
        draw_sky(*r.sky, pass);
    }
    draw_terrain_colour(r.terrain, pass);
    if (!r.shadow_draws.empty()) {
        draw_terrain_shadows(r.terrain, r.shadow_spans, pass);
    }
}

}  // namespace kr::render
