#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/layout.h"
#include "platform/ascii.h"
#include "render/scene/render_scene.h"
#include "render/scene/scene_fixtures.h"
#include "render/scene/scene_sky.h"
#include "support/builtin_registry.h"
#include "support/dev_asset_dir.h"
#include "support/dts_writer.h"
#include "support/recording_shape_host.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"

namespace kr::render::scene {
namespace {

using test::pointers;
using test::record;

class SceneBuild : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        test::write_terrain(dir_ / "missions/t.ter", test::flat_terrain(5, 10.0f));
        test::write_file(dir_ / "models/props/rock.dts", "x");
        test::write_file(dir_ / "models/items/pad.dts", "x");
    }
    // With the default empty `keep`, placed objects stay drawn.
    Result<RenderScene> build(const std::vector<assets::FieldRecord>& objects,
                              const std::vector<assets::FieldRecord>& defs = {},
                              const KeepStatic& keep = {}) {
        return build_with(rig_.services, objects, defs, keep);
    }
    Result<RenderScene> build_with(SceneServices& services,
                                   const std::vector<assets::FieldRecord>& objects,
                                   const std::vector<assets::FieldRecord>& defs = {},
                                   const KeepStatic& keep = {}) {
        // The pointers refer to the caller's records, which must live until the build returns. In
        // many tests they are temporaries that end with the build statement, and the scene is read
        // after that.
        const auto o = pointers(objects);
        const auto d = pointers(defs);
        return build_scene(dir_, dir_ / "missions", o, d, keep, services);
    }
    static assets::FieldRecord terrain(std::string file = "missions/t.ter") {
        return record("Terrain", {{"terrain_file", file}});
    }
    test::SceneRig rig_;
};

TEST_F(SceneBuild, OnlyTheTerrainCanFailTheBuild) {
    // Other objects do not make up for a missing Terrain, while the empty Sky and Sun records
    // raise no error of their own.
    const auto no_terrain = build({record("Sky", {}), record("Sun", {})});
    ASSERT_FALSE(no_terrain.ok());
    EXPECT_EQ(no_terrain.error(), "mission has no Terrain");

    // The class name is matched in any case: "terrain" is accepted, so the error moves on to the
    // missing field.
    const auto no_field = build({record("terrain", {{"square_size", "8"}})});
    ASSERT_FALSE(no_field.ok());
    EXPECT_EQ(no_field.error(), "no terrainFile");

    // The error starts with the full path below the asset folder, followed by the system's text.
    const auto missing = build({terrain("missions/none.ter")});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              assets::path_to_text(dir_ / "missions/none.ter") + ": No such file or directory");

    test::write_file(dir_ / "missions/bad.ter", "not a terrain");
    // `rfind(..., 0) == 0` is a prefix test: the path must lead the message, while the parser's
    // own wording stays open.
    const auto bad = build({terrain("missions/bad.ter")});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().rfind(assets::path_to_text(dir_ / "missions/bad.ter") + ": ", 0), 0u)
        << bad.error();
}

