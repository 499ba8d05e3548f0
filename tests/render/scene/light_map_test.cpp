#include "render/scene/light_map.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/fnv1a.h"
#include "platform/splitmix.h"
#include "render/scene/scene_fixtures.h"

namespace kr::render::scene {
namespace {

using test::flat_terrain;
using test::set_height;

// A light map texel's red value at grid coordinate (gx, gy) of the block.
float texel_at(const LightMap& map, float gx, float gy) {
    const auto tx = static_cast<std::size_t>(gx * map.size / map.terrain_size);
    const auto ty = static_cast<std::size_t>(gy * map.size / map.terrain_size);
    return map.texels[(ty * map.size + tx) * 3];
}

float quantised(float v) {
    return std::trunc(v * 31.0f + 0.5f) / 32.0f;
}

TEST(SunLight, ZeroOrBrokenDirectionFallsBackToTheDefaultSlant) {
    for (const Vec3f d : {Vec3f{0, 0, 0}, Vec3f{NAN, 0, -1}, Vec3f{INFINITY, 0, -1}}) {
        const SunLight sun = make_sun_light(d, {1, 1, 1}, {0, 0, 0});
        EXPECT_FLOAT_EQ(sun.direction[0], 0.0f);
        EXPECT_FLOAT_EQ(sun.direction[1], 0.70710677f);
        EXPECT_FLOAT_EQ(sun.direction[2], -0.70710677f);
    }
    const SunLight sun = make_sun_light({0, 0, -4}, {2, -1, 0.5f}, {0.3f, 7, -2});
    EXPECT_FLOAT_EQ(sun.direction[2], -1.0f);
    EXPECT_EQ(sun.color, (Vec3f{1, 0, 0.5f}));
    EXPECT_EQ(sun.ambient, (Vec3f{0.3f, 1, 0}));
}

TEST(LightBake, WhiteSunStraightDownOnFlatGroundIsTheBrightestLevel) {
    const auto terrain = flat_terrain(5, 10.0f);
    const TerrainView view{terrain, 8.0f, -128.0f, false};
    const SunLight sun = make_sun_light({0, 0, -1}, {1, 1, 1}, {0, 0, 0});
    const LightBake bake = bake_light_map(view, sun, {});
    ASSERT_EQ(bake.final_map.size, 512u);
    ASSERT_EQ(bake.final_map.texels.size(), 512u * 512u * 3u);
    // 1.0 before quantising; five bits make it 31/32.
    for (const float v : bake.final_map.texels) {
        ASSERT_FLOAT_EQ(v, 31.0f / 32.0f);
    }
    EXPECT_EQ(bake.terrain_only.texels, bake.final_map.texels);
}

// A wall one cell thick and 100 m high at column 10 of a 32-cell block of
// 8 m squares; the sun travels along +x at 45 degrees, so the wall's shadow
// reaches 100 m (12.5 squares) past it.
struct WallCase {
    assets::TerrainFile terrain = flat_terrain(5);
    SunLight sun = make_sun_light({1, 0, -1}, {1, 1, 1}, {0.25f, 0.25f, 0.25f});
    explicit WallCase(std::int64_t column) {
        for (std::int64_t y = 0; y < 32; ++y) {
            set_height(terrain, column, y, 100.0f);
        }
    }
};

TEST(LightBake, TerrainShadowGetsExactlyTheAmbientAndLitGroundTheSun) {
    const WallCase wall(10);
    const TerrainView view{wall.terrain, 8.0f, -128.0f, false};
    const LightBake bake = bake_light_map(view, wall.sun, {});
    // 12 to 21 is behind the wall; 25 is past the shadow's end.
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 15.0f, 16.0f), quantised(0.25f));
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 20.0f, 16.0f), quantised(0.25f));
    // Flat lit ground: ambient plus cos 45 degrees of the white sun.
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 25.0f, 16.0f), quantised(0.25f + 0.70710677f));
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 5.0f, 16.0f), quantised(0.25f + 0.70710677f));
}

TEST(LightBake, ASunStraightOverheadCastsNoTerrainShadows) {
    const WallCase wall(10);
    const SunLight sun = make_sun_light({0, 0, -1}, {1, 1, 1}, {0.25f, 0.25f, 0.25f});
    const LightBake bake = bake_light_map({wall.terrain, 8.0f, -128.0f, true}, sun, {});
    // Right beside the wall, on either side, the flat ground is fully lit.
    for (const float gx : {8.5f, 12.5f, 14.0f, 20.0f}) {
        SCOPED_TRACE(gx);
        EXPECT_FLOAT_EQ(texel_at(bake.final_map, gx, 16.0f), 31.0f / 32.0f);
    }
}

