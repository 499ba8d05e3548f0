#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/scene_sky.h"
#include "render/scene/scene_terrain.h"
#include "render/shadow_draw.h"
#include "render/terrain_draw.h"
#include "support/dts_writer.h"
#include "support/headless_gpu.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"
#include "support/terrain_gen.h"

// The terrain, sky and dynamic shadows drawn by the real frame on the
// headless device, and the pixels compared with the colour worked out here.
namespace kr::render {
namespace {

using gpu::TextureFormat;

constexpr std::uint32_t kSize = 32;

struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

double to_linear(double byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int to_byte(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void expect_near(const Rgb& got, const Rgb& want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where << ": " << got << " vs " << want;
    EXPECT_NEAR(got.g, want.g, tolerance) << where << ": " << got << " vs " << want;
    EXPECT_NEAR(got.b, want.b, tolerance) << where << ": " << got << " vs " << want;
}

scene::SceneImage solid_image(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    scene::SceneImage image(scene::kSceneImageBytes);
    for (std::size_t i = 0; i < image.size(); i += 4) {
        image[i] = r;
        image[i + 1] = g;
        image[i + 2] = b;
        image[i + 3] = 255;
    }
    return image;
}

// The ground's material and the light map's grey, as the shading sees them.
constexpr std::uint8_t kGround[3] = {200, 120, 60};
constexpr std::uint8_t kLight = 180;
constexpr std::uint8_t kFog[3] = {0, 0, 255};
constexpr std::uint8_t kSkyFace[3] = {230, 30, 90};

// A flat 8 x 8 terrain at height 0 with material 0 everywhere, an even
// light map and no detail or macro map.
scene::RenderScene flat_scene(float visible, float fog_start) {
    scene::RenderScene s;
    test::TerrainGenOptions options;
    options.min_block_shift = 3;
    options.max_block_shift = 3;
    s.terrain = test::random_terrain(7, options);
    std::fill(s.terrain.heights.begin(), s.terrain.heights.end(), 0);
    for (auto& map : s.terrain.alpha_maps) {
        map.reset();
    }
    s.terrain.alpha_maps[0] = std::vector<std::uint8_t>(64, 255);
    s.square_size = 8.0f;
    s.terrain_size = 8;
    s.terrain_origin = scene::terrain_origin_of(8, 8.0f);
    scene::TerrainGrid grid = scene::build_terrain_grid(s.terrain, s.square_size);
    s.terrain_vertices = std::move(grid.vertices);
    s.terrain_indices = std::move(grid.indices);
    scene::AlphaTextures alpha = scene::build_alpha_textures(s.terrain);
    s.alpha_lo = std::move(alpha.lo);
    s.alpha_hi = std::move(alpha.hi);
    s.material_images = {solid_image(kGround[0], kGround[1], kGround[2])};
    s.material_paths = {std::nullopt};
    s.light_map_size = 8;
    s.light_map_rgba.assign(8 * 8 * 4, kLight);
    s.visible_distance = visible;
    s.fog_distance = fog_start;
    s.fog_color = {kFog[0] / 255.0f, kFog[1] / 255.0f, kFog[2] / 255.0f, 1.0f};
    return s;
}

RendererScene renderer_scene(const scene::RenderScene& world) {
    RendererScene scene;
    scene.toward_sun = {0.3f, 0.2f, 0.9f};
    scene.fog_color = world.fog_color;
    scene.visible_distance = world.visible_distance;
    scene.fog_distance = world.fog_distance;
    scene.world = &world;
    return scene;
}

// The lit ground with no fog, detail or relief: material times light map,
// both decoded from sRGB.
Rgb lit_ground() {
    const double light = to_linear(kLight);
    return {to_byte(to_linear(kGround[0]) * light), to_byte(to_linear(kGround[1]) * light),
            to_byte(to_linear(kGround[2]) * light)};
}

// The fog colour as the frame mixes it: each channel raised to 2.2.
Rgb fog_colour() {
    auto f = [](std::uint8_t c) { return to_byte(std::pow(c / 255.0, 2.2)); };
    return {f(kFog[0]), f(kFog[1]), f(kFog[2])};
}

struct Picture {
    std::vector<std::uint8_t> bytes;
    Rgb at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * kSize + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2]};
    }
};

Picture draw(Renderer& renderer, test::HeadlessGpu& g, const RenderView& view) {
    gpu::Texture target =
        create_capture_texture(g.device, "output", kSize, kSize, TextureFormat::rgba8unorm);
    EXPECT_TRUE(render_frame(renderer, {g.device, g.queue, target.create_view(), kSize, kSize},
                             view, 0.0f));
    return {
        read_texture_pixels(g.device, g.queue, target, kSize, kSize, TextureFormat::rgba8unorm)};
}

RenderView camera_at(float x, float y, float z, float pitch) {
    RenderView view;
    view.position = {x, y, z};
    view.pitch = pitch;
    return view;
}

constexpr float kDown = -std::numbers::pi_v<float> / 2.0f;

TEST(WorldFrame, EmptySceneIsTheClearColourEverywhere) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    const scene::RenderScene world = scene::empty_scene();
    RendererScene scene = renderer_scene(world);
    scene.fog_color = {0.0f, 0.5f, 0.0f, 1.0f};
    auto renderer =
        create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, scene, {}, shared);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    const int green = to_byte(std::pow(0.5, 2.2));
    for (float pitch : {kDown, 0.0f}) {
        const Picture p = draw(*renderer, g, camera_at(0, 0, 5, pitch));
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const Rgb c = p.at(x, y);
                ASSERT_TRUE(c.r == 0 && std::abs(c.g - green) <= 1 && c.b == 0)
                    << "(" << x << ", " << y << ") " << c;
            }
        }
    }
}

