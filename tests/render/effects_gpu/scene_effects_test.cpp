#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/effects_gpu/resource_reuse.h"
#include "render/frame.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "support/dts_writer.h"
#include "support/headless_gpu.h"
#include "support/render_shapes.h"
#include "support/rgba_pixels.h"
#include "support/temp_dir.h"

// The moving part of a scene on the headless device: particles and texture
// explosions drawn as sprites, dynamic instances drawn where their transform
// puts them, and a rebuilt renderer taking over its predecessor's shapes and
// sprite textures.
namespace kr::render {
namespace {

using gpu::TextureFormat;

constexpr std::uint32_t kSize = 32;

using Rgba = test::RgbaPixel;

Rgba pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y) {
    return test::rgba_pixel_at(pixels, kSize, x, y);
}

class SceneEffectsTest : public test::TempDirTest {
protected:
    RenderShared shared_;
    std::string put_png(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a = 255) {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 16; ++i) {
            texels.insert(texels.end(), {r, g, b, a});
        }
        EXPECT_TRUE(stbi_write_png((dir_ / name).string().c_str(), 4, 4, 4, texels.data(), 16));
        return (dir_ / name).string();
    }
    std::string put_shape(const std::string& name, const assets::Shape& shape) {
        write(dir_ / name, test::write_dts(shape).bytes);
        return (dir_ / name).string();
    }
    // One camera-facing sprite of the picture, `size` across, at (0, y, 0),
    // for the renderer's next frame.
    static void put_sprite(Renderer& renderer, const std::string& picture, float y, float size) {
        SpriteInstance sprite;
        sprite.texture_path = picture;
        sprite.position = {0.0f, y, 0.0f};
        sprite.size = size;
        renderer.pending_sprites = {{sprite}};
    }
    // A frame `size` pixels square.
    std::vector<std::uint8_t> draw(Renderer& renderer, test::HeadlessGpu& g, float distance,
                                   std::uint32_t size = kSize) {
        gpu::Texture target =
            create_capture_texture(g.device, "output", size, size, TextureFormat::rgba8unorm);
        RenderView view;
        view.position = {0.0f, -distance, 0.0f};
        EXPECT_TRUE(render_frame(renderer, {g.device, g.queue, target.create_view(), size, size},
                                 view, 0.0f));
        return read_texture_pixels(g.device, g.queue, target, size, size,
                                   TextureFormat::rgba8unorm);
    }
};

// Black fog far beyond everything in view: the background is black.
RendererScene empty_scene() {
    RendererScene scene;
    scene.sun_color = {0.5f, 0.5f, 0.5f, 1.0f};
    scene.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    scene.visible_distance = 10000.0f;
    scene.fog_distance = 10000.0f;
    return scene;
}

