/*
 * Stores the world's GPU state in the Renderer once, then reads it back while frames are recorded.
 * create_world_passes fills in the terrain, the shadow atlas pass and the sky; the functions after
 * it take the Renderer as const and write to buffers, encoders or passes. The caster functions
 * share one numbering: a caster's position in its set's list is its place in the uploaded buffer
 * and the tile index of its atlas draw. The recording functions do nothing while draw_world is
 * false.
 */
#include "render/world_passes.h"

#include <algorithm>
#include <vector>

#include "render/shader_module.h"

namespace kr::render {

RendererScene renderer_scene_of(const scene::RenderScene& s) {
    RendererScene out;
    out.toward_sun = {s.toward_sun[0], s.toward_sun[1], s.toward_sun[2]};
    out.sun_color = s.sun_color;
    out.ambient = s.ambient;
    out.fog_color = s.fog_color;
    out.visible_distance = s.visible_distance;
    out.fog_distance = s.fog_distance;
    for (const scene::FogVolume& v : s.fog_volumes) {
        out.fog_volumes.push_back({v.visible_distance, v.min_height, v.max_height, 0.0f});
    }
    out.static_shapes = s.shape_meshes;
    out.world = &s;
    return out;
}

Result<bool> create_world_passes(Renderer& r, const gpu::Queue& queue,
                                 const scene::RenderScene* world,
                                 const TerrainShaderCounts& terrain_counts) {
    const gpu::ShaderModule scene_module = create_renderer_shader(
        r.device, ShaderBindings::scene, terrain_shader_defines(terrain_counts));
    auto terrain =
        create_terrain_pipelines(r.device, scene_module, r.shared_layout, r.scene_format);
    if (!terrain.ok()) {
        return err(terrain.error());
    }
    r.terrain.pipelines = *terrain;
    // The atlas pipeline is made before the test for a scene, so a renderer without one has it
    // too. It binds r.shadow.casters, the buffer that upload_frame_casters writes.
    KR_TRY(atlas, create_shadow_atlas_pipeline(
                      r.device, create_renderer_shader(r.device, ShaderBindings::shadow_atlas),
                      r.shapes.layout, r.poses.layout, r.globals_buffer, r.shadow.casters));
    r.shadow_atlas_pass = *atlas;
    // Having no scene is a success: the terrain mesh and the sky stay unset, which
    // fill_shadow_inputs and draw_world_colour test for.
    if (world == nullptr) {
        return true;
    }
    r.terrain.mesh = upload_terrain_mesh(r.device, *world);
    r.terrain.cell_indices = world->terrain_indices;
    r.terrain.file = world->terrain;
    r.terrain.origin = world->terrain_origin;
    r.terrain.square_size = world->square_size;
    KR_TRY(sky, create_sky_pipeline(r.device, queue,
                                    create_renderer_shader(r.device, ShaderBindings::sky,
                                                           sky_shader_defines(r.settings, *world)),
                                    r.globals_layout, r.scene_format, r.settings, *world));
    r.sky = std::move(*sky);
    return true;
}

void fill_shadow_inputs(const Renderer& r, DynamicShadowInputs& in) {
    if (!r.terrain.mesh) {
        return;
    }
    // The inputs point into the renderer instead of copying the file, so they must not be used
    // after r.terrain is replaced or destroyed.
    in.terrain = &r.terrain.file;
    in.terrain_origin = r.terrain.origin;
    in.square_size = r.terrain.square_size;
    in.first_column = r.terrain.mesh->first_column;
    in.first_row = r.terrain.mesh->first_row;
    in.cells_per_row = r.terrain.mesh->cells_per_row;
}

void upload_frame_casters(const Renderer& r, const gpu::Queue& queue, const DynamicSet& set) {
    // An empty set leaves the buffer's earlier content in place, so readers must go by the caster
    // count.
    if (set.casters.empty()) {
        return;
    }
    std::vector<ShadowCaster> casters;
    casters.reserve(std::min(set.casters.size(), kMaxDynamicCasters));
    for (const CasterRecord& c : set.casters) {
        // Casters past the limit are dropped from the end, which keeps buffer index and list index
        // equal for the ones that stay.
        if (casters.size() < kMaxDynamicCasters) {
            casters.push_back(c.caster);
        }
    }
    queue.write_buffer(r.shadow.casters, 0,
                       {reinterpret_cast<const std::uint8_t*>(casters.data()),
                        casters.size() * sizeof(ShadowCaster)});
}

float frame_caster_count(const Renderer& r) {
    return static_cast<float>(r.dynamic_sets[0].casters.size());
}

std::vector<AtlasCasterDraw> atlas_caster_draws(const Renderer& r) {
    std::vector<AtlasCasterDraw> out;
    const DynamicSet& set = r.dynamic_sets[0];
    const DynamicGpuSet& gpu_set = r.dynamic_gpu[0];
    if (set.casters.empty() || !gpu_set.instances.valid()) {
        return out;
    }
    // A set without poses still needs a pose binding, so it takes the default group.
    const gpu::BindGroup poses = set.poses.empty() ? r.poses.default_group : gpu_set.pose_group;
    for (std::size_t k = 0; k < set.casters.size(); ++k) {
        const std::uint32_t instance = set.casters[k].instance_index;
        const auto batch =
            std::find_if(set.batches.begin(), set.batches.end(), [instance](const DynamicBatch& b) {
                // The range is half open: with batches 0 to 3 and 3 to 5, instance 3 belongs to
                // the second.
                return instance >= b.first_instance && instance < b.end_instance;
            });
        if (batch == set.batches.end()) {
            // A skipped caster does not renumber the rest: if caster 1 has no batch or mesh,
            // casters 0 and 2 keep tiles 0 and 2.
            continue;
        }
        const auto mesh = r.dynamic_meshes.find(batch->shape_path);
        if (mesh == r.dynamic_meshes.end()) {
            continue;
        }
        // The draw holds the address of an entry in r.dynamic_meshes, so it must be recorded
        // before that entry is removed.
        out.push_back({&mesh->second.meshes, 0, gpu_set.instances, poses, instance,
                       static_cast<std::uint32_t>(k)});
    }
    return out;
}

void record_world_shadows(const Renderer& r, gpu::CommandEncoder& encoder) {
    if (!r.draw_world) {
        return;
    }
    const std::vector<AtlasCasterDraw> draws = atlas_caster_draws(r);
    if (!draws.empty()) {
        record_shadow_atlas(r.shadow_atlas_pass, r.shadow, r.settings.graphics.shadows, draws,
                            encoder);
    }
}

void draw_world_terrain(const Renderer& r, gpu::RenderPass& pass) {
    if (r.draw_world) {
        draw_terrain_colour(r.terrain, pass);
    }
}

void draw_world_colour(const Renderer& r, gpu::RenderPass& pass, bool sky_below_horizon) {
    if (!r.draw_world) {
        return;
    }
    if (r.sky) {
        draw_sky(*r.sky, pass, sky_below_horizon);
    }
    if (r.dynamic_sets[0].has_casters) {
        draw_terrain_shadows(r.terrain, r.dynamic_sets[0].terrain_spans, pass);
    }
}

}  // namespace kr::render
