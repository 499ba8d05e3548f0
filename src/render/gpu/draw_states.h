#pragma once

// What a software rasteriser keys the machine code of a draw on, as one
// number: the program and the pipeline's fixed state, and for each texture
// the draw samples its format, dimension, whether its sides are powers of
// two, whether it has mips and the sampler's settings. Mesa's llvmpipe makes
// a shader variant at the first draw of each such state, per context, which
// takes tens of milliseconds; the device notes each state drawn, so that the
// load statistics can tell which draws of a frame were the first of their
// state. Private to src/render/gpu, apart from the counts in gpu.h.

#include <cstdint>
#include <span>
#include <unordered_set>

#include "render/gpu/gpu.h"

namespace kr::render::gpu {

// One sampled texture of a draw, as the state key sees it.
struct SampledState {
    TextureFormat format = TextureFormat::rgba8unorm;
    TextureViewDimension dimension = TextureViewDimension::d2;
    bool power_of_two_width = false;
    bool power_of_two_height = false;
    bool mipmapped = false;
    std::uint64_t sampler = 0;  // sampler_state_key; 0 for none
};

// A texture view of this format, dimension, first level's size and mip
// count, sampled with the sampler of this key.
SampledState sampled_state(TextureFormat format, TextureViewDimension dimension,
                           std::uint32_t width, std::uint32_t height, std::uint32_t mips,
                           std::uint64_t sampler);

// The key of a pipeline's fixed state and its program, made once when the
// pipeline is.
std::uint64_t pipeline_state_key(std::uint32_t program, const RenderPipelineDescriptor& d);
// The key of a sampler's settings.
std::uint64_t sampler_state_key(const SamplerDescriptor& d);
// The key of a draw of the pipeline with these textures bound, in its
// binding order.
std::uint64_t draw_state_key(std::uint64_t pipeline, std::span<const SampledState> textures);

// The draw states a device has drawn, and the warm-up under way.
struct DrawStateLedger {
    std::unordered_set<std::uint64_t> drawn;
    DrawStateCounts counts;
    bool warming = false;
    // New states the warm-up may still draw, and whether it left one out.
    std::size_t warm_new_left = 0;
    bool warm_left_out = false;
    // Notes a draw of the state; whether it runs: a warm-up leaves out the
    // draws of new states past its number.
    bool note(std::uint64_t key);
};

}  // namespace kr::render::gpu