TEST(LightBake, ShadowsCrossTheBlockEdgeOnlyOnATiledTerrain) {
    const WallCase wall(29);
    const SunLight& sun = wall.sun;
    // Without tiling the sweep starts on an open horizon: ground just past
    // the block's far edge, behind the wall once wrapped, stays lit.
    const LightBake open = bake_light_map({wall.terrain, 8.0f, -128.0f, false}, sun, {});
    EXPECT_FLOAT_EQ(texel_at(open.final_map, 4.0f, 16.0f), quantised(0.25f + 0.70710677f));
    // Tiled, the wall's shadow (12.5 squares) reaches to about column 9 of
    // the next repeat.
    const LightBake tiled = bake_light_map({wall.terrain, 8.0f, -128.0f, true}, sun, {});
    EXPECT_FLOAT_EQ(texel_at(tiled.final_map, 4.0f, 16.0f), quantised(0.25f));
    EXPECT_FLOAT_EQ(texel_at(tiled.final_map, 14.0f, 16.0f), quantised(0.25f + 0.70710677f));
}

TEST(LightBake, AnOccluderDarkensTheGroundInItsShadowOnlyInTheFinalMap) {
    const auto terrain = flat_terrain(5);
    const TerrainView view{terrain, 8.0f, -128.0f, false};
    const SunLight sun = make_sun_light({0, 0, -1}, {1, 1, 1}, {0, 0, 0});
    // A 16 m square slab floating at 20 m over the block's middle.
    const auto slab = test::BoxShapes::box(8.0f, 1.0f);
    std::vector<std::array<Vec3f, 3>> triangles;
    for (auto t : slab.triangles) {
        for (Vec3f& v : t) {
            v[2] += 20.0f;
        }
        triangles.push_back(t);
    }
    const LightBake bake = bake_light_map(view, sun, {make_occluder(triangles)});
    const LightMap& map = bake.final_map;
    // World (0, 0) is grid (16, 16): under the slab, every ray is blocked.
    EXPECT_FLOAT_EQ(texel_at(map, 16.0f, 16.0f), 0.0f);
    EXPECT_FLOAT_EQ(texel_at(bake.terrain_only, 16.0f, 16.0f), 31.0f / 32.0f);
    // Three squares (24 m) off the middle is open ground.
    EXPECT_FLOAT_EQ(texel_at(map, 19.5f, 16.0f), 31.0f / 32.0f);

    // An occluder without triangles changes nothing.
    const LightBake empty = bake_light_map(view, sun, {make_occluder({})});
    EXPECT_EQ(empty.final_map.texels, empty.terrain_only.texels);
}

TEST(LightBake, AnOccluderShadowOverTheBlockEdgeDarkensTheWrappedTexels) {
    const auto terrain = flat_terrain(5);
    const TerrainView view{terrain, 8.0f, -128.0f, false};
    const SunLight sun = make_sun_light({0, 0, -1}, {1, 1, 1}, {0, 0, 0});
    // Straddling the block's x edge at x = 128 (= -128).
    std::vector<std::array<Vec3f, 3>> triangles;
    for (auto t : test::BoxShapes::box(6.0f, 1.0f).triangles) {
        for (Vec3f& v : t) {
            v[0] += 128.0f;
            v[2] += 20.0f;
        }
        triangles.push_back(t);
    }
    const LightBake bake = bake_light_map(view, sun, {make_occluder(triangles)});
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 31.7f, 16.0f), 0.0f);
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 0.3f, 16.0f), 0.0f);
    EXPECT_FLOAT_EQ(texel_at(bake.final_map, 16.0f, 16.0f), 31.0f / 32.0f);
}

