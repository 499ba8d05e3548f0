/*
 * Checks how scene records turn into placements, hidden indices, a spawn point and embers, and how
 * a rotation and scale become a matrix. Each collecting test fills vectors of objects and
 * definitions in memory and hands them to the fixture's helper, which runs the pass over a
 * temporary folder. A shape file has to exist in that folder for its record to be placed, so the
 * fixture writes the files before a test starts. The transform test needs neither folder nor
 * records.
 */
#include "render/scene/scene_placements.h"

#include <gtest/gtest.h>

#include "platform/ascii.h"
#include "render/scene/scene_fixtures.h"
#include "support/temp_dir.h"

namespace kr::render::scene {
namespace {

using test::pointers;
using test::record;

class ScenePlacements : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first: the writes below need dir_, which comes from it.
        TempDirTest::SetUp();
        // One byte of content is enough, because the tests depend on the files being present and
        // not on shape data.
        test::write_file(dir_ / "models/props/rock.dts", "x");
        test::write_file(dir_ / "models/items/pad.dts", "x");
        test::write_file(dir_ / "models/markers/spawn.dts", "x");
    }
    // The pointer lists refer to the caller's records without copying them, so both vectors must
    // outlive the call. With keep left out, nothing is hidden.
    PlacementsPass collect(const std::vector<assets::FieldRecord>& objects,
                           const std::vector<assets::FieldRecord>& defs = {},
                           const KeepStatic& keep = {}) {
        const auto o = pointers(objects);
        const auto d = pointers(defs);
        return collect_placements(dir_, dir_ / "missions", o, d, keep);
    }
};

TEST(PlacementTransform, RotationAboutZBy90DegreesTurnsClockwise) {
    // The half angle is 45 degrees, so z has the size of sin 45 and w is cos 45; the negative z is
    // what makes the turn clockwise.
    const Vec4f q = placement_rotation({0, 0, 1, 90});
    EXPECT_NEAR(q[2], -0.70710677f, 1e-6f);
    EXPECT_NEAR(q[3], 0.70710677f, 1e-6f);
    const Mat4f m = placement_transform(q, {2, 3, 4}, {10, 20, 30});
    // The first four floats are the image of the x axis: scaled by 2 it points to -y. The y axis,
    // scaled by 3, points to +x, and the translation sits in elements 12 to 14.
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], -2.0f, 1e-6f);
    EXPECT_NEAR(m[4], 3.0f, 1e-6f);
    EXPECT_NEAR(m[10], 4.0f, 1e-6f);
    EXPECT_EQ((std::array<float, 4>{m[12], m[13], m[14], m[15]}),
              (std::array<float, 4>{10, 20, 30, 1}));
    // A zero axis, three numbers or none at all give the identity rotation.
    for (const std::vector<float>& bad : {std::vector<float>{0, 0, 0, 90}, {0, 0, 1}, {}}) {
        EXPECT_EQ(placement_rotation(bad), (Vec4f{0, 0, 0, 1}));
    }
}

