#pragma once

// The sky on the GPU: the five smoothed faces and up to two sky sprites as
// texture arrays, the "sky sprites" uniform, the box's vertices and the
// "sky" pipeline, drawn with one draw at the far plane, and the sprites'
// squares over it with a second.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/render_settings.h"
#include "render/scene/render_scene.h"

namespace kr::render {

struct SkyRenderer {
    gpu::RenderPipeline pipeline;  // "sky"
    gpu::BindGroup group;          // "sky"
    gpu::Buffer vertices;          // "sky"
    std::uint32_t vertex_count = 0;
    // The box's first vertices, above the horizon; the rest are below it,
    // where the box shows the fog colour alone.
    std::uint32_t above_horizon_count = 0;
    // "sky sprites": each sprite's square over the box, six vertices each.
    gpu::RenderPipeline sprite_pipeline;
    std::uint32_t sprite_count = 0;
};

// None when the scene has no sky faces (the clear colour shows instead).
Result<std::optional<SkyRenderer>> create_sky_pipeline(
    const gpu::Device& device, const gpu::Queue& queue, const gpu::ShaderModule& module,
    const gpu::BindGroupLayout& globals_layout, gpu::TextureFormat scene_format,
    const RenderSettings& settings, const scene::RenderScene& scene);

// The sky shader's "#define" lines for the scene and the settings: whether
// the sun glow can show.
std::string sky_shader_defines(const RenderSettings& settings, const scene::RenderScene& scene);

// Inside the scene pass, bind group 0 set. `below_horizon` false leaves out
// the box below the horizon, for a target cleared to the fog colour: there
// the box would draw that same colour over every pixel the scene left, and
// a software rasteriser pays for the depth test of each pixel it covers,
// most of them under the ground.
void draw_sky(const SkyRenderer& sky, gpu::RenderPass& pass, bool below_horizon);

}  // namespace kr::render
