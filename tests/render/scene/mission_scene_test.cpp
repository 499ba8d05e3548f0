/*
 * Builds whole scenes from small mission files in a temporary asset folder and checks the animated
 * objects, log lines and errors that come back. The fixture copies the built-in data files and one
 * terrain, adds generated shapes and writes two missions that share one object tree but differ in
 * their definitions. Each `build` call goes through the same `shared_`, so a test that builds
 * twice also shows whether one build affects the next. What the builds log is read back from
 * `lines_`. The last two tests use neither the folder nor the fixture.
 */
#include "render/scene/mission_scene.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "render/render_shared.h"
#include "support/animated_shapes.h"
#include "support/dts_writer.h"
#include "support/recording_lines.h"
#include "support/temp_dir.h"

namespace kr::render::scene {
namespace {

// The mission's own definitions change "Heal" (kind "health" in the data
// files) into an ammo pick-up and add kinds that only look like "ammo".
constexpr const char* kMissionDefs = R"(
    PowerUpDef(name: "Heal", kind: "AMMO"),
    PowerUpDef(name: "AmmoX", shape: "models/items/recharge.dts", kind: "ammox"),
    PowerUpDef(name: "Amm", shape: "models/items/recharge.dts", kind: "amm"),
    PowerUpDef(name: "Bare", kind: "ammo"),
    BoostDef(name: "Plain", parent: "TestBoost", state_name1: ""),
)";

// The definitions are spliced into one fixed object tree, so two missions can differ in nothing
// else. "Lost" names a definition that is nowhere in the text, and "Deep" sits two groups down,
// after the pads, so its place in the result shows the order of the walk.
std::string mission_text(const std::string& defs) {
    return "(\n  defs: [" + defs + R"(],
  objects: [
    Group(
      name: "MissionGroup",
      children: [
        Terrain(name: "Terrain", terrain_file: "missions/kr2_5.ter", square_size: 8),
        Prop(name: "Rock", shape: "models/items/health.dts"),
        PowerUp(name: "Healer", position: (1, 2, 3), rotation: (0, 0, 1, 90), def: "heal"),
        PowerUp(name: "P2", def: "AmmoX"),
        PowerUp(name: "P3", def: "Amm"),
        PowerUp(name: "NoShape", def: "Bare"),
        PowerUp(name: "Lost", def: "NoSuchDef"),
        Boost(name: "Pad", def: "TestBoost"),
        Boost(name: "PlainPad", def: "Plain"),
        Group(
          name: "Outer",
          children: [
            Group(name: "Inner", children: [PowerUp(name: "Deep", def: "Reload")]),
          ],
        ),
      ],
    ),
  ],
)
)";
}

class MissionSceneTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        namespace fs = std::filesystem;
        // A copy, not the source folder itself, because one test deletes a data file from it.
        fs::copy(fs::path(KR_BUILTIN_DIR) / "data", dir_ / "data", fs::copy_options::recursive);
        // Made before the copy below, which does not create parent folders.
        fs::create_directories(dir_ / "missions");
        fs::copy(fs::path(KR_BUILTIN_DIR) / "missions/kr2_5.ter", dir_ / "missions/kr2_5.ter");
        fs::create_directories(dir_ / "models/items");
        // The three files hold the same shape, so the tests can tell objects apart by file name
        // but not by geometry.
        for (const char* shape : {"health.dts", "recharge.dts", "boostpad.dts"}) {
            write("models/items/" + std::string(shape),
                  test::write_dts(test::animated_prop_shape()).bytes);
        }
        // Same objects in both missions; only kr1_1 carries the changed definitions.
        write("missions/kr1_1.ron", mission_text(kMissionDefs));
        write("missions/kr1_2.ron", mission_text(""));
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // build may read it at once. Binary mode keeps the shape bytes unchanged. The parent folder
    // must already exist.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    Result<MissionScene> build(std::string_view mission) {
        return build_mission_scene(dir_, mission, shared_);
    }

    test::RecordingLines lines_;
    // Declared after `lines_`, which it takes in its constructor: members are built in declaration
    // order. The `false` leaves the load statistics off, so no "[load]" lines mix with the
    // warnings.
    RenderShared shared_{lines_, false};
};

// The parts of an animated object the table below compares, with the shape cut down to its file
// name.
struct Seen {
    std::string shape;
    std::string sequence;
    int light_kind;
};

std::vector<Seen> seen(const MissionScene& scene) {
    std::vector<Seen> out;
    for (const AnimatedObject& a : scene.animated) {
        out.push_back({a.shape_path.filename().string(), a.sequence, a.light_kind});
    }
    return out;
}

