/*
 * Checks the sky side of the scene build: sun light, sky sprites, the face list, the box geometry
 * and fog. The readers take text fields or list text and fall back to defaults, or to an empty
 * result, when the form is wrong, so most cases pair a good value with malformed ones. The box
 * tests fix a vertex order in which all that lies above the horizon comes first, which lets a draw
 * stop early at a vertex count. Nothing here touches the disk.
 */
#include "render/scene/scene_sky.h"

#include <gtest/gtest.h>

#include "render/scene/scene_fixtures.h"

namespace kr::render::scene {
namespace {

using test::record;

TEST(SceneSun, DefaultsWithoutASunAndForFieldsOfTheWrongForm) {
    // Without a record the sun shines 45 degrees downwards along +y.
    const SunLight none = read_scene_sun(nullptr);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(none.direction[a], (Vec3f{0, 0.70710677f, -0.70710677f})[a], 1e-7f);
    }
    EXPECT_EQ(none.color, (Vec3f{0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(none.ambient, (Vec3f{0.3f, 0.3f, 0.3f}));

    // The forms differ by field: a direction with a fourth number is refused, a colour keeps its
    // first three of four, and an ambient with only two falls back to the default.
    const auto sun = record(
        "Sun", {{"direction", "0 0 -1 5"}, {"color", "0.1 0.2 0.3 0.4"}, {"ambient", "0.5 0.5"}});
    const SunLight read = read_scene_sun(&sun);
    EXPECT_EQ(read.direction, none.direction);
    EXPECT_EQ(read.color, (Vec3f{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(read.ambient, none.ambient);

    // The direction is brought to unit length, so -3 becomes -1.
    const auto down = record("Sun", {{"direction", "0 0 -3"}});
    EXPECT_EQ(read_scene_sun(&down).direction, (Vec3f{0, 0, -1}));
}

TEST(SceneSkySprites, TakesTheFirstTwoWellFormedEntries) {
    // The blank entry and "moon", which has no numbers, are skipped without using up one of the
    // two places; the third good entry is then left out.
    const auto sprites =
        parse_sky_sprites("sky/sun 90 30 10;  ; moon; sky/planet 45 60 5; sky/third 0 10 4");
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].image, "sky/sun");
    // The numbers are degrees: heading 90, elevation 30, size 10. The direction is (sin 90 * cos
    // 30, cos 90 * cos 30, sin 30) = (0.866, 0, 0.5), and 10 degrees are 0.1745 radians.
    EXPECT_NEAR(sprites[0].direction[0], 0.866f, 1e-3f);
    EXPECT_NEAR(sprites[0].direction[1], 0.0f, 1e-6f);
    EXPECT_NEAR(sprites[0].direction[2], 0.5f, 1e-6f);
    EXPECT_NEAR(sprites[0].angular_size, 0.1745f, 1e-4f);
    EXPECT_EQ(sprites[1].image, "sky/planet");
    // Two numbers, a word in place of a number, and four numbers are all malformed.
    EXPECT_TRUE(parse_sky_sprites("a 1 2; b x 2 3; c 1 2 3 4").empty());
}

TEST(SceneSkyList, FiveNonBlankLinesNameTheFaces) {
    const std::filesystem::path list = "/data/sky/night.dml";
    // Spaces, tabs and carriage returns are trimmed and blank lines do not count, so the names are
    // a.png, b.png, c, d and e; the sixth, f, is ignored.
    const auto faces = read_sky_face_list(list, "  a.png\r\n\n b.png\n\t\nc\nd\r\ne\nf\n");
    ASSERT_EQ(faces.size(), 5u);
    EXPECT_EQ(faces[0], std::filesystem::path("/data/sky/a.png"));
    EXPECT_EQ(faces[2], std::filesystem::path("/data/sky/c"));
    EXPECT_EQ(faces[4], std::filesystem::path("/data/sky/e"));
    // Four names are too few, and a list path without a folder gives no faces even when five names
    // are present.
    EXPECT_TRUE(read_sky_face_list(list, "a\nb\nc\nd\n").empty());
    EXPECT_TRUE(read_sky_face_list("night.dml", "a\nb\nc\nd\ne\n").empty());
    // A face name may not climb out of the list's folder.
    const auto climbing = read_sky_face_list(list, "../../etc/x\nb\nc\nd\ne\n");
    ASSERT_EQ(climbing.size(), 5u);
    EXPECT_EQ(climbing[0].parent_path(), std::filesystem::path("/data/sky"));
}

TEST(SceneSkyBox, WallHalvesAboveTheHorizonAndTheTopComeBeforeTheHalvesBelow) {
    // Each quad takes six vertices: 0 to 23 are the upper halves of the four walls, 24 to 29 the
    // top in layer 4, and 30 to 53 the lower halves.
    const auto box = build_sky_box();
    ASSERT_EQ(box.size(), kSkyBoxVertices);
    // Wall 0 runs from (-1, 1) to (1, 1); its upper half's first triangle is
    // c0, c1, c2, down to the horizon, where v is halfway.
    EXPECT_EQ(box[0].dir, (Vec3f{-1, 1, 1}));
    EXPECT_EQ(box[1].dir, (Vec3f{1, 1, 1}));
    EXPECT_EQ(box[2].dir, (Vec3f{1, 1, 0}));
    EXPECT_EQ(box[2].uv, (Vec2f{1, 0.5f}));
    EXPECT_EQ(box[5].dir, (Vec3f{-1, 1, 0}));
    EXPECT_EQ(box[6].dir, (Vec3f{1, 1, 1}));
    EXPECT_EQ(box[6].layer, 1u);
    EXPECT_EQ(box[24].dir, (Vec3f{-1, -1, 1}));
    EXPECT_EQ(box[24].uv, (Vec2f{0, 1}));
    EXPECT_EQ(box[29].dir, (Vec3f{-1, 1, 1}));
    EXPECT_EQ(box[29].layer, 4u);
    // Wall 0's lower half: from the horizon to the bottom, v from 0.5 to 1.
    EXPECT_EQ(box[30].dir, (Vec3f{-1, 1, 0}));
    EXPECT_EQ(box[30].uv, (Vec2f{0, 0.5f}));
    EXPECT_EQ(box[32].dir, (Vec3f{1, 1, -1}));
    EXPECT_EQ(box[32].uv, (Vec2f{1, 1}));
    EXPECT_EQ(box[53].layer, 3u);
    // Vertices exactly on the horizon occur in both groups, so z = 0 is accepted on either side of
    // the split; a positive z after it, or a negative z before it, fails.
    for (std::size_t k = 0; k < box.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(box[k].dir[2] >= 0.0f, k < kSkyBoxVerticesAbove || box[k].dir[2] == 0.0f);
    }
}

TEST(SceneSkyBox, VerticesAboveTheHorizonEndBeforeTheWholeTrianglesBelowIt) {
    const auto box = build_sky_box();
    EXPECT_EQ(sky_vertices_above_horizon(box), kSkyBoxVerticesAbove);
    const SkyVertex up{{0, 1, 1}, {}, 0};
    const SkyVertex level{{0, 1, 0}, {}, 0};
    const SkyVertex down{{0, 1, -1}, {}, 0};
    struct Case {
        const char* name;
        std::vector<SkyVertex> vertices;
        std::size_t want;
    };
    // The count runs to the end of the last triangle with a corner above the horizon; a level
    // corner does not count as above. In the third case the only such corner of the second
    // triangle is its last, which gives 6. A list that is not a multiple of three is returned at
    // its full length.
    const Case kCases[] = {
        {"none", {}, 0},
        {"all below", {down, down, level, level, down, down}, 0},
        {"one corner above keeps its triangle", {up, up, up, down, level, up, down, down, down}, 6},
        // A triangle below between two above is drawn with them.
        {"below then above", {down, down, down, up, up, up}, 6},
        {"not whole triangles", {up, up, up, down, down}, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sky_vertices_above_horizon(c.vertices), c.want);
    }
}

TEST(SceneFog, ColourDistancesAndTheBandsThatAreWellFormed) {
    // One scene is reused for all three reads, so each read must replace what the former one left,
    // the fog volumes included.
    RenderScene scene;
    read_scene_fog(nullptr, scene);
    EXPECT_EQ(scene.fog_color, (Vec4f{0.7f, 0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(scene.visible_distance, 500.0f);
    EXPECT_EQ(scene.fog_distance, 100.0f);

    // The unreadable fog_distance keeps the default 100. Of the volumes only the second survives:
    // the first has 50 above its maximum height of 10, and the third a visible distance of just 1.
    const auto sky = record("Sky", {{"fog_color", "0.2 0.3 0.4"},
                                    {"visible_distance", "900"},
                                    {"fog_distance", "x"},
                                    {"fog_volume1", "100 50 10"},
                                    {"fog_volume2", "200 0 30"},
                                    {"fog_volume3", "1 0 30"}});
    read_scene_fog(&sky, scene);
    // Three colour numbers give an alpha of 1, whereas the default colour has 0.7 in all four.
    EXPECT_EQ(scene.fog_color, (Vec4f{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(scene.visible_distance, 900.0f);
    EXPECT_EQ(scene.fog_distance, 100.0f);
    ASSERT_EQ(scene.fog_volumes.size(), 1u);
    EXPECT_EQ(scene.fog_volumes[0].visible_distance, 200.0f);
    EXPECT_EQ(scene.fog_volumes[0].max_height, 30.0f);

    const auto two = record("Sky", {{"fog_color", "0.2 0.3"}});
    read_scene_fog(&two, scene);
    EXPECT_EQ(scene.fog_color, (Vec4f{0.7f, 0.7f, 0.7f, 0.7f}));
    EXPECT_TRUE(scene.fog_volumes.empty());
}

}  // namespace
}  // namespace kr::render::scene
