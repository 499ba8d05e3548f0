#pragma once

// The glass backdrop: blended glass surfaces refract a copy of the opaque
// scene taken just before the blended pass, bound at group 3 of the shape
// pipelines. Without a copy, a placeholder of opaque black is bound.

#include <cstdint>

#include "render/gpu/gpu.h"
#include "render/post/post_stage.h"

namespace kr::render::post {

struct GlassBehind {
    gpu::BindGroupLayout layout;  // "glass behind"
    gpu::Sampler sampler;
    gpu::BindGroup none;  // "glass behind (none)": opaque black
};

// The layout, its sampler and the placeholder bind group, made once per
// renderer whether or not the glass extra is on. create_post_targets makes
// the "glass behind" texture and bind group from the layout and sampler.
GlassBehind create_glass_behind_texture(const gpu::Device& device, const gpu::Queue& queue);

// Copies the region x, y, width, height of "hdr scene" into "glass behind"
// at the same place, cut to the targets' size. False, with nothing recorded,
// when the stage has no targets or no backdrop, or the cut region is empty.
bool copy_glass_behind(const PostStage& stage, gpu::CommandEncoder& encoder, std::uint32_t x,
                       std::uint32_t y, std::uint32_t width, std::uint32_t height);

}  // namespace kr::render::post