TEST_F(SceneEffectsTest, ExplosionParticlesAreDrawnWhereTheyAreAndGoneAfterTheirLifetime) {
    KR_HEADLESS_GPU(g);
    const std::string white = put_png("spark.png", 255, 255, 255);
    EffectDefs defs;
    ParticleParams spark;
    spark.name = "spark";
    spark.texture = white;
    spark.sizes = {3.0f, 3.0f, 3.0f, 3.0f};
    spark.lifetime_ms = 300;
    spark.inverse_alpha = true;
    defs.particle_params.push_back(spark);
    EmitterParams burst;
    burst.name = "burst";
    burst.particles = {0};
    burst.ejection_period_ms = 10;
    burst.ejection_velocity = 0.0f;
    burst.velocity_variance = 0.0f;
    burst.lifetime_ms = 60;
    defs.emitter_params.push_back(burst);
    ExplosionParams blast;
    blast.kind = ExplosionKind::Texture;
    blast.name = "blast";
    blast.resource_path = white;
    blast.duration_ms = 300.0f;
    defs.explosion_params.push_back(blast);

    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, empty_scene(),
                                    RenderSettings{}, shared_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    EffectsState effects = create_effects_state(defs);
    PlacementBlock at_origin{};
    at_origin[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_TRUE(start_emitter(effects, "burst", at_origin));
    ASSERT_TRUE(spawn_explosion(effects, "blast", {0.0f, 0.0f, 0.0f}));

    const std::vector<std::uint8_t> background = draw(*renderer, g, 10.0f);
    EXPECT_EQ(pixel_at(background, kSize / 2, kSize / 2).r, 0);

    // The emitter throws one particle every 10 ms until it is 60 ms old.
    advance_particles(effects, 30);
    ASSERT_FALSE(effects.particles.empty());
    prepare_dynamic_frame(*renderer, g.queue, effects);
    const std::vector<std::uint8_t> live = draw(*renderer, g, 10.0f);
    // The particles sit at the origin, straight ahead: the centre is lit and
    // a corner, far outside the 3-unit squares, stays black.
    EXPECT_GT(pixel_at(live, kSize / 2, kSize / 2).r, 200);
    EXPECT_EQ(pixel_at(live, 0, 0).r, 0);

    advance_particles(effects, 400);
    EXPECT_TRUE(effects.particles.empty());
    EXPECT_TRUE(effects.explosions.empty());
    prepare_dynamic_frame(*renderer, g.queue, effects);
    EXPECT_EQ(draw(*renderer, g, 10.0f), background);
}

TEST_F(SceneEffectsTest, DynamicInstanceIsDrawnWhereItsTransformPutsIt) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    const std::string cube = put_shape("cube.dts", test::red_cube_shape());
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, empty_scene(),
                                    RenderSettings{}, shared_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    // From 6 units away the view is 6.9 units wide at the cube's front face
    // (y = -1, 5 away): 4.6 pixels a unit. A cube moved to x = +2 covers x 1
    // to 3, right of the centre; the left half stays empty.
    DynamicInstance instance;
    instance.shape = cube;
    instance.model[12] = 2.0f;
    const std::vector<DynamicInstance> instances{instance};
    build_dynamic_instances_default(*renderer, g.queue, instances);
    const std::vector<std::uint8_t> pixels = draw(*renderer, g, 6.0f);
    const Rgba right = pixel_at(pixels, kSize / 2 + 9, kSize / 2);
    // Ambient 0.5 only (the sun is overhead): linear 0.5 of full red.
    EXPECT_GT(right.r, 40);
    EXPECT_LT(right.g, 10);
    const Rgba left = pixel_at(pixels, kSize / 2 - 9, kSize / 2);
    EXPECT_EQ(left.r, 0);
    EXPECT_EQ(pixel_at(pixels, kSize / 2, kSize / 2).r, 0);
}

// A sprite and a half-transparent moving shape in one view: whichever is
// nearer is drawn last, so a white sprite in front of the green cube shows
// white, and one behind it shows through tinted green.
TEST_F(SceneEffectsTest, SpritesAndBlendedInstancesAreDrawnFarthestFirst) {
    KR_HEADLESS_GPU(g);
    put_png("green.png", 0, 255, 0, 128);
    assets::Shape glassy = test::red_cube_shape();
    glassy.materials = {{"green.png", kMaterialTranslucent, {}, {}}};
    const std::string cube = put_shape("glassy.dts", glassy);
    const std::string white = put_png("white.png", 255, 255, 255);
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, empty_scene(),
                                    RenderSettings{}, shared_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    DynamicInstance instance;
    instance.shape = cube;
    const std::vector<DynamicInstance> instances{instance};
    build_dynamic_instances_default(*renderer, g.queue, instances);

    struct Case {
        const char* name;
        float sprite_y;  // the camera is at y = -10, the cube spans -1 to 1
        bool white_on_top;
    };
    const Case kCases[] = {{"sprite in front", -4.0f, true}, {"sprite behind", 4.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        put_sprite(*renderer, white, c.sprite_y, 3.0f);
        const Rgba centre = pixel_at(draw(*renderer, g, 10.0f), kSize / 2, kSize / 2);
        if (c.white_on_top) {
            EXPECT_GT(centre.r, 240);
            EXPECT_GT(centre.g, 240);
        } else {
            // Half the cube's shaded green over the white.
            EXPECT_GT(centre.g, centre.r + 20);
            EXPECT_LT(centre.r, 200);
            EXPECT_GT(centre.r, 60);
        }
    }
}

// A soft sprite fades by how close it comes to the opaque scene behind it in
// the frame being drawn: 0.1 in front of the cube's face with a fade depth of
// 0.3 it shows a third of its white there, and in full beside the cube or
// with nothing behind it, also right after a frame in which the cube stood
// there, and so in a frame of another size.
TEST_F(SceneEffectsTest, SoftSpritesFadeAgainstTheDepthOfTheFrameBeingDrawn) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    DynamicInstance cube;
    cube.shape = put_shape("cube.dts", test::red_cube_shape());
    const std::string white = put_png("white.png", 255, 255, 255);
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, empty_scene(),
                                    RenderSettings{}, shared_);
    ASSERT_TRUE(renderer.ok()) << renderer.error();

    struct Case {
        const char* name;
        bool cube;
        float sprite_y;  // the camera is at y = -4, the cube's face at y = -1
        bool faded;      // the centre shows a third of the sprite's white
        std::uint32_t size;
    };
    const Case kCases[] = {{"nothing behind", false, -1.1f, false, kSize},
                           {"close in front of the cube", true, -1.1f, true, kSize},
                           {"nothing behind again", false, -1.1f, false, kSize},
                           {"close in front of the cube, larger", true, -1.1f, true, kSize * 3 / 2},
                           {"well in front of the cube", true, -2.5f, false, kSize}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        build_dynamic_instances_default(
            *renderer, g.queue,
            c.cube ? std::vector<DynamicInstance>{cube} : std::vector<DynamicInstance>{});
        put_sprite(*renderer, white, c.sprite_y, 3.0f);
        const std::vector<std::uint8_t> pixels = draw(*renderer, g, 4.0f, c.size);
        const Rgba centre = test::rgba_pixel_at(pixels, c.size, c.size / 2, c.size / 2);
        if (c.faded) {
            EXPECT_GT(centre.g, 60);
            EXPECT_LT(centre.g, 110);
            EXPECT_GT(centre.r, centre.g + 20);
        } else {
            EXPECT_GT(centre.g, 240);
        }
        if (c.sprite_y == -1.1f) {
            // Beside the cube, over the far background.
            EXPECT_GT(test::rgba_pixel_at(pixels, c.size, c.size / 8, c.size / 2).g, 180);
        }
    }
}

