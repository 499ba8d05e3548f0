#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/result.h"
#include "render/line_sink.h"
#include "render/textures/shared_pixels.h"
#include "render/textures/texture_caches.h"

namespace kr::render {

// A picture of the scene (terrain material, detail, macro, sky face or sky
// sprite) as 512 × 512 RGBA8 bytes of its own, rows of 2,048 bytes.
inline constexpr std::uint32_t kSceneImageEdge = kLayerSize;
inline constexpr std::size_t kSceneImageBytes = kLayerBytes;
using SceneImage = std::vector<std::uint8_t>;

// The texture registry as the scene build uses it: a batch decode ahead of
// time, then one decoded image per resolved file (or the decoder's error
// text). Tests stand in with images they make up.
struct SceneImageSource {
    virtual ~SceneImageSource() = default;
    virtual void load_textures_parallel(std::span<const std::filesystem::path> files) = 0;
    virtual Result<SceneImage> decoded_image(const std::filesystem::path& file) = 0;
};

// The scene's images through the texture caches: decoded on their worker
// threads, each layer copied out of the registry.
class RegistrySceneImages final : public SceneImageSource {
public:
    explicit RegistrySceneImages(TextureCaches& caches) : caches_(caches) {}
    void load_textures_parallel(std::span<const std::filesystem::path> files) override;
    Result<SceneImage> decoded_image(const std::filesystem::path& file) override;

private:
    TextureCaches& caches_;
};

// The image of a file. Whatever goes wrong, the scene still loads: the image
// is then mid grey with half alpha (every byte 128), and "warning: texture
// not found: {path}", "warning: {file}: {reason}" or "warning: {file}: not a
// 512 x 512 image" says why. An empty path is the grey image, silently.
SceneImage load_scene_image(const std::filesystem::path& path, SceneImageSource& images,
                            LineSink& lines);

}  // namespace kr::render