// The renderer of flat ground that no fog reaches.
Result<Renderer> flat_ground_renderer(test::HeadlessGpu& g, RenderShared& shared) {
    const scene::RenderScene world = flat_scene(10000.0f, 10000.0f);
    return create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, renderer_scene(world), {},
                           shared);
}

TEST(WorldFrame, FlatGroundFromAboveIsTheLitMaterial) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    auto renderer = flat_ground_renderer(g, shared);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    // From 100 m neither the detail texture nor normal maps reach the ground.
    const Picture p = draw(*renderer, g, camera_at(3, 5, 100, kDown));
    expect_near(p.at(kSize / 2, kSize / 2), lit_ground(), 2, "centre");
    expect_near(p.at(1, 1), lit_ground(), 2, "corner");
}

// The ground a point light reaches is brighter; the ground it does not reach
// keeps the pixels of the frame without it, whichever draw it falls in.
TEST(WorldFrame, PointLightBrightensOnlyTheGroundItReaches) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    auto renderer = flat_ground_renderer(g, shared);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    const RenderView view = camera_at(3, 5, 100, kDown);
    const Picture dark = draw(*renderer, g, view);
    PointLight light;
    light.position = {3.0f, 5.0f, 2.0f};
    light.radius = 20.0f;
    light.colour = {1.0f, 0.5f, 0.2f};
    set_point_lights(*renderer, std::span<const PointLight>(&light, 1));
    const Picture lit = draw(*renderer, g, view);
    const Rgb centre = lit.at(kSize / 2, kSize / 2);
    const Rgb before = dark.at(kSize / 2, kSize / 2);
    EXPECT_GT(centre.r, before.r + 20) << centre << " vs " << before;
    EXPECT_GT(centre.r, centre.b) << centre;
    for (const auto& [x, y] : {std::pair<std::uint32_t, std::uint32_t>{1, 1},
                               {kSize - 2, 1},
                               {1, kSize - 2},
                               {kSize - 2, kSize - 2}}) {
        const Rgb a = lit.at(x, y);
        const Rgb b = dark.at(x, y);
        EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b)
            << "(" << x << ", " << y << ") " << a << " vs " << b;
    }
}

