#pragma once

// Sprites on the GPU: the two sprite pipelines, the per-path sprite textures,
// the frame's one vertex buffer and the merged draws of the blended part of
// the frame. The vertices and batches come from build_sprite_frame.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/gpu/gpu.h"
#include "render/shape_mesh_set.h"
#include "render/sprite_instance.h"
#include "render/textures/texture_caches.h"

namespace kr::render {

// The "sprite" bind group of one sprite image, shared by every batch that
// draws it.
struct SpriteTextureBinding {
    gpu::BindGroup group;
};
using SpriteTexture = std::shared_ptr<const SpriteTextureBinding>;

struct SpriteState {
    // The last prepare's batches, and the texture of each batch's handle.
    std::vector<SpriteBatchRecord> batches;
    std::vector<SpriteTexture> batch_textures;
    gpu::RenderPipeline alpha_pipeline;     // "sprites"
    gpu::RenderPipeline additive_pipeline;  // "sprites"
    gpu::BindGroupLayout texture_layout;    // "sprites"
    gpu::BindGroupLayout depth_layout;      // "sprite scene depth"
    gpu::Sampler sampler;
    // A path whose image is missing maps to none, so it is looked up once.
    std::map<std::string, std::optional<SpriteTexture>> texture_cache;
    std::optional<gpu::BindGroup> depth_group;
    // The depth view depth_group reads.
    gpu::TextureView depth_view;
    gpu::Buffer vertex_buffer;  // "sprites"
    std::size_t capacity = 0;   // in vertices
    SpriteFrame frame;          // refilled every prepare
};

// `module` holds the sprite entry points with the sprite bindings.
Result<SpriteState> create_sprite_pipeline(const gpu::Device& device,
                                           const gpu::ShaderModule& module,
                                           const gpu::BindGroupLayout& group0_layout,
                                           gpu::TextureFormat colour_format,
                                           gpu::TextureFormat depth_format);

// The cached texture of a path, made from the texture registry on first use
// (its mip tail from `caches`); a miss prints a warning through the host once
// and is cached.
std::optional<SpriteTexture> sprite_texture(SpriteState& state, const gpu::Device& device,
                                            const gpu::Queue& queue, ShapeLoadHost& host,
                                            TextureCaches& caches, const std::string& path);

// Rebuilds the batches and writes the vertices of this frame's sprites.
void prepare_sprites(SpriteState& state, const gpu::Device& device, const gpu::Queue& queue,
                     ShapeLoadHost& host, TextureCaches& caches,
                     std::span<const std::vector<SpriteInstance>> lists, const Vec3& camera,
                     const Vec3& forward);

// Batches first up to end (clamped), neighbours of one texture and blend
// mode merged into one draw. Needs bind group 0 set and a stored depth group.
void draw_sprite_batches(const SpriteState& state, gpu::RenderPass& pass, std::size_t first,
                         std::size_t end);

// The old state's cached textures join the new state's (the new ones win);
// the rest of the old state is dropped.
void adopt_sprite_textures(SpriteState& new_state, SpriteState&& old_state);

}  // namespace kr::render
