/*
 * Turns a list of sky sprites into plain arrays for upload. The uniform and the layers follow the
 * same list order, so the sprite in uniform slot k has its image in layer k.
 */
#include "render/scene/sky_upload.h"
#include "platform/step_math.h"

#include <algorithm>
#include <cmath>

namespace kr::render::scene {

std::array<float, 12> sky_sprite_uniform(std::span<const SkySprite> sprites) {
    std::array<float, 12> out{};
    // The uniform has room for two sprites; later ones still get a layer but no slot here.
    const std::size_t count = std::min<std::size_t>(sprites.size(), 2);
    out[0] = static_cast<float>(count);
    for (std::size_t k = 0; k < count; ++k) {
        float* slot = &out[4 + k * 4];
        slot[0] = sprites[k].direction[0];
        slot[1] = sprites[k].direction[1];
        slot[2] = sprites[k].direction[2];
        slot[3] = platform::tan(sprites[k].angular_size);
    }
    return out;
}

SkySpriteLayers sky_sprite_layers(std::span<const SkySprite> sprites) {
    SkySpriteLayers out;
    if (sprites.empty()) {
        out.size = 2;
        // 2 * 2 texels of 4 bytes each.
        out.layers.emplace_back(16, 0);
    } else {
        out.size = kSceneImageEdge;
        for (const SkySprite& sprite : sprites) {
            out.layers.push_back(sprite.image);
        }
    }
    // The partner takes the first layer's byte count, since array layers share one size.
    if (out.layers.size() == 1) {
        out.layers.emplace_back(out.layers.front().size(), 0);
    }
    return out;
}

}  // namespace kr::render::scene