TEST_F(ScenePlacements, ShapesFromTheObjectOrItsDefinitionBecomePlacements) {
    const std::vector<assets::FieldRecord> defs = {
        record("PowerUpDef", {{"shape", "models/items/pad.dts"}, {"static_shadow", "TRUE"}}, "Pad"),
        record("PowerUpDef", {{"shape", "models/items/pad.dts"}, {"static_shadow", "0"}},
               "DullPad"),
    };
    // Four of the seven are placed: the rock, both power-ups with a usable definition, and the
    // Boost. The position with two numbers and the shape without a file drop out, while a fourth
    // position number does no harm. "pad" finds "Pad", so definition names match in any case.
    const std::vector<assets::FieldRecord> objects = {
        record("Prop", {{"position", "1 2 3 4"},
                        {"shape", "models/props/rock.dts"},
                        {"scale", "2 2 2"},
                        {"light_boost", "0.5"},
                        {"tree_lighting", "true"}}),
        record("PowerUp", {{"position", "0 0 0"}, {"def", "pad"}}),
        record("PowerUp", {{"position", "0 0 0"}, {"def", "DullPad"}}),
        // Its own empty shape wins over the definition's.
        record("PowerUp", {{"position", "0 0 0"}, {"def", "Pad"}, {"shape", ""}}),
        record("Prop", {{"position", "0 0"}, {"shape", "models/props/rock.dts"}}),
        record("Prop", {{"position", "0 0 0"}, {"shape", "models/props/missing.dts"}}),
        record("Boost", {{"position", "0 0 0"}, {"shape", "models/props/rock.dts"}}),
    };
    const PlacementsPass pass = collect(objects, defs);
    ASSERT_EQ(pass.placements.size(), 4u);
    EXPECT_EQ(pass.placements[0].shape, dir_ / "models/props/rock.dts");
    // A Prop casts a static shadow without a field or definition asking for it.
    EXPECT_TRUE(pass.placements[0].static_shadow);
    EXPECT_FLOAT_EQ(pass.placements[0].transform[0], 2.0f);
    EXPECT_FLOAT_EQ(pass.placements[0].transform[14], 3.0f);
    EXPECT_FLOAT_EQ(pass.placements[0].light_boost, 0.5f);
    EXPECT_TRUE(pass.placements[0].tree_lighting);
    EXPECT_TRUE(pass.placements[1].static_shadow);   // definition says TRUE
    EXPECT_FALSE(pass.placements[2].static_shadow);  // definition says 0
    EXPECT_FALSE(pass.placements[3].static_shadow);  // neither Prop nor PowerUp
    EXPECT_TRUE(pass.hidden.empty());
}

TEST_F(ScenePlacements, TheFirstSpawnPointAndEmbersAreTakenFromUnplacedObjects) {
    // The lower-case "spawnpoint" is passed over although it comes first, while "wisp" and "EMBER"
    // match in any case. The SpawnPoint's shape file exists, yet it yields no placement.
    const std::vector<assets::FieldRecord> objects = {
        record("spawnpoint", {{"position", "9 9 9"}}),
        record("SpawnPoint", {{"position", "1 2 3"}, {"shape", "models/markers/spawn.dts"}}),
        record("SpawnPoint", {{"position", "4 5 6"}}),
        record("wisp", {{"position", "7 8 9"}, {"kind", "EMBER"}}),
        record("Wisp", {{"position", "1 1 1"}, {"kind", "ember"}, {"size", "3"}}),
        record("Wisp", {{"position", "1 1 1"}, {"kind", "spark"}}),
        record("Wisp",
               {{"position", "2 2 2"}, {"kind", "ember"}, {"shape", "models/props/rock.dts"}}),
    };
    const PlacementsPass pass = collect(objects);
    ASSERT_TRUE(pass.spawn_point);
    EXPECT_EQ(*pass.spawn_point, (Vec3f{1, 2, 3}));
    ASSERT_EQ(pass.embers.size(), 2u);
    EXPECT_EQ(pass.embers[0].position, (Vec3f{7, 8, 9}));
    // An ember without a size field gets 1.
    EXPECT_FLOAT_EQ(pass.embers[0].size, 1.0f);
    EXPECT_FLOAT_EQ(pass.embers[1].size, 3.0f);
    ASSERT_EQ(pass.placements.size(), 1u);  // the wisp with a real shape
}

TEST_F(ScenePlacements, RejectedObjectsArePlacedAndListedAsHidden) {
    const std::vector<assets::FieldRecord> objects = {
        record("Prop", {{"position", "0 0 0"}, {"shape", "models/props/rock.dts"}}),
        record("PowerUp", {{"position", "0 0 0"}, {"shape", "models/items/pad.dts"}}),
    };
    const PlacementsPass pass = collect(objects, {}, [](const assets::FieldRecord& r) {
        return !equals_ignore_ascii_case(r.class_name, "PowerUp");
    });
    ASSERT_EQ(pass.placements.size(), 2u);
    // The rejected PowerUp keeps its slot in placements; hidden only names its index, here 1.
    EXPECT_EQ(pass.hidden, (std::vector<std::size_t>{1}));
}

}  // namespace
}  // namespace kr::render::scene
