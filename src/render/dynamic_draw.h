#pragma once

// Moving and posed shapes on the GPU: each shape's meshes uploaded and its
// pose rig built the first time a dynamic set names it, the two sets'
// instance and pose buffers, and their draws in the frame's passes (one
// draw per instance and matching draw, at the instance's detail level;
// blended instances back to front).

#include <cstdint>
#include <span>

#include "render/detail_level.h"
#include "render/dynamic_instance.h"
#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/renderer.h"

namespace kr::render {

// Fills set 0 (the world's shapes) or set 1 (the effects') from this
// frame's instances and uploads its instance and pose records.
void update_dynamic_instances(Renderer& renderer, const gpu::Queue& queue, std::uint32_t set_index,
                              std::span<const DynamicInstance> instances,
                              std::span<const InstanceState> states = {});

struct DynamicDrawContext {
    const Renderer& renderer;
    std::array<float, 3> camera{};
    float pixel_scale = 1.0f;
    DetailSettings detail;
};

// The opaque surfaces of both sets, with the opaque pipeline bound.
void draw_dynamic_opaque(const DynamicDrawContext& context, gpu::RenderPass& pass);

// The blended and additive surfaces of both sets, farthest instance first.
void draw_dynamic_blended(const DynamicDrawContext& context, gpu::RenderPass& pass);

}  // namespace kr::render