TEST(WorldFrame, MaterialWeightsAreNormalisedAndNoWeightIsBlack) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    struct Case {
        std::uint8_t weight;
        Rgb want;
    };
    const Case kCases[] = {{255, lit_ground()}, {128, lit_ground()}, {0, {0, 0, 0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.weight});
        scene::RenderScene world = flat_scene(10000.0f, 10000.0f);
        world.terrain.alpha_maps[0] = std::vector<std::uint8_t>(64, c.weight);
        world.alpha_lo = scene::build_alpha_textures(world.terrain).lo;
        auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                        renderer_scene(world), {}, shared);
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        const Picture p = draw(*renderer, g, camera_at(3, 5, 100, kDown));
        expect_near(p.at(kSize / 2, kSize / 2), c.want, 2, "centre");
    }
}

// The colour shader reads only the weight channels and layers the scene has;
// the weights of materials past the last image still sample the last one,
// as the array's clamped layer gives them.
TEST(WorldFrame, WeightsPastTheLastMaterialImageDrawTheLastImage) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    constexpr std::uint8_t kOther[3] = {40, 90, 220};
    const double light = to_linear(kLight);
    auto lit = [&](double r, double gr, double b) {
        return Rgb{to_byte(r * light), to_byte(gr * light), to_byte(b * light)};
    };
    struct Case {
        const char* name;
        std::vector<std::size_t> weighted;  // materials at full weight
        TerrainShaderCounts counts;
        Rgb want;
    };
    const Case kCases[] = {
        {"material 5 of 2 images",
         {5},
         {6, 2, 0},
         lit(to_linear(kOther[0]), to_linear(kOther[1]), to_linear(kOther[2]))},
        {"materials 0 and 6 of 2 images",
         {0, 6},
         {7, 2, 0},
         lit((to_linear(kGround[0]) + to_linear(kOther[0])) / 2,
             (to_linear(kGround[1]) + to_linear(kOther[1])) / 2,
             (to_linear(kGround[2]) + to_linear(kOther[2])) / 2)},
        {"material 0 of 2 images", {0}, {1, 1, 0}, lit_ground()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        scene::RenderScene world = flat_scene(10000.0f, 10000.0f);
        for (auto& map : world.terrain.alpha_maps) {
            map.reset();
        }
        for (const std::size_t m : c.weighted) {
            world.terrain.alpha_maps[m] = std::vector<std::uint8_t>(64, 255);
        }
        const scene::AlphaTextures alpha = scene::build_alpha_textures(world.terrain);
        world.alpha_lo = alpha.lo;
        world.alpha_hi = alpha.hi;
        world.material_images.push_back(solid_image(kOther[0], kOther[1], kOther[2]));
        world.material_paths.push_back(std::nullopt);
        EXPECT_EQ(create_terrain_textures(g.device, g.queue, &world, {}, shared.textures).counts,
                  c.counts);
        auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                        renderer_scene(world), {}, shared);
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        const Picture p = draw(*renderer, g, camera_at(3, 5, 100, kDown));
        expect_near(p.at(kSize / 2, kSize / 2), c.want, 2, "centre");
    }
}

TEST(WorldFrame, UsedWeightChannelsCountUpToTheLastChannelSet) {
    struct Case {
        std::vector<std::uint8_t> texels;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {{}, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{9, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{0, 0, 0, 0, 0, 0, 1, 0}, 3},
        {{0, 0, 0, 0, 0, 0, 0, 255}, 4},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(used_weight_channels(c.texels), c.want) << ::testing::PrintToString(c.texels);
    }
}

TEST(WorldFrame, GroundTowardsTheFarPlaneTakesTheFogColour) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    // Fog from 5 m, whole at 40 m; the far plane is at 120 m.
    const scene::RenderScene world = flat_scene(40.0f, 5.0f);
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                    renderer_scene(world), {}, shared);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    const Picture p = draw(*renderer, g, camera_at(0, 0, 1, 0.0f));
    // Just below the horizon the ground is about 60 m away, beyond the fog;
    // at the bottom it is 2 m away, before the fog starts.
    expect_near(p.at(kSize / 2, kSize / 2), fog_colour(), 1, "horizon");
    expect_near(p.at(kSize / 2, kSize - 1), lit_ground(), 2, "near ground");
}

