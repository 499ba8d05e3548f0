/*
 * Writes small shape files to a temporary directory, poses them through the animation functions
 * and compares the results with values worked out by hand. A pose comes either from a named base
 * sequence with threads laid over it, or from a shape's first sequence, which rewrites an instance
 * in place. The builder then turns animated objects into two parallel lists, instances and their
 * lighting, where an overlay file adds an instance straight after its base. The last test covers
 * the name filters on plain lists, without files.
 */
#include "render/scene/animated_instances.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/animated_shapes.h"
#include "support/dts_writer.h"
#include "support/temp_dir.h"

namespace kr::render::scene {
namespace {

using Visibility = std::vector<std::string>;

Mat4 translation(float x, float y, float z) {
    Mat4 m = kIdentity;
    at(m, 3, 0) = x;
    at(m, 3, 1) = y;
    at(m, 3, 2) = z;
    return m;
}

// The tolerance is absolute, 1e-5 for each element, and the check is not fatal, so one run reports
// all the elements that differ.
void expect_mat_near(const Mat4& got, const Mat4& want) {
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "element " << i;
    }
}

class AnimatedInstancesTest : public test::TempDirTest {
protected:
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before the path goes out and a reader can open it at once.
    std::filesystem::path write_shape(const std::string& name, const assets::Shape& shape) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << test::write_dts(shape).bytes;
        return path;
    }
    std::filesystem::path prop() { return write_shape("prop.dts", test::animated_prop_shape()); }
};