TEST_F(SceneBuild, AMissionWithOnlyATerrainTakesTheDefaults) {
    // The second Terrain would fail the build if it were read.
    const auto scene = build({terrain(), terrain("missions/none.ter")});
    ASSERT_TRUE(scene.ok()) << scene.error();
    // The 5 given to `flat_terrain` is a power of two: 2^5 = 32 squares a side.
    EXPECT_EQ(scene->terrain_size, 32u);
    EXPECT_FLOAT_EQ(scene->square_size, 8.0f);
    // The terrain is centred on the origin: 32 squares of 8 m are 256 m, so it starts at -128.
    EXPECT_FLOAT_EQ(scene->terrain_origin, -128.0f);
    for (int a = 0; a < 3; ++a) {
        // The default sun direction is (0, 1, -1) scaled to unit length, and `toward_sun` is its
        // exact opposite.
        EXPECT_NEAR(scene->sun.direction[a], (Vec3f{0, 0.70710677f, -0.70710677f})[a], 1e-7f);
        EXPECT_FLOAT_EQ(scene->toward_sun[a], -scene->sun.direction[a]);
    }
    EXPECT_EQ(scene->sun_color, (Vec4f{0.7f, 0.7f, 0.7f, 1}));
    EXPECT_EQ(scene->ambient, (Vec4f{0.3f, 0.3f, 0.3f, 1}));
    EXPECT_EQ(scene->fog_color, (Vec4f{0.7f, 0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(scene->visible_distance, 500.0f);
    EXPECT_EQ(scene->fog_distance, 100.0f);
    EXPECT_TRUE(scene->sky_faces.empty());
    EXPECT_TRUE(scene->sky_vertices.empty());
    EXPECT_TRUE(scene->sky_sprites.empty());
    EXPECT_TRUE(scene->display_name.empty());
    // There are eight material slots even when the terrain names no textures; their paths stay
    // empty and no warning is logged.
    EXPECT_EQ(scene->material_images.size(), 8u);
    EXPECT_EQ(scene->material_paths, std::vector<std::optional<std::filesystem::path>>(8));
    EXPECT_FALSE(scene->detail_tex);
    EXPECT_EQ(scene->light_map_size, 512u);
    ASSERT_EQ(scene->light_map_rgba.size(), 512u * 512u * 4u);
    // Flat ground: ambient 0.3 plus 0.7 x cos 45 degrees, five bits.
    const float lit = std::trunc((0.3f + 0.7f * 0.70710677f) * 31.0f + 0.5f) / 32.0f;
    // Worked through: 0.3 + 0.495 = 0.795, times 31 plus 0.5 is 25.14, cut to 25, and 25 / 32 =
    // 0.78125.
    EXPECT_FLOAT_EQ(scene->light_map.texels[0], lit);
    // The byte image is rounded from the stored texel: 0.78125 x 255 = 199.2, so 199.
    EXPECT_EQ(scene->light_map_rgba[0], static_cast<std::uint8_t>(std::round(lit * 255.0f)));
    EXPECT_EQ(scene->light_map_rgba[3], 255);
    // The level query returns the light above ambient, here 0.78125 - 0.3 = 0.48125.
    EXPECT_NEAR(terrain_light_level_at(*scene, 3.0f, -7.0f), lit - 0.3f, 1e-6f);
    EXPECT_TRUE(rig_.lines.lines().empty());
}

TEST_F(SceneBuild, SkyFacesSpritesAndTheDisplayNameComeFromTheirObjects) {
    // The blank line after "n1" must not count as a face. The names have no extension and are
    // found as .png files beside the list.
    test::write_file(dir_ / "sky/night.dml", "n1\n\nn2\nn3\nn4\nn5\n");
    for (const char* face : {"n1", "n2", "n3", "n4", "n5"}) {
        test::write_file(dir_ / "sky" / (std::string(face) + ".png"), "png");
    }
    test::write_file(dir_ / "sky/moon.png", "png");
    // Sprite entries are split at semicolons. "sky/gone" has no file on purpose.
    const auto scene = build({terrain(),
                              record("Sky", {{"material_list", "sky/night.dml"},
                                             {"sky_sprites", "sky/moon 90 30 10; sky/gone 0 0 1"}}),
                              record("Info", {{"display_name", "Night Falls"}})});
    ASSERT_TRUE(scene.ok()) << scene.error();
    EXPECT_EQ(scene->sky_faces.size(), 5u);
    EXPECT_EQ(scene->sky_vertices.size(), kSkyBoxVertices);
    ASSERT_EQ(scene->sky_sprites.size(), 2u);
    EXPECT_EQ(scene->sky_sprites[0].image, SceneImage(kSceneImageBytes, 200));
    EXPECT_EQ(scene->sky_sprites[1].image, SceneImage(kSceneImageBytes, 128));
    EXPECT_EQ(scene->display_name, "Night Falls");
    // The faces were decoded ahead, before any single load.
    EXPECT_EQ(rig_.images.ahead.size(), 5u);
    // The missing sprite is the one thing reported, with its path as written, without an
    // extension.
    ASSERT_EQ(rig_.lines.lines().size(), 1u);
    EXPECT_EQ(rig_.lines.lines()[0],
              "warning: texture not found: " + assets::path_to_text(dir_ / "sky/gone"));
}

// The sky list is optional: without it the build still succeeds, with one warning and no box
// geometry.
TEST_F(SceneBuild, AMissingSkyListIsReportedAndGivesNoSky) {
    const auto scene = build({terrain(), record("Sky", {{"material_list", "sky/none.dml"}})});
    ASSERT_TRUE(scene.ok());
    EXPECT_TRUE(scene->sky_faces.empty());
    EXPECT_TRUE(scene->sky_vertices.empty());
    EXPECT_EQ(rig_.lines.lines(),
              (std::vector<std::string>{"warning: sky list not found: " +
                                        assets::path_to_text(dir_ / "sky/none.dml")}));
}

TEST_F(SceneBuild, AHiddenCasterIsNotDrawnButStillShadesTheGround) {
    const std::vector<assets::FieldRecord> defs = {record(
        "PowerUpDef", {{"shape", "models/items/pad.dts"}, {"static_shadow", "true"}}, "Pad")};
    // A tall box of 2 x 2 x 40 m standing on the ground at 10 m; the sun
    // falls along +y at 45 degrees.
    rig_.shapes.height = 40.0f;
    // Black ambient lets shaded ground fall to 0, so the levels below measure the sun alone.
    const auto sun =
        record("Sun", {{"direction", "0 1 -1"}, {"color", "1 1 1"}, {"ambient", "0 0 0"}});
    const std::vector<assets::FieldRecord> objects = {
        terrain(), sun,
        record("Prop", {{"position", "-40 0 10"}, {"shape", "models/props/rock.dts"}}),
        record("PowerUp", {{"position", "40 0 10"}, {"def", "Pad"}})};
    // Returning false hides an object from drawing; here that is the power-up.
    const auto keep = [](const assets::FieldRecord& r) {
        return !equals_ignore_ascii_case(r.class_name, "PowerUp");
    };
    const auto scene = build(objects, defs, keep);
    ASSERT_TRUE(scene.ok()) << scene.error();
    const ShapeMeshSet& set = scene->shape_meshes;
    // The hidden power-up keeps its slot, so instances stay in the order of the objects; it gets a
    // default matrix instead of its placement.
    ASSERT_EQ(set.instances.size(), 2u);
    EXPECT_EQ(set.instances[1].model, Mat4f{});
    EXPECT_NE(set.instances[0].model, Mat4f{});
    // The hidden shape is missing from this list although it shades the ground, so the list cannot
    // serve as the full set of shadow casters.
    ASSERT_EQ(scene->static_casters.size(), 1u);
    EXPECT_EQ(scene->static_casters[0].shape, dir_ / "models/props/rock.dts");
    // The fire lights look for lanterns among the shown static shapes only.
    ASSERT_EQ(scene->static_shapes.size(), 1u);
    EXPECT_EQ(scene->static_shapes[0].shape, dir_ / "models/props/rock.dts");
    // Both shadows fall 10 to 50 m beyond the boxes in +y.
    const float open = terrain_light_level_at(*scene, 0.0f, 20.0f);
    // Full sun at 45 degrees gives 0.707, which the five-bit rounding turns into 22 / 32 = 0.6875,
    // hence the limit of 0.6.
    EXPECT_GT(open, 0.6f);
    // The ray that reaches the ground at y = 20 crosses the box's axis 20 m above the ground, well
    // within its 40 m height.
    EXPECT_LT(terrain_light_level_at(*scene, -40.0f, 20.0f), 0.1f);
    EXPECT_LT(terrain_light_level_at(*scene, 40.0f, 20.0f), 0.1f);
    // Unshaded flat ground under an open sky: both boxes get the same level.
    EXPECT_GT(set.instances[0].light[0], 0.6f);
    // Hiding an object changes its matrix but not the light baked for it.
    EXPECT_FLOAT_EQ(set.instances[0].light[0], set.instances[1].light[0]);
}

// The rig's clock does not advance during a build, so each time prints as 0.0 ms and whole lines
// can be compared, in the order the steps finish.
TEST_F(SceneBuild, LoadStatisticsTimeEachStepAndTheFailurePathsToo) {
    test::RecordingLines load_lines;
    // The statistics go to a log of their own, apart from the scene's warnings in `rig_.lines`.
    LoadStats stats(true, rig_.clock, load_lines);
    SceneServices services{rig_.images, rig_.shapes, rig_.lines, rig_.clock, false, stats};
    const std::vector<assets::FieldRecord> objects = {
        terrain(), record("Prop", {{"position", "0 0 10"}, {"shape", "models/props/rock.dts"}})};
    ASSERT_TRUE(build_with(services, objects).ok());
    EXPECT_EQ(load_lines.lines(),
              (std::vector<std::string>{
                  "[load] scene: terrain parse: 0.0 ms",
                  "[load] scene: detail + materials + sky decode: 0.0 ms",
                  "[load] scene: sky: 0.0 ms", "[load] scene: static shapes (1): 0.0 ms",
                  "[load] scene: lighting bake: 0.0 ms", "[load] scene: total: 0.0 ms"}));

    test::RecordingLines failed_lines;
    LoadStats failed_stats(true, rig_.clock, failed_lines);
    SceneServices failing{rig_.images, rig_.shapes, rig_.lines, rig_.clock, false, failed_stats};
    // The build stops in the first step, yet that step and the total are still written; the steps
    // it never reached leave no line.
    ASSERT_FALSE(build_with(failing, {terrain("missions/none.ter")}).ok());
    EXPECT_EQ(failed_lines.lines(), (std::vector<std::string>{"[load] scene: terrain parse: 0.0 ms",
                                                              "[load] scene: total: 0.0 ms"}));
}

// The texture path is joined to the asset folder without a check that the file exists: no
// fx/spark.png is written here. The TankDef adds nothing to the effect lists.
TEST_F(SceneBuild, TheEffectDefinitionsComeFromTheDefinitionRecords) {
    const auto scene =
        build({terrain()}, {record("ParticleDef", {{"texture", "fx/spark.png"}}, "Spark"),
                            record("EmitterDef", {{"particles", "spark"}}, "Sparks"),
                            record("TankDef", {}, "Light")});
    ASSERT_TRUE(scene.ok()) << scene.error();
    ASSERT_EQ(scene->effect_defs.particle_params.size(), 1u);
    EXPECT_EQ(scene->effect_defs.particle_params[0].name, "Spark");
    EXPECT_EQ(scene->effect_defs.particle_params[0].texture, dir_ / "fx/spark.png");
    ASSERT_EQ(scene->effect_defs.emitter_params.size(), 1u);
    EXPECT_TRUE(scene->effect_defs.explosion_params.empty());
    EXPECT_TRUE(empty_scene().effect_defs.particle_params.empty());
}

// The real shape build behind the scene: the placements' files through the
// shape meshes.
TEST_F(SceneBuild, TheMeshSetBuilderBuildsThePlacementsShapeFiles) {
    test::write_file(dir_ / "models/props/cube.dts", test::write_dts(test::red_cube_shape()).bytes);
    test::RecordingShapeHost host;
    // The cube's material has to be known to the host, or the check for no warnings at the end
    // would not hold.
    host.known = {"red"};
    MeshSetSceneShapes shapes(host);
    SceneServices services{rig_.images, shapes, rig_.lines, rig_.clock, false, rig_.load_stats};
    const std::vector<assets::FieldRecord> objects = {
        terrain(), record("Prop", {{"position", "5 0 10"}, {"shape", "models/props/cube.dts"}})};
    const auto scene = build_with(services, objects);
    ASSERT_TRUE(scene.ok()) << scene.error();
    const ShapeMeshSet& set = scene->shape_meshes;
    ASSERT_EQ(set.placements.size(), 1u);
    // An entry is set when its shape was built, so this shows that the file was read and parsed.
    ASSERT_TRUE(set.placements[0]);
    ASSERT_EQ(set.instances.size(), 1u);
    EXPECT_EQ(set.instances[0].model[12], 5.0f);
    EXPECT_FALSE(set.vertices.empty());
    // Lit by the bake like any other placement.
    EXPECT_GT(set.instances[0].light[0], 0.0f);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(SceneBuild, TheLightingLogSaysWhatWasBaked) {
    // The variable lookup is passed in as a function, so the test never touches the process
    // environment.
    EXPECT_TRUE(lighting_log_switch([](const std::string& name) -> std::optional<std::string> {
        return name == "KR_LIGHTING_LOG" ? std::optional<std::string>("") : std::nullopt;
    }));
    EXPECT_FALSE(
        lighting_log_switch([](const std::string&) { return std::optional<std::string>(); }));

    rig_.services.lighting_log = true;
    // The second prop names a shape that is not on disk; it is left out of both counts below and
    // does not fail the build.
    const auto scene = build(
        {terrain(), record("Prop", {{"position", "0 0 10"}, {"shape", "models/props/rock.dts"}}),
         record("Prop", {{"position", "0 0 10"}, {"shape", "models/props/none.dts"}})});
    ASSERT_TRUE(scene.ok());
    ASSERT_EQ(rig_.lines.lines().size(), 2u);
    // The escapes are the UTF-8 bytes of a superscript two. The space after them also ends the
    // second escape, which would otherwise take in any hex digits that follow.
    EXPECT_EQ(rig_.lines.lines()[0], "lighting: 512\xc2\xb2 lightmap, 1 casters, 1 shapes");
    EXPECT_EQ(rig_.lines.lines()[1], "lighting: baked in 0.0 ms");
}

TEST(SceneImageLoad, GreyForNoPathOrAMissingOrBrokenFileWithWarningsForTheLastTwo) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kr_scene_image_" + std::to_string(::getpid()));
    test::write_file(dir / "a.png", "png");
    test::write_file(dir / "bad.png", "bad");
    // Images that load are filled with 33, which cannot be confused with the grey fallback of 128.
    test::FlatImages images(33);
    test::RecordingLines log;
    const SceneImage grey(kSceneImageBytes, 128);
    // No path means no texture was asked for, so grey is returned without a warning.
    EXPECT_EQ(load_scene_image({}, images, log), grey);
    EXPECT_TRUE(log.lines().empty());
    // The path lacks its extension and still finds a.png.
    EXPECT_EQ(load_scene_image(dir / "a", images, log), SceneImage(kSceneImageBytes, 33));
    EXPECT_EQ(load_scene_image(dir / "none", images, log), grey);
    EXPECT_EQ(load_scene_image(dir / "bad.png", images, log), grey);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "warning: texture not found: " + assets::path_to_text(dir / "none"),
                  "warning: " + assets::path_to_text(dir / "bad.png") + ": not an image"}));
    // Reached even after a failed check, since this test uses EXPECT throughout and never returns
    // early.
    std::filesystem::remove_all(dir);
}