TEST(WorldFrame, SkyAboveTheHorizonAndGroundOrFogBelow) {
    RenderShared shared;
    KR_HEADLESS_GPU(g);
    scene::RenderScene world = flat_scene(10000.0f, 10000.0f);
    world.sky_faces.assign(5, solid_image(kSkyFace[0], kSkyFace[1], kSkyFace[2]));
    world.sky_vertices = scene::build_sky_box();
    auto renderer = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm,
                                    renderer_scene(world), {}, shared);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    ASSERT_TRUE(renderer->sky.has_value());
    const Picture p = draw(*renderer, g, camera_at(0, 0, 20, 0.0f));
    // The top row looks up by about 29 degrees: above the fog band of the
    // sky (unit z 0.35), so the face itself.
    const Rgb face{to_byte(to_linear(kSkyFace[0])), to_byte(to_linear(kSkyFace[1])),
                   to_byte(to_linear(kSkyFace[2]))};
    expect_near(p.at(kSize / 2, 0), face, 2, "sky");
    // The bottom row looks down by 29 degrees: ground 36 m away.
    expect_near(p.at(kSize / 2, kSize - 1), lit_ground(), 2, "ground");

    // Far off the ground, looking level: no ground below the horizon, so
    // the sky's fog colour shows there, drawn by the box or by the clear of
    // the target to that colour; over a target the frame does not clear, by
    // the box.
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "cleared" : "drawn over");
        RenderView view = camera_at(5000, 0, 20, 0.0f);
        view.clear = clear;
        // The target starts red: a box left out below the horizon would
        // leave it so.
        gpu::Texture target =
            create_capture_texture(g.device, "output", kSize, kSize, TextureFormat::rgba8unorm);
        {
            gpu::CommandEncoder encoder = g.device.create_command_encoder("red");
            gpu::RenderPassColorAttachment colour;
            colour.view = target.create_view();
            colour.load = gpu::LoadOp::clear;
            colour.clear_value = {1.0, 0.0, 0.0, 1.0};
            encoder.begin_render_pass({"red", {colour}, {}}).end();
            g.queue.submit(encoder.finish());
        }
        ASSERT_TRUE(render_frame(*renderer, {g.device, g.queue, target.create_view(), kSize, kSize},
                                 view, 0.0f));
        const Picture off{read_texture_pixels(g.device, g.queue, target, kSize, kSize,
                                              TextureFormat::rgba8unorm)};
        expect_near(off.at(kSize / 2, 0), face, 2, "sky");
        expect_near(off.at(kSize / 2, kSize - 1), fog_colour(), 1, "below the horizon");
        expect_near(off.at(kSize / 2, kSize / 2 + 4), fog_colour(), 1, "just below the horizon");
    }
}

class WorldShadowTest : public test::TempDirTest {
protected:
    RenderShared shared_;
    // The test cube of edge 2, written into the folder, as a moving instance
    // with its centre 3 m above the ground.
    DynamicInstance cube_above_ground() {
        write(dir_ / "cube.dts", test::write_dts(test::red_cube_shape()).bytes);
        DynamicInstance cube;
        cube.shape = (dir_ / "cube.dts").string();
        cube.model[14] = 3.0f;
        return cube;
    }

    // Gives the renderer the cube as its one moving shape, casting a shadow.
    static void place_casting(Renderer& r, const gpu::Queue& queue, const DynamicInstance& cube) {
        InstanceState casts;
        casts.casts_shadow = true;
        update_dynamic_instances(r, queue, 0, std::span(&cube, 1), std::span(&casts, 1));
    }
};

