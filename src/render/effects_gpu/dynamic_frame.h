#pragma once

// The renderer's per-frame moving content: dynamic instances grouped,
// posed and written to their GPU buffers, the effects' sprites and
// explosion shapes, and their draws inside the frame's passes.

#include <array>
#include <span>
#include <vector>

#include "platform/result.h"
#include "render/effects_state.h"
#include "render/frame.h"
#include "render/renderer.h"

namespace kr::render {

// What the sets read of a loaded shape.
DynamicShapeInfo dynamic_shape_info(const DynamicShapeGpu& entry);

// The sprite pipelines and an empty shape map for a renderer being made.
Result<SceneDynamics> create_scene_dynamics(const Renderer& renderer);

// Fills dynamic set 0 or 1 from this frame's instances and states, loading
// shapes seen for the first time.
void build_dynamic_instances(Renderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                             std::uint32_t set_index, std::span<const DynamicInstance> instances,
                             std::span<const InstanceState> states);

void build_dynamic_instances_default(Renderer& renderer, const gpu::Device& device,
                                     const gpu::Queue& queue,
                                     std::span<const DynamicInstance> instances,
                                     std::span<const InstanceState> states);

// The effects' sprites replace the pending sprites; their shape explosions
// fill set 1.
void prepare_dynamic_frame(Renderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                           const EffectsState& effects);

// Frame steps: the sprites' vertices before the passes are recorded, the
// dynamic surfaces of one kind in the scene pass, and the blended pass of
// dynamic blended surfaces and sprites, farthest first.
void prepare_frame_sprites(Renderer& renderer, const gpu::Queue& queue, const RenderView& view,
                           const gpu::TextureView& depth_only);
void draw_dynamic_kind(const Renderer& renderer, gpu::RenderPass& pass, SurfaceKind kind,
                       const RenderView& view, float pixel_scale);
void draw_scene_blended(const Renderer& renderer, gpu::CommandEncoder& encoder,
                        const gpu::TextureView& colour, const gpu::TextureView& depth,
                        const ViewportRect& viewport, const RenderView& view, float pixel_scale);

}  // namespace kr::render
