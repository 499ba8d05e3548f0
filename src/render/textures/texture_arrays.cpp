/*
 * Assembles upload-ready texel data by joining level 0 of a layer with its smaller levels, layer
 * after layer. Shape arrays take registry layers and append cached mip tails, while
 * `texture_layers_with_mips` builds whole chains from raw bytes and caches nothing. The slow work
 * goes through `parallel_map`, whose results come back in item order, so index i means the same
 * layer before and after.
 */
#include "render/textures/texture_arrays.h"

#include <string>

#include "platform/panic.h"
#include "render/textures/parallel_map.h"

namespace kr::render {

ChannelMode channel_mode_of(LayerFormat format) {
    return format == LayerFormat::rgba8unorm_srgb ? ChannelMode::srgb : ChannelMode::linear;
}

std::vector<SharedPixels> mip_tails(std::span<const SharedPixels> layers, LayerFormat format,
                                    TextureCaches& caches) {
    const bool srgb = format == LayerFormat::rgba8unorm_srgb;
    return parallel_map(
        layers, [&](const SharedPixels& layer) { return mip_tail_get(layer, srgb, caches); });
}

LayeredTexture texture_array_layers(std::span<const SharedPixels> handles, LayerFormat format,
                                    TextureCaches& caches) {
    const std::vector<SharedPixels> tails = mip_tails(handles, format, caches);
    LayeredTexture out;
    out.size = kLayerSize;
    out.layer_count = static_cast<std::uint32_t>(handles.size());
    out.mip_levels = kArrayLevels;
    out.format = format;
    out.data.reserve(handles.size() * mip_chain_bytes(kLayerSize, kArrayLevels));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // The data carries no per-layer offsets, so a layer of another length would shift all that
        // follow. A right one is 512 x 512 x 4 = 1,048,576 bytes.
        if (handles[i]->size() != kLayerBytes) {
            platform::panic("texture array layer of " + std::to_string(handles[i]->size()) +
                            " bytes");
        }
        out.data.insert(out.data.end(), handles[i]->begin(), handles[i]->end());
        out.data.insert(out.data.end(), tails[i]->begin(), tails[i]->end());
    }
    return out;
}

LayeredTexture texture_layers_with_mips(std::uint32_t size, std::uint32_t layer_count,
                                        LayerFormat format, std::vector<std::uint8_t> level0) {
    // At 32768 a layer would take 32768 x 32768 x 4 = 2^32 bytes, one more than 32 bits can hold.
    if (size >= 32768) {
        platform::panic("layered texture of size " + std::to_string(size) +
                        ": layers from 32768 texels on are not supported");
    }
    // Widening `size` first makes the whole product `std::size_t` arithmetic.
    const std::size_t layer_bytes = std::size_t{size} * size * 4;
    if (level0.size() != layer_bytes * layer_count) {
        platform::panic("layered texture of " + std::to_string(layer_count) + " layers of " +
                        std::to_string(size) + " x " + std::to_string(size) + " given " +
                        std::to_string(level0.size()) + " bytes");
    }
    LayeredTexture out;
    out.size = size;
    out.layer_count = layer_count;
    out.format = format;
    out.mip_levels = mip_level_count(size);
    // With a single level, level 0 already is the final layout, so the buffer is moved and no
    // chain is built.
    if (out.mip_levels == 1) {
        out.data = std::move(level0);
        return out;
    }
    // These spans point into `level0`, which must stay alive and unchanged until `parallel_map`
    // has returned.
    std::vector<std::span<const std::uint8_t>> layers;
    for (std::uint32_t i = 0; i < layer_count; ++i) {
        layers.emplace_back(level0.data() + layer_bytes * i, layer_bytes);
    }
    const ChannelMode mode = channel_mode_of(format);
    const std::vector<std::vector<std::uint8_t>> chains = parallel_map(
        std::span<const std::span<const std::uint8_t>>(layers),
        [&](std::span<const std::uint8_t> layer) { return build_mip_chain(layer, size, mode); });
    out.data.reserve(mip_chain_bytes(size, out.mip_levels) * layer_count);
    for (const std::vector<std::uint8_t>& chain : chains) {
        out.data.insert(out.data.end(), chain.begin(), chain.end());
    }
    return out;
}

std::vector<SharedPixels> normal_map_layers(
    std::span<const std::optional<std::filesystem::path>> paths, TextureCaches& caches) {
    std::vector<SharedPixels> layers =
        parallel_map(paths, [&](const std::optional<std::filesystem::path>& path) {
            if (path) {
                if (std::optional<SharedPixels> map = normal_map_get(*path, kLayerSize, caches)) {
                    return *map;
                }
            }
            return flat_normal_map();
        });
    // One path gives its own map plus a flat one; no paths give two flat maps.
    while (layers.size() < 2) {
        layers.push_back(flat_normal_map());
    }
    return layers;
}

std::vector<SharedPixels> shape_array_handles(std::span<const SharedPixels> handles) {
    std::vector<SharedPixels> layers(handles.begin(), handles.end());
    // The copy shares the buffer of the first handle, so both layers also share one cached mip
    // tail. An empty set stays empty, unlike in `normal_map_layers`.
    if (layers.size() == 1) {
        layers.push_back(layers.front());
    }
    return layers;
}

LayeredTexture flat_normal_layers() {
    // Two layers of one texel are 2 x 4 = 8 bytes, and size 1 takes the single-level path.
    return texture_layers_with_mips(1, 2, LayerFormat::rgba8unorm,
                                    {128, 128, 255, 255, 128, 128, 255, 255});
}

LayeredTexture neutral_grey_layer() {
    // Level 0 is 2 x 2 x 4 = 16 bytes; the 1 x 1 level adds 4, giving 20 in all.
    return texture_layers_with_mips(2, 1, LayerFormat::rgba8unorm,
                                    std::vector<std::uint8_t>(16, 128));
}

}  // namespace kr::render
