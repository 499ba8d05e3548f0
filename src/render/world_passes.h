#pragma once

// The frame's steps for the world around the shapes: the terrain (depth
// pre-pass, colour pass, shadow spans), the sky, and the shadow atlas of
// the frame's casters. The renderer makes them once; the frame calls them
// where its passes leave room.

#include <vector>

#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/renderer.h"
#include "render/scene/render_scene.h"

namespace kr::render {

// What the renderer takes of a mission's render scene: its light and fog
// constants, its static shapes, and the scene itself for the terrain and
// sky (which must outlive the renderer's creation).
RendererScene renderer_scene_of(const scene::RenderScene& scene);

// The terrain, sky and shadow atlas pipelines, and the scene's terrain mesh
// and sky (none without a scene). The terrain's shader is the variant for
// `terrain` (what the scene's terrain textures hold).
Result<bool> create_world_passes(Renderer& renderer, const gpu::Queue& queue,
                                 const scene::RenderScene* world,
                                 const TerrainShaderCounts& terrain);

// The terrain's part of the dynamic shadow inputs: the file, its placement
// and the mesh's window of cells (left as they are without a terrain).
void fill_shadow_inputs(const Renderer& renderer, DynamicShadowInputs& inputs);

// Writes the set's casters to the "shadow casters" buffer from offset 0.
void upload_frame_casters(const Renderer& renderer, const gpu::Queue& queue, const DynamicSet& set);

// Number of casters of dynamic set 0 (the uniform's time.z).
float frame_caster_count(const Renderer& renderer);

// The atlas draws of dynamic set 0's casters: each caster's shape and
// instance, in caster order, the caster's index its tile.
std::vector<AtlasCasterDraw> atlas_caster_draws(const Renderer& renderer);

// Before the scene pass: the shadow atlas, when the world is drawn and the
// frame has casters.
void record_world_shadows(const Renderer& renderer, gpu::CommandEncoder& encoder);

// In the scene pass, before the opaque shapes: the terrain, its colour and
// its depth in one draw of each run, so that the shapes behind it are not
// shaded.
void draw_world_terrain(const Renderer& renderer, gpu::RenderPass& pass);

// In the scene pass, after the opaque shapes: the sky where nothing stands
// (below the horizon only with `sky_below_horizon`, see draw_sky), then the
// terrain shadow spans. Leaves bind group 1 changed.
void draw_world_colour(const Renderer& renderer, gpu::RenderPass& pass, bool sky_below_horizon);

}  // namespace kr::render
