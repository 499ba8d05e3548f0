/*
 * Draws static shape instances one surface kind at a time. The bind groups and buffers are set
 * once per kind, then the whole draw list is walked and filtered, so each kind drawn costs another
 * walk of that list.
 */
#include "render/instance_draw.h"

namespace kr::render {

void draw_static_kind(const ShapePipelines& pipelines, const StaticDrawContext& context,
                      gpu::RenderPass& pass, SurfaceKind kind) {
    if (context.set == nullptr || !context.draw_world) {
        return;
    }
    const ShapeGpuMeshes& meshes = context.set->meshes;
    pass.set_bind_group(2, context.default_poses);
    pass.set_bind_group(1, meshes.bind_group);
    pass.set_vertex_buffer(0, meshes.vertex_buffer);
    pass.set_vertex_buffer(1, context.set->instances_buffer);
    pass.set_index_buffer(meshes.index_buffer, gpu::IndexFormat::uint32);
    PipelineSwitch bound(pipelines, pass);
    for (const StaticDraw& d : context.draws) {
        if (d.draw >= meshes.draws.size()) {
            continue;
        }
        const ShapeDraw& draw = meshes.draws[d.draw];
        // Both ranges are half open; an empty or reversed one is dropped before the subtractions
        // below turn it into a count.
        if (draw.kind != kind || draw.end_index <= draw.first_index ||
            d.end_instance <= d.first_instance) {
            continue;
        }
        bound.use(kind, meshes.rigid[d.draw] != 0);
        // Indices 30 to 90 with instances 4 to 7 give 60 indices drawn three times, from instance
        // 4 on.
        pass.draw_indexed(draw.end_index - draw.first_index, d.end_instance - d.first_instance,
                          draw.first_index, 0, d.first_instance);
    }
}

void draw_blended(const ShapePipelines& pipelines, const StaticDrawContext& statics,
                  gpu::RenderPass& pass) {
    // Static blended shapes are not sorted.
    for (SurfaceKind kind :
         {SurfaceKind::Blended, SurfaceKind::BlendedVariant, SurfaceKind::Additive}) {
        draw_static_kind(pipelines, statics, pass, kind);
    }
}

}  // namespace kr::render
