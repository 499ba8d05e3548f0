#pragma once

// The draws of shape instances inside a pass: static shapes as one
// instanced draw per (draw, detail-level bucket), blended kinds after the
// opaque ones.

#include <span>

#include "render/detail_level.h"
#include "render/gpu/gpu.h"
#include "render/renderer.h"
#include "render/shape_pipelines.h"

namespace kr::render {

struct StaticDrawContext {
    gpu::BindGroup default_poses;
    const StaticSet* set = nullptr;  // none when the scene has no static draws
    std::span<const StaticDraw> draws;
    bool draw_world = true;
};

// The static instances of one surface kind, each draw with the kind's
// pipeline that fits it (shape_pipeline).
void draw_static_kind(const ShapePipelines& pipelines, const StaticDrawContext& context,
                      gpu::RenderPass& pass, SurfaceKind kind);

// The blended and additive surfaces, kinds 1, 2 and 3 in that order.
void draw_blended(const ShapePipelines& pipelines, const StaticDrawContext& statics,
                  gpu::RenderPass& pass);

}  // namespace kr::render