TEST_F(SceneEffectsTest, ReuseMovesShapesAndSpriteTexturesOnlyBetweenCompatibleRenderers) {
    KR_HEADLESS_GPU(g);
    put_png("red.png", 255, 0, 0);
    const std::string cube = put_shape("cube.dts", test::red_cube_shape());
    const std::string missing = (dir_ / "missing.dts").string();
    const std::string spark = put_png("spark.png", 255, 255, 255);

    auto make = [&](const RenderSettings& settings) {
        auto r = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, empty_scene(),
                                 settings, shared_);
        EXPECT_TRUE(r.ok()) << r.error();
        return std::move(*r);
    };
    auto loaded = [&](const RenderSettings& settings) {
        Renderer r = make(settings);
        const std::vector<std::filesystem::path> shapes{cube, missing};
        const std::vector<std::filesystem::path> textures{spark};
        preload_shapes(r, g.device, g.queue, shapes, textures, std::nullopt);
        EXPECT_TRUE(r.shape_map.at(cube).has_value());
        EXPECT_FALSE(r.shape_map.at(missing).has_value());
        EXPECT_TRUE(r.sprites.texture_cache.contains(spark));
        return r;
    };

    RenderSettings base;
    RenderSettings scaled = base;
    scaled.render_scale = 0.5f;
    scaled.detail_adjust = 2.0f;
    {
        Renderer fresh = make(scaled);
        reuse_renderer_resources(fresh, loaded(base));
        ASSERT_EQ(fresh.shape_map.size(), 2u);
        EXPECT_TRUE(fresh.shape_map.at(cube).has_value());
        EXPECT_TRUE(fresh.dynamic_meshes.contains(cube));
        // Failed stays failed.
        EXPECT_FALSE(fresh.shape_map.at(missing).has_value());
        ASSERT_TRUE(fresh.sprites.texture_cache.contains(spark));
        EXPECT_TRUE(fresh.sprites.texture_cache.at(spark).has_value());
        // The moved shape draws in the new renderer without being loaded again.
        DynamicInstance instance;
        instance.shape = cube;
        const std::vector<DynamicInstance> instances{instance};
        build_dynamic_instances_default(fresh, g.queue, instances);
        EXPECT_EQ(fresh.dynamic_sets[0].batches.size(), 1u);
    }
    RenderSettings shadows = base;
    shadows.graphics.shadows = 1;
    RenderSettings sharper = base;
    sharper.mip_reduction = 1;
    for (const RenderSettings& other : {shadows, sharper}) {
        Renderer fresh = make(other);
        reuse_renderer_resources(fresh, loaded(base));
        EXPECT_TRUE(fresh.shape_map.empty());
        EXPECT_TRUE(fresh.sprites.texture_cache.empty());
    }
}

}  // namespace
}  // namespace kr::render