// The blank scene still holds one triangle, far below the origin, and a light map of 16 bytes,
// which is 2 x 2 white texels of four bytes.
TEST(EmptyScene, IsBlankAndItsGroundGetsNoLightAboveAmbient) {
    const RenderScene scene = empty_scene();
    EXPECT_EQ(scene.terrain_size, 2u);
    EXPECT_EQ(scene.terrain_indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(scene.terrain_vertices[2].pos[2], -10000.0f);
    EXPECT_EQ(scene.light_map_rgba, std::vector<std::uint8_t>(16, 255));
    EXPECT_EQ(scene.visible_distance, 1'000'000.0f);
    EXPECT_TRUE(scene.shape_meshes.instances.empty());
    // Negative, fractional and far-off positions are all valid input to the level query.
    for (const float x : {-100.0f, 0.0f, 0.5f, 1.7f, 333.0f}) {
        EXPECT_FLOAT_EQ(terrain_light_level_at(scene, x, x * 0.5f), 0.0f);
    }
}

// The built-in missions in the development asset set, with the game's
// definitions; images and shape meshes come from the stand-ins.
class BuiltinSceneBuild : public ::testing::Test {
protected:
    // The asset folder is made once for the whole suite and shared by its tests, which should
    // therefore leave it unchanged.
    static void SetUpTestSuite() {
        root_ = new std::filesystem::path(test::make_dev_asset_dir("render_scene"));
    }
    static void TearDownTestSuite() {
        // The folder goes first, because its path is read from the object deleted next.
        test::remove_dev_asset_dir(*root_);
        delete root_;
    }
    static std::filesystem::path* root_;
};
std::filesystem::path* BuiltinSceneBuild::root_ = nullptr;

TEST_F(BuiltinSceneBuild, EveryBuiltInMissionBuildsWithItsSkyFogSpawnAndLitProps) {
    const assets::DefRegistry registry = test::builtin_registry();
    // `defs` points into `registry`, which has to stay alive and unchanged until the last build.
    std::vector<const assets::FieldRecord*> defs;
    for (const auto& entry : registry.entries) {
        defs.push_back(&entry.record);
    }
    for (const char* id : {"kr1_5", "kr2_5", "kr3_5", "kr4_1", "kr4_2"}) {
        SCOPED_TRACE(id);
        const auto mission =
            assets::load_mission_by_path(*root_ / "missions" / (std::string(id) + ".ron"));
        ASSERT_TRUE(mission.ok()) << mission.error();
        // Filled completely before any pointer into it is taken: a later `push_back` could move
        // the records and leave `objects` dangling.
        std::vector<assets::FieldRecord> top;
        for (const auto& object : mission->objects) {
            top.push_back(assets::mission_object_to_generic(object));
        }
        std::vector<const assets::FieldRecord*> objects;
        std::size_t props = 0;
        const assets::FieldRecord* first_spawn = nullptr;
        for (const auto& t : top) {
            for (const assets::FieldRecord* r : assets::collect_object_tree(t)) {
                objects.push_back(r);
                props += r->class_name == "Prop" ? 1 : 0;
                // Keeps the first spawn point in the order of the tree walk, which is the one the
                // scene has to choose.
                if (!first_spawn && r->class_name == "SpawnPoint") {
                    first_spawn = r;
                }
            }
        }
        // A fresh rig for each mission, so the log lines and seen shapes counted below belong to
        // this build alone.
        test::SceneRig rig;
        rig.services.lighting_log = true;
        const auto scene = build_scene(
            *root_, *root_ / "missions", objects, defs,
            [](const assets::FieldRecord&) { return true; }, rig.services);
        ASSERT_TRUE(scene.ok()) << scene.error();
        EXPECT_FALSE(scene->display_name.empty());
        EXPECT_EQ(scene->terrain_size, 128u);
        // That is 257 x 257 vertices, or 2 x 128 + 1 along each side.
        EXPECT_EQ(scene->terrain_vertices.size(), 66'049u);
        EXPECT_EQ(scene->sky_faces.size(), 5u);
        EXPECT_EQ(scene->sky_vertices.size(), kSkyBoxVertices);
        EXPECT_TRUE(scene->macro_tex);
        // Both spawn checks stop the test, since the lines below dereference the two values.
        ASSERT_TRUE(scene->spawn_point);
        ASSERT_NE(first_spawn, nullptr);
        const auto position = assets::parse_field_value(*first_spawn, "position");
        EXPECT_EQ(*scene->spawn_point, (Vec3f{position[0], position[1], position[2]}));
        // Every prop of these missions has a shape on disk; some power-ups
        // cast as well.
        EXPECT_GE(scene->static_casters.size(), props);
        EXPECT_GE(rig.shapes.seen.size(), props);
        // The sun lights the props above the ambient floor, never beyond.
        float brightest = 0.0f;
        for (const auto& instance : scene->shape_meshes.instances) {
            EXPECT_GE(instance.light[0], 0.0f);
            EXPECT_LE(instance.light[0], 1.0f);
            brightest = std::max(brightest, instance.light[0]);
        }
        EXPECT_GT(brightest, 0.2f);
        // The ground holds lit and shadowed texels, all at or above ambient.
        const auto [lo, hi] =
            std::minmax_element(scene->light_map.texels.begin(), scene->light_map.texels.end());
        EXPECT_LT(*lo + 0.1f, *hi);
        // The smallest ambient component gives a bound that holds whichever component a texel
        // follows.
        const float ambient =
            *std::min_element(scene->sun.ambient.begin(), scene->sun.ambient.end());
        // Rounding to five bits can put a texel slightly under the ambient. For 0.3, 9.8 is cut to
        // 9 and stored as 9 / 32 = 0.28125, above the bound of 8.8 / 32 = 0.275; the last term
        // allows for float error.
        EXPECT_GE(*lo, (ambient * 31.0f - 0.5f) / 32.0f - 1e-6f);
        ASSERT_EQ(rig.lines.lines().size(), 2u);
        // The caster and shape counts differ between missions, so only the start of the line is
        // compared.
        EXPECT_EQ(rig.lines.lines()[0].rfind("lighting: 512\xc2\xb2 lightmap, ", 0), 0u);
    }
}

}  // namespace
}  // namespace kr::render::scene
