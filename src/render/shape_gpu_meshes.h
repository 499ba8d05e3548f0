#pragma once

// A shape mesh set on the GPU: its vertex and index buffers, its colour and
// normal-map texture arrays and the group-1 bind group of the shape
// pipelines, with the draw table the frame walks.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "render/detail_level.h"
#include "render/gpu/gpu.h"
#include "render/shape_mesh_set.h"
#include "render/shape_pipelines.h"
#include "render/textures/texture_arrays.h"

namespace kr::render {

struct ShapeGpuMeshes {
    std::vector<ShapeDraw> draws;
    std::vector<std::uint8_t> rigid;  // by draw: 1 where draw_is_rigid holds
    // Per shape, per detail level, the indices of its draws at that level.
    ShapeDrawLists draw_lists;
    std::vector<ShapeLodInfo> lod;
    gpu::BindGroup bind_group;  // "shapes"
    gpu::Buffer vertex_buffer;  // "shapes"
    gpu::Buffer index_buffer;   // "shapes", u32
    std::uint32_t shadow_first_index = 0;
    std::uint32_t shadow_end_index = 0;
    float radius = 0.0f;
    std::array<float, 3> centre{};
    float half_diagonal = 0.0f;
};

gpu::TextureFormat layer_texture_format(LayerFormat format);

// A texture made with every level and layer of the record; the view is a 2D
// array from two layers on.
gpu::TextureView create_layered_texture(const gpu::Device& device, const gpu::Queue& queue,
                                        const LayeredTexture& layers);

// The texture array of registry layers (512 x 512 with every level, the
// mip tails from the caches), uploaded straight from the cached bytes:
// what texture_array_layers lays out, without the copy. The view is a 2D
// array from two layers on.
gpu::TextureView create_texture_array(const gpu::Device& device, const gpu::Queue& queue,
                                      std::span<const SharedPixels> layers, LayerFormat format,
                                      TextureCaches& caches);

// The set's meshes, texture arrays (mip tails and normal maps from
// `caches`) and bind group on the GPU.
ShapeGpuMeshes build_static_meshes(const gpu::Device& device, const gpu::Queue& queue,
                                   const ShapePipelines& pipelines, const ShapeMeshSet& set,
                                   TextureCaches& caches);

}  // namespace kr::render
