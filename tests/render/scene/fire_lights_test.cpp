/*
 * Checks how fires, explosions, placed items and projectiles turn into point lights and flame
 * sprites. A rebuild reads the scene and replaces the fire sources, first lanterns and then wisps;
 * the sprite builder only reads those sources and the clock; the update advances the clock, starts
 * and ages flashes and returns the strongest lights as seen from the camera. All of them work on
 * one LightEffects, whose flashes, clock and colour caches outlast a rebuild. Shapes and pictures
 * are real files in a temporary directory, and the expected numbers are worked out by hand.
 */
#include "render/scene/fire_lights.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/effect_shape_cache.h"
#include "support/animated_shapes.h"
#include "support/dts_writer.h"
#include "support/image_files.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"

namespace kr::render::scene {
namespace {

// The camera position in these tests, so a light's distance is simply the length of its own
// position.
constexpr std::array<float, 3> kOrigin{0.0f, 0.0f, 0.0f};

// Uniform scale on the diagonal and the position in elements 12 to 14. The matrix starts as all
// zeros, so element 15 has to be set to 1 for the position to take effect on a point.
Mat4f placed(float scale, float x, float y, float z) {
    Mat4f m{};
    m[0] = m[5] = m[10] = scale;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    m[15] = 1.0f;
    return m;
}

// A cube shape with bounds (-1, -1, 0) .. (1, 1, 2) and the radius given.
assets::Shape box_shape(float radius) {
    // The radius is set apart from the bounds and need not fit them, so a test can tell which of
    // the two a result was taken from.
    assets::Shape s = test::red_cube_shape();
    s.bounds = {{-1, -1, 0}, {1, 1, 2}};
    s.radius = radius;
    return s;
}

void expect_colour(const PointLight& light, float r, float g, float b) {
    EXPECT_NEAR(light.colour[0], r, 1e-5f);
    EXPECT_NEAR(light.colour[1], g, 1e-5f);
    EXPECT_NEAR(light.colour[2], b, 1e-5f);
}

class FireLightsTest : public test::TempDirTest {
protected:
    std::filesystem::path write_shape(const std::string& name, const assets::Shape& shape) {
        const std::filesystem::path path = dir_ / name;
        // Names may carry a folder such as "halloween/", which has to exist before the file can be
        // written.
        std::filesystem::create_directories(path.parent_path());
        write(path, test::write_dts(shape).bytes);
        return path;
    }
};

TEST_F(FireLightsTest, LanternsAreHalloweenShapesNamedLanternWithTheirScaledRadius) {
    struct Case {
        const char* file;
        float scale;
        // Both parts of the path count, without regard to case: "halloween/lamp.dts" fails on the
        // file name and "props/lantern.dts" on the folder.
        bool lantern;
        // 3.5 times the shape's radius of 2 after scaling, within limits. Scale 1 gives 7; scale 5
        // would give 35 and is held at 24.5; scale 0.2 would give 1.4 and is raised to 3.5.
        float radius;
    };
    const Case cases[] = {
        {"halloween/Lantern2.dts", 1.0f, true, 7.0f},
        {"HALLOWEEN/LANTERN.DTS", 5.0f, true, 24.5f},
        {"halloween/lantern_small.dts", 0.2f, true, 3.5f},
        {"halloween/lamp.dts", 1.0f, false, 0.0f},
        {"props/lantern.dts", 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RenderScene scene;
        scene.static_shapes.push_back(
            {write_shape(c.file, box_shape(2.0f)), placed(c.scale, 10.0f, -20.0f, 30.0f)});
        // A lantern whose shape does not load gives nothing.
        scene.static_shapes.push_back({dir_ / "halloween/lantern_gone.dts", placed(1, 0, 0, 0)});
        LightEffects effects;
        rebuild_effect_emitters(effects, scene, dir_);
        // One source and not two, because the second lantern has no file behind it. The check is
        // fatal since the first entry is read below.
        ASSERT_EQ(effects.fire_sources.size(), c.lantern ? 1u : 0u);
        if (!c.lantern) {
            continue;
        }
        const FireSource& lantern = effects.fire_sources[0];
        EXPECT_EQ(lantern.kind, kLanternFire);
        // Lanterns carry no size; only wisps do, and the flame sprites are sized from it.
        EXPECT_FALSE(lantern.size);
        EXPECT_FLOAT_EQ(lantern.radius, c.radius);
        // The point 0.45 up the bounds, through the placement.
        EXPECT_FLOAT_EQ(lantern.x, 10.0f);
        EXPECT_FLOAT_EQ(lantern.y, -20.0f);
        // The bounds are 2 high from z 0, so 0.45 of them is 0.9, which the placement scales and
        // lifts by 30: at scale 5 the light sits at 34.5.
        EXPECT_FLOAT_EQ(lantern.z, 30.0f + 0.9f * c.scale);
        // The phase is a hash of x and y alone, so a lantern flickers the same after each rebuild.
        // Truncation keeps the sign of the product, so the fraction, and with it the phase, can be
        // negative.
        const float hashed = std::sin(12.9898f * lantern.x + 78.233f * lantern.y) * 43758.547f;
        EXPECT_FLOAT_EQ(lantern.phase, 6.2831855f * (hashed - std::trunc(hashed)));
    }
}

TEST_F(FireLightsTest, WispsFollowTheLanternsWithGoldenAnglePhases) {
    RenderScene scene;
    // The second number is the size. Radii are 6 times the size within 3 and 12: size 1 gives 6,
    // size 3 would give 18 and is held at 12, and size 0.2 would give 1.2 and is raised to 3.
    scene.embers = {{{1, 2, 3}, 1.0f}, {{4, 5, 6}, 3.0f}, {{7, 8, 9}, 0.2f}};
    scene.static_shapes.push_back(
        {write_shape("halloween/lantern.dts", box_shape(2.0f)), placed(1, 0, 0, 0)});
    LightEffects effects;
    // The state is filled by hand first, so the checks at the end can tell what a rebuild leaves
    // alone from what it replaces.
    effects.flashes.push_back({});
    effects.time = 4.0f;
    effects.explosion_colours.emplace("x.png", RgbColour{1, 0, 0});
    rebuild_effect_emitters(effects, scene, dir_);

    ASSERT_EQ(effects.fire_sources.size(), 4u);
    EXPECT_EQ(effects.fire_sources[0].kind, kLanternFire);
    // Multiples of the golden angle, 2.399963 radians. The count runs over the wisps only: the
    // first one has phase 0 although a lantern comes before it in the list.
    const float phases[] = {0.0f, 2.399963f, 4.799926f};
    const float radii[] = {6.0f, 12.0f, 3.0f};
    for (std::size_t n = 0; n < 3; ++n) {
        const FireSource& wisp = effects.fire_sources[n + 1];
        EXPECT_EQ(wisp.kind, kWispFire);
        EXPECT_FLOAT_EQ(wisp.phase, phases[n]);
        EXPECT_FLOAT_EQ(wisp.radius, radii[n]);
        // The size stays as given while the radius is limited, because the flames are built from
        // the size.
        EXPECT_EQ(wisp.size, scene.embers[n].size);
        EXPECT_EQ(wisp.x, scene.embers[n].position[0]);
    }
    EXPECT_EQ(effects.ember_texture, dir_ / "models/effects/ember.png");
    // The rebuild leaves the flashes, caches and clock alone, and replaces
    // the old sources.
    EXPECT_EQ(effects.flashes.size(), 1u);
    EXPECT_EQ(effects.time, 4.0f);
    EXPECT_EQ(effects.explosion_colours.size(), 1u);
    // An empty scene has to empty the list; sources that were only appended would still be there.
    rebuild_effect_emitters(effects, RenderScene{}, dir_);
    EXPECT_TRUE(effects.fire_sources.empty());
}

TEST_F(FireLightsTest, FlamesRiseOverEveryWispAndNoneOverLanterns) {
    LightEffects effects;
    effects.ember_texture = dir_ / "ember.png";
    // The fields are kind, size, position, light radius and phase, and a lantern leaves the size
    // empty.
    effects.fire_sources.push_back({kLanternFire, std::nullopt, 0, 0, 0, 7.0f, 0.0f});
    EXPECT_TRUE(build_flame_sprites(effects).empty());

    // Sized from 3 although its light radius is clamped to 12.
    effects.fire_sources.push_back({kWispFire, 3.0f, 10, 20, 30, 12.0f, 0.0f});
    const std::vector<SpriteInstance> sprites = build_flame_sprites(effects);
    // Eight flames for the one wisp, and still none for the lantern that shares the list.
    ASSERT_EQ(sprites.size(), 8u);
    // Flame 0 at time 0: at the start of its rise, 1.8 out along x.
    const SpriteInstance& first = sprites[0];
    EXPECT_EQ(first.texture_path, (dir_ / "ember.png").string());
    EXPECT_FLOAT_EQ(first.position.x, 11.8f);
    EXPECT_FLOAT_EQ(first.position.y, 20.0f);
    EXPECT_FLOAT_EQ(first.position.z, 30.0f);
    // With the wisp's size of 3, the offset 1.8 is 0.6 of it and the sprite size 1.2 is 0.4 of it.
    // Working from the radius 12 would give far larger numbers.
    EXPECT_FLOAT_EQ(first.size, 1.2f);
    EXPECT_FLOAT_EQ(first.colour[3], 0.8f);
    EXPECT_EQ(first.rotation, 0.0f);
    EXPECT_EQ(first.orientation, 0u);
    EXPECT_EQ(first.offset, 0.0f);
    EXPECT_TRUE(first.additive);
    // These limits hold wherever a flame is in its rise: it stays between the wisp and 18 above
    // it, and its size between the full 1.2 and half of that.
    for (const SpriteInstance& s : sprites) {
        EXPECT_GE(s.position.z, 30.0f);
        EXPECT_LE(s.position.z, 30.0f + 18.0f);
        EXPECT_LE(s.size, 1.2f);
        EXPECT_GE(s.size, 0.6f);
    }
    // The flames move only with the clock.
    EXPECT_EQ(build_flame_sprites(effects), sprites);
    // The clock is set directly because building sprites does not advance it; in normal use
    // update_effects does.
    effects.time = 0.5f;
    EXPECT_NE(build_flame_sprites(effects), sprites);
}

TEST_F(FireLightsTest, FireLightFadesWithDistanceFromTheCamera) {
    struct Case {
        float distance;
        // A source at exactly 85 is already out of reach and gives no entry at all, not a black
        // light.
        bool lit;
        float intensity;  // of the lantern's flicker 0.86 at time 0, phase 0
    };
    const Case cases[] = {{100.0f, false, 0.0f},
                          {85.0f, false, 0.0f},
                          {70.0f, true, 0.25f * 0.86f},
                          {20.0f, true, 0.86f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        LightEffects effects;
        // Placed along x with the camera at the origin, so the x coordinate is the distance.
        effects.fire_sources.push_back({kLanternFire, std::nullopt, c.distance, 0, 0, 7.0f, 0});
        const std::vector<PointLight>& lights = update_effects(effects, 0.0f, {}, kOrigin, 1.0f);
        ASSERT_EQ(lights.size(), c.lit ? 1u : 0u);
        if (c.lit) {
            // A lantern's colour has the proportions 1 to 0.45 to 0.1. Only the colour fades with
            // distance; the radius of 7 checked next stays whole.
            expect_colour(lights[0], c.intensity, 0.45f * c.intensity, 0.1f * c.intensity);
            EXPECT_EQ(lights[0].radius, 7.0f);
            EXPECT_EQ(lights[0].position, (std::array<float, 3>{c.distance, 0, 0}));
        }
    }
    // A wisp wanders about its place and flickers between 0.6 and 1.
    LightEffects effects;
    effects.fire_sources.push_back({kWispFire, 1.0f, 10, 0, 0, 6.0f, 0});
    const std::vector<PointLight>& lights = update_effects(effects, 0.0f, {}, kOrigin, 1.0f);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_FLOAT_EQ(lights[0].position[0], 10.0f);
    // At time 0 and phase 0 the wander is nothing along x and 0.8 along y. The flicker is then
    // 0.8, the middle of its range.
    EXPECT_FLOAT_EQ(lights[0].position[1], 0.8f);
    expect_colour(lights[0], 0.8f, 0.42f * 0.8f, 0.08f);
}

TEST_F(FireLightsTest, TheSixteenStrongestLightsAreKeptInInputOrderAmongEquals) {
    // Seventeen default flashes at the same distance (whole numbers, so
    // every distance is the same float).
    const float xy[][2] = {{5, 0},  {-5, 0},  {0, 5}, {0, -5}, {3, 4},  {-3, 4},
                           {3, -4}, {-3, -4}, {4, 3}, {-4, 3}, {4, -3}, {-4, -3}};
    std::vector<ExplosionStart> starts;
    // An unknown explosion's light sits 1 above its start, so heights 0 and -2 become 1 and -1.
    // With each point 5 away from the z axis, the squared distance is 25 + 1 = 26 for all of them.
    // Twelve points at the first height and five at the second make seventeen.
    for (const float z : {0.0f, -2.0f}) {
        for (const auto& p : xy) {
            if (starts.size() < 17) {
                starts.push_back({"none", p[0], p[1], z});
            }
        }
    }
    LightEffects effects;
    const std::vector<PointLight>& lights =
        update_effects(effects, 0.0f, {.explosions = starts}, kOrigin, 1.0f);
    ASSERT_EQ(lights.size(), 16u);
    // With equal strengths the order has to stay that of the input, so the light dropped by the
    // limit of sixteen is the last one.
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(lights[i].position[0], starts[i].x) << i;
        EXPECT_EQ(lights[i].position[1], starts[i].y) << i;
        EXPECT_EQ(lights[i].position[2], starts[i].z + 1.0f) << i;
    }
    // A brighter one further down the list moves to the front.
    starts.back() = {"none", 0, 0, -1};
    const std::vector<PointLight>& again =
        update_effects(effects, 0.0f, {.explosions = starts}, kOrigin, 1.0f);
    EXPECT_EQ(again[0].position, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(FireLightsTest, StrengthScalesTheLightsUpToTwice) {
    struct Case {
        // Limited to the range 0 to 2, so 3 acts like 2. Zero, a negative number and NaN give an
        // empty list and not black lights; NaN needs its own case because comparisons with it are
        // false.
        float strength;
        std::size_t lights;
        float scale;
    };
    const Case cases[] = {{1.0f, 1, 1.0f},  {2.0f, 1, 2.0f},
                          {3.0f, 1, 2.0f},  {0.0f, 0, 0.0f},
                          {-1.0f, 0, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0, 0.0f}};
    const ExplosionStart start{"none", 0, 10, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        LightEffects effects;
        const std::vector<PointLight>& lights = update_effects(
            effects, 0.0f, {.explosions = std::span(&start, 1)}, kOrigin, c.strength);
        ASSERT_EQ(lights.size(), c.lights);
        if (c.lights == 1) {
            // Intensity 0.4 times the default colour (1, 0.55, 0.2), then scaled by the strength.
            expect_colour(lights[0], 0.4f * c.scale, 0.22f * c.scale, 0.08f * c.scale);
        }
    }
}

TEST_F(FireLightsTest, FlashesFromTheExplosionTable) {
    const std::filesystem::path big = write_shape("fx/big.dts", box_shape(20.0f));
    const std::filesystem::path small = write_shape("fx/small.dts", box_shape(10.0f));
    // Sets just the parameters that a flash's place, reach and duration are checked against; the
    // others keep their defaults.
    const auto entry = [](const char* name, ExplosionKind kind,
                          std::optional<std::filesystem::path> resource, float start, float end,
                          float ms) {
        ExplosionParams p;
        p.name = name;
        p.kind = kind;
        p.resource_path = std::move(resource);
        p.start_size = start;
        p.end_size = end;
        p.duration_ms = ms;
        return p;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ExplosionParams> table = {
        entry("Puff", ExplosionKind::None, std::nullopt, 2.0f, nan, 100.0f),
        entry("Blast", ExplosionKind::Texture, dir_ / "none.png", 10.0f, 1.0f, 1000.0f),
        entry("BigShape", ExplosionKind::Shape, big, 1.0f, 0.5f, 500.0f),
        entry("SmallShape", ExplosionKind::Shape, small, 1.0f, 0.5f, 500.0f),
        entry("LostShape", ExplosionKind::Shape, dir_ / "fx/lost.dts", 0.5f, 0.1f, 500.0f),
    };
    struct Case {
        // A lifetime is the duration in seconds plus 0.15, but at least 0.45: 1000 ms gives 1.15,
        // 500 ms gives 0.65, and 100 ms would give 0.25 and is raised. The height is the start's 0
        // plus a lift of 1, or of 3 for a large explosion. SmallShape comes to 2 * 10 * 1 = 20,
        // not over 30, so it gets the same radius and intensity as an unknown name.
        const char* name;
        float z, radius, intensity, lifetime;
    };
    const Case cases[] = {
        {"unknown", 1.0f, 7.0f, 0.4f, 0.45f},
        // End size NaN: the start size 2 counts.
        {"puff", 1.0f, 9.1f, 0.4f, 0.45f},
        {"BLAST", 3.0f, 12.0f, 1.4f, 1.15f},
        // Twice the radius 20 times size 1 is over 30: size 40.
        {"BigShape", 3.0f, 24.0f, 1.4f, 0.65f},
        {"SmallShape", 1.0f, 7.0f, 0.4f, 0.65f},
        {"LostShape", 1.0f, 4.9f, 0.4f, 0.65f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LightEffects effects;
        // Names are found without regard to case, as "puff" and "BLAST" show. A name that is not
        // in the table still makes a flash, with the default values.
        const ExplosionStart start{c.name, 1, 2, 0};
        update_effects(effects, 0.0f,
                       {.explosions = std::span(&start, 1), .explosion_table = table}, kOrigin,
                       1.0f);
        ASSERT_EQ(effects.flashes.size(), 1u);
        const LightFlash& f = effects.flashes[0];
        EXPECT_FLOAT_EQ(f.z, c.z);
        EXPECT_FLOAT_EQ(f.radius, c.radius);
        EXPECT_FLOAT_EQ(f.intensity, c.intensity);
        EXPECT_FLOAT_EQ(f.lifetime, c.lifetime);
        // No picture anywhere: the default colour, unchanged by the mix.
        EXPECT_FLOAT_EQ(f.r, 1.0f);
        EXPECT_FLOAT_EQ(f.g, 0.55f);
        EXPECT_FLOAT_EQ(f.b, 0.2f);
    }
}

TEST_F(FireLightsTest, FlashesAgeOutAndFade) {
    LightEffects effects;
    const ExplosionStart start{"none", 0, 10, 0};
    update_effects(effects, 0.0f, {.explosions = std::span(&start, 1)}, kOrigin, 1.0f);
    // A mission picture's step of 0 expires nothing.
    update_effects(effects, 0.0f, {}, kOrigin, 1.0f);
    ASSERT_EQ(effects.flashes.size(), 1u);
    // Half of the 0.45 lifetime. The light loses the fourth power of the part that has passed,
    // 0.5^4 = 0.0625, so a flash stays near full brightness for long and drops off at the end.
    const std::vector<PointLight>& half = update_effects(effects, 0.225f, {}, kOrigin, 1.0f);
    ASSERT_EQ(half.size(), 1u);
    expect_colour(half[0], 0.4f * (1.0f - 0.0625f), 0.22f * (1.0f - 0.0625f),
                  0.08f * (1.0f - 0.0625f));
    // Twice 0.225 is the whole lifetime, so a flash goes as soon as its age reaches the lifetime,
    // not only once it is past it.
    update_effects(effects, 0.225f, {}, kOrigin, 1.0f);
    EXPECT_TRUE(effects.flashes.empty());
    // The clock is the sum of the steps given to the updates and runs on when no flash is left.
    EXPECT_FLOAT_EQ(effects.time, 0.45f);
}

TEST_F(FireLightsTest, ExplosionPicturesTintTheFlashOncePerState) {
    // A picture wider than 32 pixels, its left half red and its right half
    // yellow.
    test::RgbaPicture picture = test::filled_picture(64, 16, 255, 0, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 32; x < 64; ++x) {
            // The offset 1 within the four bytes of a pixel is green; full green on top of red
            // makes yellow.
            picture.rgba[static_cast<std::size_t>((y * 64 + x) * 4 + 1)] = 255;
        }
    }
    // The shape's explosion takes its colour from boom01.png beside it, the shape's own name with
    // "01" added.
    write_shape("fx/boom.dts", box_shape(1.0f));
    ASSERT_TRUE(test::write_png(dir_ / "fx/blast.png", picture));
    ASSERT_TRUE(test::write_png(dir_ / "fx/boom01.png", test::filled_picture(4, 4, 0, 0, 255)));
    const auto entry = [](const char* name, ExplosionKind kind, std::filesystem::path resource) {
        ExplosionParams p;
        p.name = name;
        p.kind = kind;
        p.resource_path = std::move(resource);
        return p;
    };
    const std::vector<ExplosionParams> table = {
        entry("blast", ExplosionKind::Texture, dir_ / "fx/blast.png"),
        // Without an extension the picture is looked for.
        entry("bare", ExplosionKind::Texture, dir_ / "fx/blast"),
        entry("boom", ExplosionKind::Shape, dir_ / "fx/boom.dts"),
        entry("broken", ExplosionKind::Texture, dir_ / "fx/broken.png"),
    };
    // The file exists but cannot be decoded, so the default colour has to step in.
    write(dir_ / "fx/broken.png", "not a picture");
    struct Case {
        const char* name;
        RgbColour colour;  // before the mix with the default
    };
    // Red (1, 0, 0) and yellow (1, 1, 0) pixels weigh the same: (1, 0.5, 0).
    const Case cases[] = {{"blast", {1.0f, 0.5f, 0.0f}},
                          {"bare", {1.0f, 0.5f, 0.0f}},
                          {"boom", {0.0f, 0.0f, 1.0f}},
                          {"broken", {1.0f, 0.55f, 0.2f}}};
    // Declared outside both loops, so the colours found in the first pass are still there in the
    // second.
    LightEffects effects;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ExplosionStart start{c.name, 0, 0, 0};
            // Removes the previous case's flash so that entry 0 is the one just started; the
            // colour cache is left alone.
            effects.flashes.clear();
            update_effects(effects, 0.0f,
                           {.explosions = std::span(&start, 1), .explosion_table = table}, kOrigin,
                           1.0f);
            ASSERT_EQ(effects.flashes.size(), 1u);
            // The mix is 0.6 of the picture's colour and 0.4 of the default (1, 0.55, 0.2), hence
            // the added 0.4, 0.22 and 0.08. For "blast" the green is 0.6 * 0.5 + 0.22 = 0.52.
            EXPECT_NEAR(effects.flashes[0].r, 0.6f * c.colour[0] + 0.4f, 1e-5f);
            EXPECT_NEAR(effects.flashes[0].g, 0.6f * c.colour[1] + 0.22f, 1e-5f);
            EXPECT_NEAR(effects.flashes[0].b, 0.6f * c.colour[2] + 0.08f, 1e-5f);
        }
        // Decoded once: the second pass reads the cache, not the files.
        std::filesystem::remove(dir_ / "fx/blast.png");
        // Removing a file that is already gone only returns false, so the second pass can run the
        // same lines.
        std::filesystem::remove(dir_ / "fx/boom01.png");
    }
    // One entry for each explosion: "bare" has its own although it shows the same picture as
    // "blast", and the failure of "broken" is remembered too.
    EXPECT_EQ(effects.explosion_colours.size(), 4u);
}

TEST_F(FireLightsTest, PowerUpsAndPadsLightWithTheFrameTheyShow) {
    const std::filesystem::path shape = write_shape("prop.dts", test::animated_prop_shape());
    // Each line is a picture and the number of ticks it shows, at thirty ticks a second. Time 0.05
    // is tick 1, the blue frame; time 0.07 is tick 2, past the end, and wraps to the black one.
    write(dir_ / "flame.ifl", "black 1\nblue 1\n");
    ASSERT_TRUE(test::write_png(dir_ / "black.png", test::filled_picture(2, 2, 0, 0, 0)));
    // Two pixels averaging (0.2, 0.3, 0.5).
    ASSERT_TRUE(test::write_png(dir_ / "blue.png", {2, 1, {51, 76, 127, 255, 51, 77, 128, 255}}));
    DynamicInstance instance;
    instance.shape = shape.string();
    instance.model = kIdentity;
    // Moves the instance 10 along x, near enough to the camera that distance takes nothing from
    // the light.
    instance.model[12] = 10.0f;
    struct Case {
        const char* what;
        std::uint8_t kind;
        float time;
        // The names of visible parts, which matter for ammo: "glow" alone lights nothing, while
        // the two spellings of "electro" together still give a single light.
        std::vector<std::string> shown;
        bool lit;
        float z, radius;
        RgbColour colour;
    };
    // Read from the loaded shape, so the expected ammo radius of r + 4 follows the prop shape if
    // its radius changes.
    const float r = effect_shape(shape)->radius;
    // A boost pad shows a quarter of the frame's average, so (0.2, 0.3, 0.5) gives (0.05, 0.075,
    // 0.125). The power-up's colour is no multiple of that average: a frame with more blue than
    // red selects a tint of its own. The black frame gives no light in either of the cases that
    // reach it by time.
    const Case cases[] = {
        {"power-up, blue over red", 2, 0.05f, {}, true, 1.5f, 7.0f, {0.1125f, 0.225f, 0.45f}},
        {"power-up on the black frame", 2, 0.0f, {}, false, 0, 0, {}},
        {"frame 2 of 2 wraps to black", 2, 0.07f, {}, false, 0, 0, {}},
        {"a clock of no number shows frame 0",
         2,
         std::numeric_limits<float>::quiet_NaN(),
         {},
         false,
         0,
         0,
         {}},
        {"boost pad", 3, 0.05f, {}, true, 1.0f, 4.5f, {0.05f, 0.075f, 0.125f}},
        {"ammo without electro", 1, 0.05f, {"glow"}, false, 0, 0, {}},
        {"ammo with electro",
         1,
         0.05f,
         {"Electro", "electro"},
         true,
         2.5f,
         r + 4.0f,
         {0.9375f, 1.0625f, 1.25f}},
        {"overlay", 0, 0.05f, {}, false, 0, 0, {}},
    };
    // Shared by all the cases, so the frames' colours are worked out once and reused.
    LightEffects effects;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        instance.shown = c.shown;
        const InstanceLighting lighting{{{"flame.ifl", c.time}}, c.kind};
        const std::vector<PointLight>& lights = update_effects(
            effects, 0.0f,
            {.instances = std::span(&instance, 1), .lighting = std::span(&lighting, 1)}, kOrigin,
            1.0f);
        ASSERT_EQ(lights.size(), c.lit ? 1u : 0u);
        if (c.lit) {
            expect_colour(lights[0], c.colour[0], c.colour[1], c.colour[2]);
            EXPECT_FLOAT_EQ(lights[0].radius, c.radius);
            EXPECT_EQ(lights[0].position, (std::array<float, 3>{10.0f, 0.0f, c.z}));
        }
    }
    // A single entry after all the cases: the cache holds one for the animated material, not one
    // for each time or kind.
    EXPECT_EQ(effects.frame_colours.size(), 1u);
    // Instances past the end of the lighting list give no light.
    const std::vector<PointLight>& none =
        update_effects(effects, 0.0f, {.instances = std::span(&instance, 1)}, kOrigin, 1.0f);
    EXPECT_TRUE(none.empty());
}

TEST_F(FireLightsTest, OnlyShapeProjectilesWithAnEmitterGlow) {
    // The fields are an optional picture, a number, the position and the emitter's name. The
    // second projectile fails because it has a picture, the third because its emitter name is
    // empty.
    const ProjectileLight projectiles[] = {
        {std::nullopt, 0, 0, 5, 0, "smoke"},
        {std::string("bolt.png"), 1, 0, 6, 0, "smoke"},
        {std::nullopt, 2, 0, 7, 0, ""},
    };
    LightEffects effects;
    const std::vector<PointLight>& lights =
        update_effects(effects, 0.0f, {.projectiles = projectiles}, kOrigin, 1.0f);
    ASSERT_EQ(lights.size(), 1u);
    // The light sits at the projectile itself, without the lift an explosion gets.
    EXPECT_EQ(lights[0].position, (std::array<float, 3>{0, 5, 0}));
    EXPECT_EQ(lights[0].radius, 3.0f);
    // The default flash colour (1, 0.55, 0.2) at an intensity of 0.12.
    expect_colour(lights[0], 0.12f, 0.066f, 0.024f);
}

}  // namespace
}  // namespace kr::render::scene
