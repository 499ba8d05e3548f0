#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/result.h"
#include "render/textures/image_source.h"
#include "render/textures/parallel_map.h"
#include "render/textures/shared_pixels.h"

// The decoded pixels every renderer draws with, cached across a program's
// renderers: decoding, resampling and mip building are the slow part of a
// mission load, and a renderer re-created after a settings change finds its
// layers here.
//
// Three caches, each behind its own mutex, none held while anything decodes:
// - the texture registry: image file to its 512 × 512 colour layer, or the
//   reason it could not be decoded;
// - the normal maps: (texture file, edge) to the "{stem}.normal.png" beside
//   it, resampled, when there is one;
// - the mip tails: (layer buffer, sRGB or not) to the layer's smaller levels.
// Concurrent requests for one entry decode once; the others wait for it.
//
// Every operation takes the caches it works on: a program's own are in its
// `RenderShared`; tests make their own with an image source they watch.
namespace kr::render {

class TextureCaches {
public:
    // `source` must outlive the caches.
    explicit TextureCaches(ImageSource& source);
    ~TextureCaches();
    TextureCaches(const TextureCaches&) = delete;
    TextureCaches& operator=(const TextureCaches&) = delete;

    struct State;
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// Byte counts of what the caches hold, in this order.
struct TextureCacheStats {
    std::uint64_t layers = 0;
    std::uint64_t normal_maps = 0;
    std::uint64_t mips = 0;

    bool operator==(const TextureCacheStats&) const = default;
};

// The colour layer of an image file, decoded on the first request: the whole
// picture resampled (Lanczos-3, aspect not kept) to 512 × 512 RGBA8. Every
// caller gets the same buffer, or the same error text until a trim evicts it.
// Paths name one entry when their components are equal ('/' and '\' both
// separate; repeated separators and "." steps do not count; letter case does).
Result<SharedPixels> texture_registry_get(const std::filesystem::path& path, TextureCaches& caches);

// The normal map beside a texture, "{stem}.normal.png" in its folder,
// resampled (triangle filter) to edge × edge RGBA8; none when there is no
// readable one. Nothing is reported: callers use `flat_normal_map`.
std::optional<SharedPixels> normal_map_get(const std::filesystem::path& path, std::uint32_t edge,
                                           TextureCaches& caches);

// The levels below level 0 of a 512 × 512 layer (256 × 256 down to 1 × 1, one
// after another), built once per buffer and mode. sRGB for colour layers,
// linear for normal maps.
SharedPixels mip_tail_get(const SharedPixels& layer, bool srgb, TextureCaches& caches);

// Decodes the files into the texture registry on worker threads, each
// distinct path once; the layers and errors stay in the registry.
void load_textures_parallel(std::span<const std::filesystem::path> paths, TextureCaches& caches,
                            std::size_t parallelism = available_parallelism());

// Drops what nobody else holds: every normal map and mip tail, then every
// finished registry entry that is an error or a layer only the registry
// holds. Entries still decoding stay; users keep their own references.
void trim_texture_caches(TextureCaches& caches);

// The bytes of the finished entries of each cache.
TextureCacheStats texture_cache_stats(TextureCaches& caches);

// 512 × 512 pixels of (128, 128, 255, 255), a normal facing straight out:
// the stand-in for textures without a normal map. Built once, never freed.
SharedPixels flat_normal_map();

// 512 × 512 opaque white pixels: layer 0 of every shape texture array, drawn
// by materials whose texture cannot be found. Built once, never freed.
SharedPixels default_texture();

// The image file a texture name stands for in a folder: a png, jpg, bmp or gif
// extension (letter case ignored) is dropped, then the asset store's image
// resolution tries the name with ".png", ".jpg", ".bmp" and ".gif" in that
// order, file names compared without regard to case. None when no file is
// there. Any other extension is part of the name: "rock.tga" looks for
// "rock.tga.png" and so on, never for "rock.tga" itself.
std::optional<std::filesystem::path> split_texture_name(const std::filesystem::path& dir,
                                                        std::string_view name);

}  // namespace kr::render
