/*
 * Moves a CPU mesh set onto the device as buffers, two textures and one bind group, and copies the
 * tables that the frame picks its draws from. build_static_meshes makes the textures and the
 * timeline buffer first, because the bind group needs them, then the vertex and index buffers,
 * then the tables that follow the order of the set's draws. Textures are filled one layer and
 * level at a time, either from a single packed byte list or from a base image and a mip tail per
 * layer. Bytes that run short of the declared dimensions cause a panic.
 */
#include "render/shape_gpu_meshes.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/panic.h"
#include "render/draw_lists.h"

namespace kr::render {
namespace {

// The span points into the vector's own storage, so it must be used before the vector changes or
// goes away. Elements are taken as raw memory: three 56-byte vertices become 168 bytes.
template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

// A buffer holding the values; GL refuses a buffer of no bytes, so an empty
// list still gets four.
gpu::Buffer buffer_of(const gpu::Device& device, const std::string& label, std::uint32_t usage,
                      std::span<const std::uint8_t> bytes) {
    static const std::uint8_t kEmpty[4] = {};
    return device.create_buffer_init(label, usage,
                                     bytes.empty() ? std::span<const std::uint8_t>(kEmpty) : bytes);
}

}  // namespace

// The sRGB format has sampling turn colour into linear values, while the plain one returns the
// stored numbers. Both take four bytes a texel, which the byte counts below rely on.
gpu::TextureFormat layer_texture_format(LayerFormat format) {
    return format == LayerFormat::rgba8unorm_srgb ? gpu::TextureFormat::rgba8unorm_srgb
                                                  : gpu::TextureFormat::rgba8unorm;
}

gpu::TextureView create_layered_texture(const gpu::Device& device, const gpu::Queue& queue,
                                        const LayeredTexture& layers) {
    gpu::TextureDescriptor d;
    d.size = {layers.size, layers.size, layers.layer_count};
    d.mip_level_count = layers.mip_levels;
    d.format = layer_texture_format(layers.format);
    d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::COPY_DST;
    gpu::Texture texture = device.create_texture(d);
    // Layer-major: every level of layer 0, then of layer 1, and so on.
    std::size_t offset = 0;
    for (std::uint32_t layer = 0; layer < layers.layer_count; ++layer) {
        std::uint32_t size = layers.size;
        for (std::uint32_t level = 0; level < layers.mip_levels; ++level) {
            // Four bytes a texel: a level 256 wide takes 262,144 bytes and the next, 128 wide,
            // 65,536. The offset runs on across layers and is never reset.
            const std::size_t bytes = std::size_t{size} * size * 4;
            if (offset + bytes > layers.data.size()) {
                // The layer builders make exactly this many bytes.
                platform::panic("layered texture data ends before layer " + std::to_string(layer) +
                                " level " + std::to_string(level));
            }
            queue.write_texture({texture, level, {0, 0, layer}},
                                std::span<const std::uint8_t>(layers.data).subspan(offset, bytes),
                                {0, size * 4, size}, {size, size, 1});
            offset += bytes;
            size = std::max(size / 2, 1u);
        }
    }
    gpu::TextureViewDescriptor view;
    view.dimension = layers.layer_count >= 2 ? gpu::TextureViewDimension::d2_array
                                             : gpu::TextureViewDimension::d2;
    return texture.create_view(view);
}

gpu::TextureView create_texture_array(const gpu::Device& device, const gpu::Queue& queue,
                                      std::span<const SharedPixels> layers, LayerFormat format,
                                      TextureCaches& caches) {
    // Tail i belongs to layer i and holds its levels from 1 on, largest first. The vector has to
    // live through the upload loop, as the spans there point into its pixels.
    const std::vector<SharedPixels> tails = mip_tails(layers, format, caches);
    const auto count = static_cast<std::uint32_t>(layers.size());
    gpu::TextureDescriptor d;
    d.size = {kLayerSize, kLayerSize, count};
    d.mip_level_count = kArrayLevels;
    d.format = layer_texture_format(format);
    d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::COPY_DST;
    gpu::Texture texture = device.create_texture(d);
    for (std::uint32_t layer = 0; layer < count; ++layer) {
        if (layers[layer]->size() != kLayerBytes) {
            platform::panic("texture array layer of " + std::to_string(layers[layer]->size()) +
                            " bytes");
        }
        std::span<const std::uint8_t> level_bytes(*layers[layer]);
        std::span<const std::uint8_t> rest(*tails[layer]);
        std::uint32_t size = kLayerSize;
        for (std::uint32_t level = 0; level < kArrayLevels; ++level) {
            const std::size_t bytes = std::size_t{size} * size * 4;
            // Level 0 is the cached image itself; each later level is cut from the front of the
            // tail, so level 2 starts where level 1 ended.
            if (level > 0) {
                if (rest.size() < bytes) {
                    platform::panic("mip tail ends before level " + std::to_string(level));
                }
                level_bytes = rest.first(bytes);
                rest = rest.subspan(bytes);
            }
            queue.write_texture({texture, level, {0, 0, layer}}, level_bytes, {0, size * 4, size},
                                {size, size, 1});
            size = std::max(size / 2, 1u);
        }
    }
    gpu::TextureViewDescriptor view;
    view.dimension =
        count >= 2 ? gpu::TextureViewDimension::d2_array : gpu::TextureViewDimension::d2;
    return texture.create_view(view);
}

ShapeGpuMeshes build_static_meshes(const gpu::Device& device, const gpu::Queue& queue,
                                   const ShapePipelines& pipelines, const ShapeMeshSet& set,
                                   TextureCaches& caches) {
    ShapeGpuMeshes out;
    const gpu::TextureView shape_tex = create_texture_array(
        device, queue, shape_array_handles(set.textures), LayerFormat::rgba8unorm_srgb, caches);
    gpu::Buffer timeline =
        buffer_of(device, "shapes", gpu::BufferUsage::STORAGE, bytes_of(set.timeline));
    // The bind group needs a texture at binding 3 whether or not normal maps are on, so flat
    // layers fill it when they are off.
    const gpu::TextureView normals =
        pipelines.normal_maps
            ? create_texture_array(device, queue, normal_map_layers(set.texture_paths, caches),
                                   LayerFormat::rgba8unorm, caches)
            : create_layered_texture(device, queue, flat_normal_layers());
    out.bind_group = device.create_bind_group({"shapes",
                                               pipelines.layout,
                                               {{0, shape_tex},
                                                {1, pipelines.texture_sampler},
                                                {2, gpu::BufferBinding{timeline, 0, {}}},
                                                {3, normals},
                                                {4, pipelines.normal_sampler}}});
    out.vertex_buffer =
        buffer_of(device, "shapes", gpu::BufferUsage::VERTEX, bytes_of(set.vertices));
    out.index_buffer = buffer_of(device, "shapes", gpu::BufferUsage::INDEX, bytes_of(set.indices));

    out.draws = set.draws;
    // Decided here, once per draw, while the vertices are still at hand on the CPU; the result
    // keeps no copy of them to test later.
    for (const ShapeDraw& draw : set.draws) {
        out.rigid.push_back(draw_is_rigid(set, draw) ? 1 : 0);
    }
    // The same function and inputs gave the mesh build its level count, so the lists have room for
    // every level a draw names.
    std::vector<std::uint32_t> level_counts;
    for (const ShapeLodInfo& lod : set.lod) {
        level_counts.push_back(shape_level_count(lod.detail_sizes, lod.smallest_visible_level));
    }
    // Key i describes draws[i], so the positions put into the lists are draw indices: keys (0,0),
    // (0,0), (0,1) give shape 0 the draws 0 and 1 at level 0 and draw 2 at level 1.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> draw_keys;
    for (const ShapeDraw& draw : set.draws) {
        draw_keys.emplace_back(draw.shape, draw.level);
    }
    out.draw_lists = build_draw_lists(level_counts, draw_keys);
    out.lod = set.lod;
    // An unposed set leaves both at 0, an empty range.
    out.shadow_first_index = set.shadow_first_index;
    out.shadow_end_index = set.shadow_end_index;
    out.radius = set.radius;
    out.centre = set.centre;
    out.half_diagonal = set.half_diagonal;
    return out;
}

}  // namespace kr::render
