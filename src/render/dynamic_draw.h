#pragma once

// Moving and posed shapes on the GPU: each shape's meshes uploaded and its
// pose rig built the first time a dynamic set names it, the two sets'
// instance and pose buffers, and their draws in the frame's passes (one
// draw per instance and matching draw, at the instance's detail level;
// blended instances back to front, among the frame's sprite batches).

#include <cstdint>
#include <filesystem>
#include <span>

#include "render/detail_level.h"
#include "render/dynamic_instance.h"
#include "render/effects_state.h"
#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/renderer.h"

namespace kr::render {

// Fills set 0 (the world's shapes) or set 1 (the effects') from this
// frame's instances and uploads its instance and pose records.
void update_dynamic_instances(Renderer& renderer, const gpu::Queue& queue, std::uint32_t set_index,
                              std::span<const DynamicInstance> instances,
                              std::span<const InstanceState> states = {});

// The effects' part of a frame: their sprites replace the pending sprites,
// their shape explosions fill set 1 (casting no shadow).
void prepare_dynamic_frame(Renderer& renderer, const gpu::Queue& queue,
                           const EffectsState& effects);

// Set 0 from the world's instances: the engine's per-frame call.
void build_dynamic_instances_default(Renderer& renderer, const gpu::Queue& queue,
                                     std::span<const DynamicInstance> instances,
                                     std::span<const InstanceState> states = {});

// Uploads a built shape's meshes and builds its rig into the renderer's
// dynamic meshes under `path` (replacing what was there); the result is
// what the shape map keeps of it.
DynamicShapeInfo add_dynamic_mesh(Renderer& renderer, const gpu::Queue& queue,
                                  const std::filesystem::path& path,
                                  const PosedShapeMeshSet& built);

struct DynamicDrawContext {
    const Renderer& renderer;
    std::array<float, 3> camera{};
    float pixel_scale = 1.0f;
    DetailSettings detail;
};

// The opaque surfaces of both sets.
void draw_dynamic_opaque(const DynamicDrawContext& context, gpu::RenderPass& pass);

// The blended and additive surfaces of both sets, farthest instance first,
// with the renderer's sprite batches drawn between them by distance (those
// farther than an instance before it).
void draw_dynamic_blended(const DynamicDrawContext& context, gpu::RenderPass& pass);

}  // namespace kr::render
