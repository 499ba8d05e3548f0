#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "render/textures/mip_chain.h"
#include "render/textures/shared_pixels.h"
#include "render/textures/texture_caches.h"

// The CPU half of the renderer's texture arrays: the texel data of a layered
// texture with every level, laid out exactly as the upload copies it, so that
// the GPU step only creates the texture from the record.
namespace kr::render {

// The two texel formats the arrays use; both are 4 bytes a texel.
enum class LayerFormat : std::uint8_t {
    rgba8unorm,
    rgba8unorm_srgb,
};

// The mode mip levels of the format are filtered in.
ChannelMode channel_mode_of(LayerFormat format);

// A square layered texture ready for upload: `layer_count` layers of size ×
// size texels, each with `mip_levels` levels (size, size / 2, ... ), in
// layer-major order: all levels of layer 0, then of layer 1, and so on.
struct LayeredTexture {
    std::uint32_t size = 0;
    std::uint32_t layer_count = 0;
    std::uint32_t mip_levels = 1;
    LayerFormat format = LayerFormat::rgba8unorm;
    std::vector<std::uint8_t> data;

    // The view is a 2D array from two layers on, a plain 2D texture below.
    bool array_view() const { return layer_count >= 2; }
};

// The levels of a shape texture array's 512 x 512 layers, down to 1 x 1.
inline constexpr std::uint32_t kArrayLevels = 10;

// The layers' mip tails from the caches in layer order, those not made yet
// built on workers. The layers are registry layers (`kLayerBytes` each).
std::vector<SharedPixels> mip_tails(std::span<const SharedPixels> layers, LayerFormat format,
                                    TextureCaches& caches);

// A shape texture array's layers: 512 × 512, one layer per handle, 10 levels,
// the mip tails from the caches (in parallel). The handles are registry layers
// (`kLayerBytes` each).
LayeredTexture texture_array_layers(std::span<const SharedPixels> handles, LayerFormat format,
                                    TextureCaches& caches);

// Layers given as level-0 bytes (layer_count × size × size × 4, exactly):
// for a power-of-two size above 1 every layer gets its full chain (built in
// parallel, uncached); any other size is taken as it is, with one level.
// Sizes from 32768 on are refused: a layer's bytes would not fit 32 bits.
LayeredTexture texture_layers_with_mips(std::uint32_t size, std::uint32_t layer_count,
                                        LayerFormat format, std::vector<std::uint8_t> level0);

// One normal map per texture path, in path order: the file's normal map, or
// the flat one where the path is none (layer 0) or has no normal map; padded
// with flat maps to at least two.
std::vector<SharedPixels> normal_map_layers(
    std::span<const std::optional<std::filesystem::path>> paths, TextureCaches& caches);

// The colour layers of a shape array: the set's handles, the only one given
// twice so that the array always has two layers and an array view.
std::vector<SharedPixels> shape_array_handles(std::span<const SharedPixels> handles);

// The stand-in normals when normal maps are off: 1 × 1, two layers of
// (128, 128, 255, 255), linear.
LayeredTexture flat_normal_layers();

// The stand-in detail or macro texture of a terrain without one: 2 × 2 texels
// of mid grey (every byte 128) with its 1 × 1 level, linear.
LayeredTexture neutral_grey_layer();

}  // namespace kr::render