TEST_F(WorldShadowTest, CasterDarkensTheGroundUnderItsShadow) {
    KR_HEADLESS_GPU(g);
    {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 16; ++i) {
            texels.insert(texels.end(), {255, 0, 0, 255});
        }
        ASSERT_TRUE(
            stbi_write_png((dir_ / "red.png").string().c_str(), 4, 4, 4, texels.data(), 16));
    }
    DynamicInstance cube_instance = cube_above_ground();

    const scene::RenderScene world = flat_scene(10000.0f, 10000.0f);
    RenderSettings settings;
    settings.graphics.shadows = 0;
    auto made = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, renderer_scene(world),
                                settings, shared_);
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;

    // A moving cube of edge 2 with its centre 3 m above the ground casts a
    // shadow along (1, 1, -1) / sqrt 3: its middle reaches the ground at
    // (3, 3), with opacity (1 - 3 / 10) x 0.5.
    place_casting(r, g.queue, cube_instance);
    ASSERT_EQ(r.dynamic_sets[0].casters.size(), 1u);
    ASSERT_FALSE(r.dynamic_sets[0].terrain_spans.empty());

    // From 20 m above: the ground 3 m off the centre along both axes lies
    // about 4 pixels off the middle of the picture; only one of the four
    // diagonal points is in the shadow.
    const Picture p = draw(r, g, camera_at(0, 0, 20, kDown));
    const Rgb lit = lit_ground();
    const double f = to_linear(255.0 * (1.0 - 0.35));
    const Rgb dark{to_byte(lit.r / 255.0 * f), to_byte(lit.g / 255.0 * f),
                   to_byte(lit.b / 255.0 * f)};
    int shadowed = 0;
    for (int dx : {-4, 4}) {
        for (int dy : {-4, 4}) {
            const Rgb c = p.at(kSize / 2 + dx, kSize / 2 + dy);
            const std::string where = std::to_string(dx) + ", " + std::to_string(dy);
            if (c.r < lit.r - 10) {
                ++shadowed;
                expect_near(c, dark, 3, where);
            } else {
                expect_near(c, lit, 2, where);
            }
        }
    }
    EXPECT_EQ(shadowed, 1);

    // Without sun on it (light 0) the cube casts nothing.
    cube_instance.light = 0.0f;
    place_casting(r, g.queue, cube_instance);
    EXPECT_TRUE(r.dynamic_sets[0].casters.empty());
    const Picture clear = draw(r, g, camera_at(0, 0, 20, kDown));
    for (int dx : {-4, 4}) {
        for (int dy : {-4, 4}) {
            expect_near(clear.at(kSize / 2 + dx, kSize / 2 + dy), lit, 2, "no caster");
        }
    }
}

// What a software rasteriser starts with: the same cube, casting, leaves no
// caster, no terrain shadow span and no darker ground anywhere around it.
TEST_F(WorldShadowTest, CheapSettingsDrawNoDynamicShadow) {
    KR_HEADLESS_GPU(g);
    const DynamicInstance cube_instance = cube_above_ground();

    gpu::AdapterInfo llvmpipe;
    llvmpipe.name = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const RenderSettings settings = default_render_settings(llvmpipe);
    EXPECT_EQ(settings, cheap_render_settings());
    const scene::RenderScene world = flat_scene(10000.0f, 10000.0f);
    auto made = create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, renderer_scene(world),
                                settings, shared_);
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;

    place_casting(r, g.queue, cube_instance);
    ASSERT_EQ(r.dynamic_sets[0].batches.size(), 1u);
    EXPECT_TRUE(r.dynamic_sets[0].casters.empty());
    EXPECT_TRUE(r.dynamic_sets[0].terrain_spans.empty());
    EXPECT_FALSE(r.dynamic_sets[0].has_casters);

    // The ground where the default settings put the shadow, and all around.
    const Picture p = draw(r, g, camera_at(0, 0, 20, kDown));
    const Rgb lit = lit_ground();
    for (int dx : {-4, 4, -8, 8}) {
        for (int dy : {-4, 4, -8, 8}) {
            expect_near(p.at(kSize / 2 + dx, kSize / 2 + dy), lit, 2,
                        std::to_string(dx) + ", " + std::to_string(dy));
        }
    }
}

}  // namespace
}  // namespace kr::render
