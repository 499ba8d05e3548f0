#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "render/scene/render_scene.h"

// What the sky pipeline uploads besides the faces, prepared on the CPU so
// the GPU side only copies: the sky sprite uniform and the sprite layers.
namespace kr::render::scene {

// The "sky sprites" uniform, three vec4s: (count, 0, 0, 0), then for each
// of the first two sprites its unit direction and the tangent of its
// angular size; zeros for a missing sprite.
std::array<float, 12> sky_sprite_uniform(std::span<const SkySprite> sprites);

// The sprite texture array: the sprite images (512 texels a side) in order,
// or one 2 x 2 transparent layer when there are none; a lone layer gets an
// all-zero partner, since the array always has at least two layers.
struct SkySpriteLayers {
    std::uint32_t size = 0;
    std::vector<std::vector<std::uint8_t>> layers;
};
SkySpriteLayers sky_sprite_layers(std::span<const SkySprite> sprites);

}  // namespace kr::render::scene
