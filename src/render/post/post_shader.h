#pragma once

// The post stage's GLSL module: the full-screen triangle, the
// half-resolution linear depth, ambient occlusion from depth alone and its
// blur, the bloom bright-pass with its down and up chains, and the
// composite with fog-aware occlusion, bloom and a soft-clip tone map. The
// source is built into the program.

#include <string_view>

#include "render/gpu/gpu.h"

namespace kr::render::post {

inline constexpr const char* kPostShaderLabel = "post.glsl";

// GLSL has no bind groups, so the one source is made into a module per
// layout: "post" (the uniform, the source with its sampler, the depth, the
// occlusion and the bloom) and "post ssao" (the uniform and the linear depth,
// read texel by texel without a sampler).
enum class PostBindings { post, ssao };

gpu::ShaderModule create_post_shader(const gpu::Device& device, PostBindings bindings);

}  // namespace kr::render::post
