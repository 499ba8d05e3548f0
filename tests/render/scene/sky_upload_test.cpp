/*
 * Checks how sky sprites are packed for upload: twelve floats for the uniform and two image
 * layers. There are two layers whatever the number of sprites, with transparent ones filling the
 * gap.
 */
#include "render/scene/sky_upload.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kr::render::scene {
namespace {

TEST(SkySpriteUpload, OneSpriteGivesItsUniformSlotAndATransparentSecondLayer) {
    SkySprite sprite;
    sprite.image = SceneImage(kSceneImageBytes, 9);
    sprite.direction = {0, 1, 0};
    sprite.angular_size = 0.1f;
    const std::vector<SkySprite> one = {sprite};
    const auto uniform = sky_sprite_uniform(one);
    // Slot 0 is the count. The first sprite takes 4 to 7, direction and then the tangent of its
    // angular size; slot 11 belongs to the absent second sprite.
    EXPECT_EQ(uniform[0], 1.0f);
    EXPECT_EQ(uniform[5], 1.0f);
    EXPECT_FLOAT_EQ(uniform[7], std::tan(0.1f));
    EXPECT_EQ(uniform[11], 0.0f);
    const SkySpriteLayers layers = sky_sprite_layers(one);
    EXPECT_EQ(layers.size, 512u);
    ASSERT_EQ(layers.layers.size(), 2u);
    EXPECT_EQ(layers.layers[0], sprite.image);
    EXPECT_EQ(layers.layers[1], SceneImage(kSceneImageBytes, 0));
}

TEST(SkySpriteUpload, NoSpritesGiveTwoTinyTransparentLayersAndACountOfZero) {
    const auto uniform = sky_sprite_uniform({});
    EXPECT_EQ(uniform, (std::array<float, 12>{}));
    // 2 x 2 texels of four bytes make the 16 zeros in each layer.
    const SkySpriteLayers layers = sky_sprite_layers({});
    EXPECT_EQ(layers.size, 2u);
    EXPECT_EQ(layers.layers,
              (std::vector<std::vector<std::uint8_t>>(2, std::vector<std::uint8_t>(16, 0))));
}

}  // namespace
}  // namespace kr::render::scene