TEST_F(MissionSceneTest, PadsAndPowerUpsBecomeAnimatedObjectsWithTheirLightKinds) {
    const auto built = build("kr1_1");
    ASSERT_TRUE(built.ok()) << built.error();
    const std::vector<Seen> got = seen(*built);
    // Eight pads and power-ups give six rows: "NoShape" has a definition without a shape and
    // "Lost" has no definition, so neither becomes an animated object.
    const std::vector<std::tuple<const char*, const char*, int>> want = {
        {"health.dts", "ambient", 1},    // "AMMO": the mission's change of Heal
        {"recharge.dts", "ambient", 2},  // "ammox"
        {"recharge.dts", "ambient", 2},  // "amm"
        {"boostpad.dts", "moe", 3},      // state_name1
        {"boostpad.dts", "ambient", 3},  // state_name1 "" from its parent's
        {"recharge.dts", "ambient", 1},  // two groups down, after them
    };
    // Stops here on a mismatch, since the loop indexes `got` by the length of `want`.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].shape, std::get<0>(want[i]));
        EXPECT_EQ(got[i].sequence, std::get<1>(want[i]));
        EXPECT_EQ(got[i].light_kind, std::get<2>(want[i]));
    }
    EXPECT_EQ(built->animated[0].shape_path, dir_ / "models/items/health.dts");
    // Position (1, 2, 3) turned about z; the fourth row is (0, 0, 0, 1).
    const Mat4& m = built->animated[0].transform;
    // Elements 12 to 14 hold the translation, so the matrix is stored column by column.
    EXPECT_FLOAT_EQ(m[12], 1.0f);
    EXPECT_FLOAT_EQ(m[13], 2.0f);
    EXPECT_FLOAT_EQ(m[14], 3.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);  // a quarter turn: x axis along ±y
    // The scene's own lines (the terrain's missing textures) come first.
    const std::vector<std::string> lines = lines_.lines();
    // `back()` on an empty vector is undefined, so this has to stop the test.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "\twarning: PowerUp Lost: no def");
    // Exactly one such line: "NoShape" is dropped too, but its definition exists, so it must not
    // be reported this way.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with("no def"); }),
              1);
    // Boost pads and power-ups are no static shapes; the prop of the same
    // shape is.
    EXPECT_EQ(built->scene.shape_meshes.instances.size(), 1u);
}

// The order matters: the mission that changes "Heal" is built first, so a change left behind in
// `shared_` would show up as light kind 1 in the second build.
TEST_F(MissionSceneTest, MissionDefinitionsChangeOnlyTheirOwnBuild) {
    ASSERT_TRUE(build("kr1_1").ok());
    const auto other = build("kr1_2");
    ASSERT_TRUE(other.ok()) << other.error();
    ASSERT_FALSE(other->animated.empty());
    EXPECT_EQ(other->animated[0].light_kind, 2);  // Heal is "health" again
}

// The path case lies outside "missions" and ends in ".RON", so it is found only if the argument is
// taken as a path.
TEST_F(MissionSceneTest, IdsInAnyCaseReadOneFileAndARonEndingInAnyCaseIsAPath) {
    write("Upper.RON", mission_text(kMissionDefs));
    const auto lower = build("kr1_1");
    const auto upper = build("KR1_1");
    const auto path = build((dir_ / "Upper.RON").string());
    ASSERT_TRUE(lower.ok()) << lower.error();
    ASSERT_TRUE(upper.ok()) << upper.error();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(lower->animated.size(), upper->animated.size());
    EXPECT_EQ(path->animated.size(), lower->animated.size());
    // The relative shapes of a mission read by its path join below the asset
    // folder as those of an id do.
    EXPECT_EQ(path->animated[0].shape_path, dir_ / "models/items/health.dts");

    // An id without a file fails, and the error names the file that was looked for.
    const auto missing = build("kr9_9");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("kr9_9.ron"), std::string::npos) << missing.error();
}

TEST_F(MissionSceneTest, AMissingDataFileFailsTheBuild) {
    std::filesystem::remove(dir_ / "data/markers.ron");
    const auto built = build("kr1_1");
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().find("markers.ron"), std::string::npos) << built.error();
}

// The list holds the group and then its child as a second top-level record, so the comparison
// covers order as well as nesting.
TEST(SceneObjectFromDesc, CopiesTheWholeTree) {
    assets::FieldRecord group;
    group.class_name = "Group";
    group.name = "G";
    group.fields = {{"a", "1"}};
    group.parent = "P";
    group.def = true;
    assets::FieldRecord child;
    child.class_name = "PowerUp";
    child.name = "C";
    group.children = {child};
    EXPECT_EQ(scene_object_from_desc(group), group);
    const std::vector<assets::FieldRecord> list{group, child};
    EXPECT_EQ(scene_objects_from_descs(list), list);
}

TEST(LoadStatisticsLines, WrittenOnlyWithTheStatisticsOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        test::RecordingLines lines;
        RenderShared shared(lines, on);
        // The start time is the present moment, so the elapsed time is tiny but not fixed; the
        // checks below therefore leave the number open.
        log_preload_total(shared, shared.clock.now_us());
        log_texture_cache_sizes(shared);
        const std::vector<std::string> got = lines.lines();
        if (!on) {
            EXPECT_TRUE(got.empty());
            // With the statistics off there is nothing to index, so the line checks are skipped.
            continue;
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(got[0].starts_with("[load] preload total: ")) << got[0];
        EXPECT_TRUE(got[0].ends_with(" ms")) << got[0];
        EXPECT_EQ(got[1],
                  "[load] texture caches after trim: layers 0 MB, normal maps 0 MB, mips 0 MB");
    }
}

}  // namespace
}  // namespace kr::render::scene