TEST_F(AnimatedInstancesTest, ThreadsLayerOverTheBaseAndAmbientGivesMaterialsAndVisibility) {
    const std::filesystem::path path = prop();
    struct Case {
        const char* what;
        const char* base;
        // A thread is a sequence name and its own time. The lid's height shows that time at work:
        // "activate" puts it at z 3 at time 1 and at z 5 at time 2.
        std::vector<AnimationThread> threads;
        // Compared as a whole list, so the order counts as well: the base's own node comes before
        // the one a thread adds.
        std::vector<std::string> nodes;
        Mat4 lid;  // the lid's override, when there is one
        Visibility shown, hidden;
        // The base's time 0.25 while ambient supplies the material, even when the base is "spin";
        // the thread's own time once "activate" takes the material over.
        float flame_time;
    };
    Mat4 grown = translation(0, 0, 2);
    // Elements 0, 5 and 10 are the diagonal, so the lid doubles in size while its offset of z 2
    // stays unscaled.
    for (const int d : {0, 5, 10}) {
        grown[static_cast<std::size_t>(d)] = 2.0f;
    }
    const Case cases[] = {
        {"ambient alone: glow at exactly 0.5 shows",
         "ambient",
         {},
         {"lid"},
         translation(0, 0, 2),
         {"glow"},
         {},
         0.25f},
        {"another base still takes materials and visibility from ambient",
         "spin",
         {},
         {"base"},
         kIdentity,
         {"glow"},
         {},
         0.25f},
        {"a thread replaces the lid and the ambient entries; 0.3 hides",
         "ambient",
         {{"activate", 1.0f}},
         {"lid"},
         translation(0, 0, 3),
         {},
         {"glow"},
         1.0f},
        // The thread scales a node it neither turns nor moves: its pose is
        // carried onto the base's lid (z 2) instead of the rest (z 1).
        {"a scale-only thread keeps the base's placement of its node",
         "ambient",
         {{"grow", 0.0f}},
         {"lid"},
         grown,
         {"glow"},
         {},
         0.25f},
        {"a thread over a base that leaves the node alone is taken as it is",
         "spin",
         {{"activate", 2.0f}},
         {"base", "lid"},
         translation(0, 0, 5),
         {},
         {"glow"},
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InstancePose pose = pose_with_threads(path, c.base, 0.25f, c.threads);
        std::vector<std::string> nodes;
        for (const NodeOverride& o : pose.overrides) {
            nodes.push_back(o.node);
            // Only the lid's matrix is compared. The node turned by "spin" is checked by name
            // alone, so the identity in that case's lid field is never read.
            if (o.node == "lid") {
                expect_mat_near(o.local, c.lid);
            }
        }
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(pose.shown, c.shown);
        EXPECT_EQ(pose.hidden, c.hidden);
        // Fatal, because the next lines index the first entry; a failure here also ends the
        // remaining cases.
        ASSERT_EQ(pose.material_times.size(), 1u);
        EXPECT_EQ(pose.material_times[0].material, "flame.ifl");
        EXPECT_FLOAT_EQ(pose.material_times[0].time, c.flame_time);
    }
    // A shape file that does not exist gives an empty pose instead of an error.
    const InstancePose missing = pose_with_threads(dir_ / "none.dts", "ambient", 0.0f, {});
    EXPECT_TRUE(missing.overrides.empty() && missing.shown.empty() &&
                missing.material_times.empty());
}

TEST_F(AnimatedInstancesTest, FirstSequencePosesInPlaceAndShowsAnyVisibilityAboveZero) {
    // "activate" first: its glow value of 0.3 shows here, where a thread
    // would hide it.
    assets::Shape shape = test::animated_prop_shape();
    // The sequence is picked by its place in the list, not by the name "ambient", so the swap
    // alone changes which one plays.
    std::swap(shape.sequences[0], shape.sequences[1]);
    DynamicInstance instance;
    instance.shape = write_shape("first.dts", shape).string();
    // Both lists start filled to show how they are treated: the stale "old" override has to go,
    // while the hidden "body" has to survive the pose.
    instance.overrides = {{"old", kIdentity}};
    instance.hidden = {"body"};
    const std::vector<IflState> times = pose_first_sequence(instance, 1.0f);
    ASSERT_EQ(instance.overrides.size(), 1u);
    EXPECT_EQ(instance.overrides[0].node, "lid");
    expect_mat_near(instance.overrides[0].local, translation(0, 0, 3));
    EXPECT_EQ(instance.shown, Visibility{"glow"});
    EXPECT_EQ(instance.hidden, Visibility{"body"});
    // The material times are the return value, in contrast to the overrides and visibility, which
    // are written into the instance.
    EXPECT_EQ(times, (std::vector<IflState>{{"flame.ifl", 1.0f}}));

    shape.sequences.clear();
    DynamicInstance still;
    still.shape = write_shape("still.dts", shape).string();
    still.overrides = {{"old", kIdentity}};
    // A copy to compare the whole instance with: without sequences nothing may change, so even the
    // "old" override stays.
    const DynamicInstance before = still;
    EXPECT_TRUE(pose_first_sequence(still, 1.0f).empty());
    EXPECT_EQ(still, before);
    still.shape = (dir_ / "none.dts").string();
    EXPECT_TRUE(pose_first_sequence(still, 1.0f).empty());
}

TEST_F(AnimatedInstancesTest, OverlayFileBesideTheShapeGivesASecondInstance) {
    const std::filesystem::path lamp = write_shape("lamp.dts", test::animated_prop_shape());
    write_shape("lamp.overlay.dts", test::animated_prop_shape());
    const std::filesystem::path plain = prop();
    // The overlay's name puts ".overlay" between stem and extension, and the path is returned only
    // if that file exists, which is why the plain prop gives nothing.
    EXPECT_EQ(overlay_shape_path(lamp), dir_ / "lamp.overlay.dts");
    EXPECT_EQ(overlay_shape_path(plain), std::nullopt);
    // A path ending in ".." has no extension and names a directory, so it has to give no overlay
    // either.
    EXPECT_EQ(overlay_shape_path(dir_ / ".."), std::nullopt);

    AnimatedObject with_overlay{lamp, translation(1, 2, 3), "spin", 1};
    AnimatedObject without{plain, translation(4, 5, 6), "ambient", 3};
    const AnimatedObject objects[] = {with_overlay, without};
    // Two objects become three instances: lamp, lamp's overlay, prop. The two lists run in
    // parallel, so entry i of the lighting belongs to instance i, and both sizes are checked
    // before any indexing.
    const auto [instances, lighting] = build_animated_instances(objects, 0.5f);
    ASSERT_EQ(instances.size(), 3u);
    ASSERT_EQ(lighting.size(), 3u);
    EXPECT_EQ(instances[0].shape, lamp.string());
    EXPECT_EQ(instances[1].shape, (dir_ / "lamp.overlay.dts").string());
    EXPECT_EQ(instances[2].shape, plain.string());
    EXPECT_EQ(lighting[0].light_kind, 1);
    // The overlay gets kind 0 although its base has kind 1, so the pair does not count as two
    // light givers.
    EXPECT_EQ(lighting[1].light_kind, 0);
    EXPECT_EQ(lighting[2].light_kind, 3);
    // The overlay stands where its base does, keeps the base's turned node
    // and adds its own ambient lid.
    EXPECT_EQ(instances[1].model, instances[0].model);
    ASSERT_EQ(instances[1].overrides.size(), 2u);
    // Entry 0 is the base's "spin" override carried over unchanged; the overlay's own lid is
    // appended after it.
    EXPECT_EQ(instances[1].overrides[0], instances[0].overrides[0]);
    EXPECT_EQ(instances[1].overrides[1].node, "lid");
    EXPECT_EQ(instances[1].shown, Visibility{"glow"});
    EXPECT_EQ(lighting[1].material_times, (std::vector<IflState>{{"flame.ifl", 0.5f}}));
    for (const DynamicInstance& instance : instances) {
        EXPECT_EQ(instance.light, 1.0f);
    }
}

TEST(RetainUnlisted, DropsEntriesNamedInTheSecondListIgnoringCaseAndKeepsOrder) {
    std::vector<NodeOverride> nodes{{"A", kIdentity}, {"b", kIdentity}, {"C", kIdentity}};
    // The matrices differ from those in the first list on purpose: only the names decide, so "B"
    // removes "b" although one holds zeros and the other the identity, and "x" matches nothing.
    const std::vector<NodeOverride> listed{{"B", kZero}, {"x", kZero}};
    retain_unlisted_entries(nodes, listed);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].node, "A");
    EXPECT_EQ(nodes[1].node, "C");
    std::vector<std::pair<std::string, float>> shown{{"glow", 1.0f}, {"Body", 0.0f}};
    // The same rule for name and value pairs: "BODY" at 1 removes "Body" at 0.
    const std::vector<std::pair<std::string, float>> body{{"BODY", 1.0f}};
    retain_unlisted_names(shown, body);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, float>>{{"glow", 1.0f}}));
}

}  // namespace
}  // namespace kr::render::scene