// Hills of random heights over a 256-cell block (a mission's size) and
// three shadow-casting boxes, one across the block edge.
struct HillCase {
    assets::TerrainFile terrain = flat_terrain(8);
    std::vector<Occluder> occluders;
    HillCase() {
        std::uint64_t state = platform::kGoldenGamma;
        const auto next = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::uint32_t>(state >> 33);
        };
        for (std::int64_t y = 0; y < 256; ++y) {
            for (std::int64_t x = 0; x < 256; ++x) {
                const float wave = std::sin(static_cast<float>(x) * 0.11f) *
                                       std::cos(static_cast<float>(y) * 0.07f) * 40.0f +
                                   50.0f;
                set_height(terrain, x, y, wave + static_cast<float>(next() % 64) * 0.125f);
            }
        }
        for (const Vec3f at : {Vec3f{10, 20, 95}, Vec3f{-300, 150, 110}, Vec3f{1020, -40, 100}}) {
            std::vector<std::array<Vec3f, 3>> triangles;
            for (auto t : test::BoxShapes::box(12.0f, 1.0f).triangles) {
                for (Vec3f& v : t) {
                    v = {v[0] + at[0], v[1] + at[1], v[2] + at[2]};
                }
                triangles.push_back(t);
            }
            occluders.push_back(make_occluder(std::move(triangles)));
        }
    }
};

// FNV-1a over the texels' bits.
std::uint64_t texel_bits_hash(const LightMap& map) {
    platform::Fnv1a64 hash;
    for (const float v : map.texels) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash.feed_byte(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
    }
    return hash.value;
}

// The bake spread over workers gives the serial bake's texels bit for bit,
// whatever the number of workers: the hashes are those of the serial bake
// before it was split up, for suns along each axis and direction, a sun
// straight overhead and a tiled block.
TEST(LightBake, WorkersGiveTheSerialBakeBitForBit) {
    const HillCase hills;
    struct Case {
        Vec3f sun;
        bool tile;
        std::uint64_t terrain_only;
        std::uint64_t final_map;
    };
    const Case kCases[] = {
        {{1, 0.3f, -1}, false, 0x72186b9d264233a2ull, 0x46fb48aef6c0597dull},
        {{-1, 0.2f, -0.6f}, true, 0x2295f549e29cfad2ull, 0x1be3331eab9178adull},
        {{0.2f, 1, -0.8f}, false, 0xe075d39f1828b1d2ull, 0x17e2e8e537fc1df5ull},
        {{-0.4f, -1, -1.5f}, true, 0x9d5df8126e1172b5ull, 0xf9a924b0223d3a1aull},
        {{0, 0, -1}, false, 0xf740161d367ef8d5ull, 0xc9f1d76912c97102ull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sun[0] << ", " << c.sun[1] << ", " << c.sun[2]
                                        << (c.tile ? " tiled" : ""));
        const TerrainView view{hills.terrain, 8.0f, -1024.0f, c.tile};
        const SunLight sun = make_sun_light(c.sun, {0.9f, 0.8f, 0.7f}, {0.2f, 0.25f, 0.3f});
        for (const std::size_t workers :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
            SCOPED_TRACE(workers);
            const LightBake bake = bake_light_map(view, sun, hills.occluders, workers);
            EXPECT_EQ(texel_bits_hash(bake.terrain_only), c.terrain_only);
            EXPECT_EQ(texel_bits_hash(bake.final_map), c.final_map);
        }
    }
}

TEST(LightMapLookup, BlendsBilinearlyAndWrapsWithTheBlock) {
    LightMap map;
    map.size = 2;
    map.terrain_size = 2;
    map.square_size = 1.0f;
    map.origin = 0.0f;
    map.texels = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};  // columns 0 dark, 1 bright
    EXPECT_FLOAT_EQ(sample_light_map(map, 0.5f, 0.5f)[0], 0.0f);
    EXPECT_FLOAT_EQ(sample_light_map(map, 1.5f, 0.5f)[0], 1.0f);
    EXPECT_FLOAT_EQ(sample_light_map(map, 1.0f, 0.5f)[0], 0.5f);
    // Between the last column and the first again.
    EXPECT_FLOAT_EQ(sample_light_map(map, 2.0f, 0.5f)[0], 0.5f);
    EXPECT_FLOAT_EQ(sample_light_map(map, -0.5f, 7.5f)[0], 1.0f);
}

