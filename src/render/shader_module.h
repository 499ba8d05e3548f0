#pragma once

// The renderer's shader module. Its source is built into the program; the
// GPU layer binds GLSL resources by name, so each pipeline family gets the
// module with the (group, binding) list of its own layout.

#include <string_view>
#include <vector>

#include "render/gpu/gpu.h"

namespace kr::render {

inline constexpr const char* kShaderLabel = "shader.glsl";

// The module's GLSL source (without its #version line).
std::string_view renderer_shader_source();

enum class ShaderBindings {
    scene,         // group 0 only: globals and the terrain inputs
    shapes,        // groups 0 to 3 of the shape pipelines
    blit,          // the "blit" group
    sprites,       // globals, the sprite image and the scene depth
    shadow_atlas,  // the "shadow atlas" group, then groups 1 and 2 of the shapes
    sky,           // group 0 and the "sky" group
};

// `defines` (whole "#define NAME VALUE" lines) go before the source: the
// constants one pipeline's variant is built with.
gpu::ShaderModule create_renderer_shader(const gpu::Device& device, ShaderBindings bindings,
                                         std::string_view defines = {});

}  // namespace kr::render