TEST(TerrainRay, MarchFindsTheGroundAndMissesUpward) {
    const auto terrain = flat_terrain(4, 3.0f);
    const TerrainView view{terrain, 8.0f, -64.0f, false};
    const auto hit = march_to_terrain(view, {1, 2, 13.25f}, {0, 0, -1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR((*hit)[2], 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ((*hit)[0], 1.0f);
    EXPECT_FALSE(march_to_terrain(view, {1, 2, 13}, {0, 0, 1}));
    // Already under the ground: the point itself.
    EXPECT_EQ(*march_to_terrain(view, {1, 2, 2}, {0, 0, -1}), (Vec3f{1, 2, 2}));
}

TEST(OccluderRay, HitsTrianglesAheadButNotTheOneItStartsOn) {
    const Occluder o = make_occluder({{Vec3f{-1, -1, 5}, Vec3f{1, -1, 5}, Vec3f{0, 1, 5}}});
    EXPECT_EQ(o.min, (Vec3f{-1, -1, 5}));
    EXPECT_EQ(o.max, (Vec3f{1, 1, 5}));
    EXPECT_TRUE(ray_hits_occluder(o, {0, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(ray_hits_occluder(o, {0, 0, 0}, {0, 0, -1}));
    EXPECT_FALSE(ray_hits_occluder(o, {3, 0, 0}, {0, 0, 1}));
    // Starting on the triangle itself.
    EXPECT_FALSE(ray_hits_occluder(o, {0, 0, 5}, {0, 0, 1}));
    EXPECT_FALSE(ray_hits_occluder(o, {0, 0, 5}, {0, 0, -1}));
}

TEST(StaticLight, FullBoostGivesTheSunAboveAmbientWhateverSurrounds) {
    const auto terrain = flat_terrain(4);
    const TerrainView view{terrain, 8.0f, -64.0f, false};
    const SunLight sun = make_sun_light({0, 0, -1}, {0.5f, 0.6f, 0.9f}, {0.2f, 0.3f, 0.4f});
    LightMap dark;
    dark.size = 2;
    dark.terrain_size = 16;
    dark.square_size = 8.0f;
    dark.origin = -64.0f;
    dark.texels.assign(12, 0.0f);
    const Occluder roof =
        make_occluder({{Vec3f{-50, -50, 30}, Vec3f{50, -50, 30}, Vec3f{0, 50, 30}}});
    LitShape shape;
    shape.min = {-1, -1, 0};
    shape.max = {1, 1, 2};
    shape.light_boost = 1.0f;
    // mean(clamp(0.7, 0.9, 1.3)) - mean(0.2, 0.3, 0.4) = 0.8667 - 0.3.
    EXPECT_NEAR(static_light_level(view, sun, dark, {roof}, shape), (0.7f + 0.9f + 1.0f) / 3 - 0.3f,
                1e-6f);
}

TEST(StaticLight, OccludersBetweenShapeAndSunDimItsOwnOccluderDoesNot) {
    const auto terrain = flat_terrain(4);
    const TerrainView view{terrain, 8.0f, -64.0f, false};
    const SunLight sun = make_sun_light({0, 0, -1}, {1, 1, 1}, {0, 0, 0});
    const LightBake bake = bake_light_map(view, sun, {});
    const Occluder roof =
        make_occluder({{Vec3f{-50, -50, 30}, Vec3f{50, -50, 30}, Vec3f{0, 50, 30}}});
    LitShape shape;
    shape.min = {-1, -1, 0};
    shape.max = {1, 1, 2};
    const float open = static_light_level(view, sun, bake.terrain_only, {}, shape);
    EXPECT_FLOAT_EQ(open, 31.0f / 32.0f);
    EXPECT_FLOAT_EQ(static_light_level(view, sun, bake.terrain_only, {roof}, shape), 0.0f);
    shape.occluder = 0;
    EXPECT_FLOAT_EQ(static_light_level(view, sun, bake.terrain_only, {roof}, shape), open);
    shape.tree_lighting = true;
    EXPECT_FLOAT_EQ(static_light_level(view, sun, bake.terrain_only, {roof}, shape), 0.0f);
}

struct Extras {
    std::uint8_t ssao = 0;
    std::uint8_t shadows = 0;
    bool glass_jar = false;
    bool hdr = false;
    bool normal_maps = false;
};

TEST(RenderSettingsKey, PacksEachPipelineSettingInItsByte) {
    EXPECT_EQ(render_settings_key(Extras{}), 0u);
    EXPECT_EQ(render_settings_key(Extras{5, 0, false, false, false}), 2ull << 24);
    EXPECT_EQ(render_settings_key(Extras{1, 9, true, true, true}),
              1ull | 1ull << 8 | 1ull << 16 | 1ull << 24 | 2ull << 32);
}

}  // namespace
}  // namespace kr::render::scene
