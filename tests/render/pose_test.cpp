/*
 * Checks the path from a shape to the matrices it is drawn with: quaternions become node matrices,
 * a rig orders the nodes and holds a rest pose, and pose_nodes applies overrides, hidden and shown
 * names and IFL states to give a block. The tests index a block by its layout: one matrix for each
 * object, then one for each node, then a last one whose sixteen elements are IFL slots. The later
 * tests sample a named sequence at a given time, for node matrices, material clocks and
 * visibility. Shapes are built in memory, and some pass through the shape file first.
 */
#include "render/pose.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "support/dts_writer.h"
#include "support/render_shapes.h"

namespace kr::render {
namespace {

using assets::Point3;
using assets::Quat;

void expect_mat_near(const Mat4& got, const Mat4& want, float tol = 1e-5f) {
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(got[i], want[i], tol)
            << "element " << i << " (column " << i / 4 << ", row " << i % 4 << ")";
    }
}

// Lays the axes and the translation out column by column and adds the bottom row 0, 0, 0, 1, so t
// lands in elements 12 to 14 and c0 is the image of the x axis.
Mat4 columns(std::array<float, 3> c0, std::array<float, 3> c1, std::array<float, 3> c2,
             std::array<float, 3> t = {0, 0, 0}) {
    return {c0[0], c0[1], c0[2], 0, c1[0], c1[1], c1[2], 0,
            c2[0], c2[1], c2[2], 0, t[0],  t[1],  t[2],  1};
}

// Through the shape file and back, as the renderer gets its shapes.
assets::Shape read_back(const assets::Shape& s) {
    auto got = assets::read_dts(test::write_dts(s).bytes);
    EXPECT_TRUE(got.ok()) << got.error();
    return *got;
}

TEST(QuatMatrix, ExamplesFollowTheShapeConvention) {
    struct Case {
        Quat q;
        Mat4 want;
    };
    const Mat4 half_turn = columns({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
    // The first two rows give the identity for different reasons: {0, 0, 0, 5} has no axis part
    // whatever its length, and an x of 1e-11 vanishes in the tolerance of 1e-5.
    const Case cases[] = {
        {{0, 0, 0, 5}, kIdentity},
        {{0.00000000001f, 0, 0, 1}, kIdentity},
        {{0, 0, 1, 0}, half_turn},
        {{0, 0, 2, 0}, half_turn},  // not of unit length: still a pure rotation
        // The x axis turns to -y: the transpose of the textbook quarter turn.
        {{0, 0, 0.7071068f, 0.7071068f}, columns({0, -1, 0}, {1, 0, 0}, {0, 0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w);
        expect_mat_near(rotation_matrix(c.q), c.want);
    }
    expect_mat_near(node_matrix({0, 0, 0, 1}, {1, 2, 3}),
                    columns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}));
}

TEST(Mat4Inverse, UndoesANodeMatrixAndZeroesASingularOne) {
    // A rotation, a move and an uneven scale together, so that merely transposing the rotation
    // part would fail. The determinant is 2 x 0.5 x 3 = 3, well away from zero.
    const Mat4 m = multiply(node_matrix({0.1f, 0.7f, -0.2f, 0.6f}, {3, -4, 5}),
                            columns({2, 0, 0}, {0, 0.5f, 0}, {0, 0, 3}));
    expect_mat_near(multiply(inverse(m), m), kIdentity);
    expect_mat_near(multiply(m, inverse(m)), kIdentity);
    // The second column is twice the first, so the determinant is 0. The result is compared
    // exactly: it is kZero itself, not huge or NaN entries.
    EXPECT_EQ(inverse(columns({1, 0, 0}, {2, 0, 0}, {0, 0, 1})), kZero);
}

TEST(PoseRig, OrdersEachNodeAfterItsParentAndLoopsLast) {
    assets::Shape s;
    const auto node = [](std::optional<std::uint32_t> parent) {
        return assets::ShapeNode{"n", parent, {}, {}};
    };
    // 0 root; 1 under 0; 2 its own parent (a root); 3 a parent out of range
    // (a root); 4 and 5 each other's parent; 6 under 1.
    s.nodes = {node(std::nullopt), node(0u), node(2u), node(99u), node(5u), node(4u), node(1u)};
    const PoseRig rig = build_pose_rig(s);
    // Depth first: 0, 1, 6 is finished before the next root, 2. No root leads to 4 or 5, so they
    // go at the end, and every node still appears once.
    EXPECT_EQ(rig.order, (std::vector<std::uint32_t>{0, 1, 6, 2, 3, 4, 5}));
    EXPECT_FALSE(rig.parents[2].has_parent);
    EXPECT_FALSE(rig.parents[3].has_parent);
    EXPECT_TRUE(rig.parents[4].has_parent);
}

// A hull, a turret on it, and four objects: one hidden by default, one
// without a node, one billboard, one on the turret.
assets::Shape turret_shape() {
    assets::Shape s;
    s.nodes = {{"Hull", std::nullopt, {0, 0, 0, 1}, {0, 0, 1}},
               {"turret", 0u, {0, 0, 0, 1}, {0, 1, 0}}};
    s.objects = {{"Hidden", 0u, 0, 1, 0.0f},
                 {"free", std::nullopt, 0, 1, 1.0f},
                 {"sign", 1u, 1, 1, 1.0f},
                 {"barrel", 1u, 0, 1, 1.0f}};
    s.details = {{"d", 0, 0, 10.0f, {}}};
    s.meshes.resize(2);
    s.meshes[1].flags = 0x80000000u;
    s.materials = {{"flame.ifl", 0, {}, {}}, {"FLAME", 0, {}, {}}, {"other", 0, {}, {}}};
    // Fills indices 3 to 16, so that the material pushed next lands at 17.
    for (int i = 3; i < 17; ++i) {
        s.materials.push_back({"pad", 0, {}, {}});
    }
    s.materials.push_back({"flame", 0, {}, {}});  // index 17: past the sixteen slots
    return s;
}

TEST(PoseNodes, OverridesReplaceLocalsByNameTheLastOneWinning) {
    const assets::Shape s = turret_shape();
    const PoseRig rig = build_pose_rig(s);
    const Mat4 turn = node_matrix({0, 0, 0.7071068f, 0.7071068f}, {0, 1, 0});
    // Bones: world x inverse default, so the rest pose is the identity.
    const std::size_t bone0 = s.objects.size();
    expect_mat_near(rig.rest_pose[bone0 + 1], kIdentity);

    const std::vector<NodeOverride> none_match = {{"gun", turn}};
    // A name that fits no node leaves the block exactly as it is at rest, hence no tolerance.
    EXPECT_EQ(pose_nodes(rig, none_match, {}, {}, {}), rig.rest_pose);

    // Names match without regard to case. If the first override won, the turret's matrix would
    // collapse to zero.
    const std::vector<NodeOverride> twice = {{"TURRET", kZero}, {"TURRET", turn}};
    const PoseBlock posed = pose_nodes(rig, twice, {}, {}, {});
    const Mat4 world = multiply(node_matrix({0, 0, 0, 1}, {0, 0, 1}), turn);
    // Undoes the default world move, {0, 0, 1} + {0, 1, 0} = {0, 1, 1}. On the right of the
    // product it acts first, taking a point from its default place into the turret's own space.
    const Mat4 inv_default = inverse(node_matrix({0, 0, 0, 1}, {0, 1, 1}));
    expect_mat_near(posed[bone0 + 1], multiply(world, inv_default));
    expect_mat_near(posed[3], multiply(world, inv_default));  // barrel rides the turret
    expect_mat_near(posed[2], world);                         // a billboard gets the node's world

    // The chain query agrees, and also takes the later override.
    const auto chain = node_chain_transform(s, twice, "Turret");
    ASSERT_TRUE(chain);
    expect_mat_near(*chain, world);
    expect_mat_near(*node_chain_transform(s, {}, "turret"), node_matrix({0, 0, 0, 1}, {0, 1, 1}));
    expect_mat_near(*node_rest_transform(s, "TURRET"), node_matrix({0, 0, 0, 1}, {0, 1, 0}));
    EXPECT_FALSE(node_chain_transform(s, {}, "codeSeat"));
    EXPECT_FALSE(node_rest_transform(s, "codeSeat"));
}

TEST(PoseNodes, HiddenAndShownObjects) {
    const PoseRig rig = build_pose_rig(turret_shape());
    struct Case {
        const char* what;
        std::vector<std::string> hidden;
        std::vector<std::string> shown;
        std::size_t object;
        bool zero;
    };
    const Case cases[] = {
        {"hidden by default", {}, {}, 0, true},
        {"shown", {}, {"HIDDEN"}, 0, false},
        {"in both lists", {"hidden"}, {"hidden"}, 0, true},
        {"hidden billboard", {"Sign"}, {}, 2, true},
        {"visible without a node", {}, {}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PoseBlock b = pose_nodes(rig, {}, c.hidden, c.shown, {});
        EXPECT_EQ(b[c.object] == kZero, c.zero);
    }
    EXPECT_EQ(rig.rest_pose[1], kIdentity);
}

TEST(PoseNodes, IflStatesFillTheSlotsOfMaterialsOfThatName) {
    const PoseRig rig = build_pose_rig(turret_shape());
    const auto ifl_of = [](const PoseBlock& b) { return b.back(); };
    Mat4 rest;
    rest.fill(-1.0f);
    EXPECT_EQ(ifl_of(rig.rest_pose), rest);
    EXPECT_EQ(rig.rest_pose.size(), 4u + 2u + 1u);

    // Case and the .ifl ending are ignored, so one state fills slots 0 and 1, its 1.0 stored as
    // 30.0. Slots without a state keep the -1 of the rest pose.
    const std::vector<IflState> one = {{"Flame.IFL", 1.0f}};
    const Mat4 got = ifl_of(pose_nodes(rig, {}, {}, {}, one));
    EXPECT_EQ(got[0], 30.0f);  // flame.ifl
    EXPECT_EQ(got[1], 30.0f);  // FLAME
    EXPECT_EQ(got[2], -1.0f);
    for (std::size_t i = 3; i < 16; ++i) {
        EXPECT_EQ(got[i], -1.0f);
    }
    // The last state for a name wins: the first would give 30. Its -2 is held at 0, which keeps
    // the slot distinct from an unset one.
    const std::vector<IflState> later = {{"flame", 1.0f}, {"flame", -2.0f}};
    EXPECT_EQ(ifl_of(pose_nodes(rig, {}, {}, {}, later))[0], 0.0f);
}

TEST(SequenceKeys, MapTimesOntoKeys) {
    struct Case {
        std::int32_t keys;
        float duration;
        bool cyclic;
        float time;
        SequenceKeys want;
    };
    // Without the cyclic flag the duration covers one interval fewer than there are keys: 1 / 2 x
    // 4 = 2, exactly key 2. A cyclic sequence also has an interval from the last key back to key
    // 0: 1.75 / 2 x 4 = 3.5, halfway from key 3 to key 0. Times outside the duration are clamped
    // in the first kind and wrapped in the second, so -0.5 becomes 1.5 and gives key 3. Counts
    // below 1 act as one key.
    const Case cases[] = {
        {5, 2.0f, false, 1.0f, {2, 3, 0.0f}},
        {5, 2.0f, false, 3.0f, {4, 4, 0.0f}},
        {5, 2.0f, false, -1.0f, {0, 1, 0.0f}},
        {4, 2.0f, true, 1.75f, {3, 0, 0.5f}},
        {4, 2.0f, true, -0.5f, {3, 0, 0.0f}},
        {5, 0.0f, false, 1.0f, {4, 4, 0.0f}},  // a duration of 0 counts as 0.000001
        {1, 2.0f, true, 0.7f, {0, 0, 0.35f}},
        {0, 2.0f, false, 0.7f, {0, 0, 0.0f}},
        {-3, 2.0f, true, 0.5f, {0, 0, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys << " keys, " << c.duration << " s, cyclic "
                                          << c.cyclic << ", t " << c.time);
        assets::ShapeSequence q;
        q.keyframe_count = c.keys;
        q.duration = c.duration;
        q.flags = c.cyclic ? assets::kSequenceCyclic : 0;
        const SequenceKeys k = sequence_keys_at(q, c.time);
        EXPECT_EQ(k.k0, c.want.k0);
        EXPECT_EQ(k.k1, c.want.k1);
        EXPECT_NEAR(k.frac, c.want.frac, 1e-6f);
    }
}

TEST(PoseShapeSequence, BlendsRotationAndTranslationOfTheAnimatedNodes) {
    const assets::Shape s = read_back(test::sequence_shape());
    const auto got = pose_shape_sequence(s, "SWING", 0.25f);  // halfway from key 0 to key 1
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].node, "arm");
    const float h = std::sqrt(0.5f);
    // An eighth turn about z (the shape convention), at z 2.
    expect_mat_near(got[0].local, columns({h, -h, 0}, {h, h, 0}, {0, 0, 1}, {0, 0, 2}), 1e-4f);
    // Cyclic: the last key blends back into key 0.
    expect_mat_near(pose_shape_sequence(s, "swing", 0.75f)[0].local,
                    columns({h, -h, 0}, {h, h, 0}, {0, 0, 1}, {0, 0, 2}), 1e-4f);
    EXPECT_TRUE(pose_shape_sequence(s, "wave", 0.25f).empty());
}

TEST(PoseShapeSequence, TakesTheShorterArcAndKeepsWhatIsNotAnimated) {
    assets::Shape s = test::sequence_shape();
    // Blended without flipping the sign first, the halfway point would lie 135 degrees round the
    // other way instead of 45.
    s.node_rotations[1] = {0, 0, -0.7071068f, -0.7071068f};  // the same turn, negated
    // This default must not show while the sequence drives the node's rotation, and must come back
    // once the rotation set is cleared below.
    s.nodes[1].rotation = {0, 0.6f, 0, 0.8f};
    auto& q = s.sequences[0];
    const auto from_rotation = pose_shape_sequence(s, "swing", 0.25f);
    const float h = std::sqrt(0.5f);
    expect_mat_near(from_rotation[0].local, columns({h, -h, 0}, {h, h, 0}, {0, 0, 1}, {0, 0, 2}),
                    1e-4f);

    q.rotation_set.clear();
    const auto moved = pose_shape_sequence(s, "swing", 0.25f);
    ASSERT_EQ(moved.size(), 1u);
    expect_mat_near(moved[0].local, node_matrix(s.nodes[1].rotation, {0, 0, 2}));
}

TEST(PoseShapeSequence, ScalesAndSortsByName) {
    assets::Shape s;
    s.nodes = {{"zeta", std::nullopt, {}, {}}, {"Alpha", std::nullopt, {}, {}}};
    // Values are stored node after node with a node's keys together: 1 and 3 for the first member
    // of scale_set, 2 and 2 for the second. Halfway, both nodes reach 2.
    s.uniform_scales = {1.0f, 3.0f, 2.0f, 2.0f};
    s.arbitrary_scale_factors = {{2, 1, 1}, {2, 1, 1}};
    s.arbitrary_scale_rotations = {{0, 0, 0.7071068f, 0.7071068f}, {0, 0, 0.7071068f, 0.7071068f}};
    assets::ShapeSequence q;
    q.name = "grow";
    q.flags = assets::kSequenceUniformScale;
    q.keyframe_count = 2;
    q.duration = 1.0f;
    q.scale_set = {0, 1};
    s.sequences = {q};
    const auto got = pose_shape_sequence(s, "grow", 0.5f);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].node, "Alpha");  // byte order: capitals first
    EXPECT_EQ(got[1].node, "zeta");
    expect_mat_near(got[1].local, columns({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));  // 1 to 3, halfway
    expect_mat_near(got[0].local, columns({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));

    // Arbitrary: a stretch of 2 along the scale rotation's x axis, which the
    // quarter turn takes to -y.
    s.sequences[0].flags = assets::kSequenceArbitraryScale;
    s.sequences[0].scale_set = {0};
    const auto stretched = pose_shape_sequence(s, "grow", 0.0f);
    ASSERT_EQ(stretched.size(), 1u);
    // The stretch along -y shows as a positive 2 in y, because scaling along an axis is the same
    // in both directions.
    expect_mat_near(stretched[0].local, columns({1, 0, 0}, {0, 2, 0}, {0, 0, 1}), 1e-5f);
}

TEST(SequenceState, GivesMaterialClocksFromToolBegin) {
    assets::Shape s = read_back(test::sequence_shape());
    auto& q = s.sequences[0];
    q.duration = 2.0f;
    // The float is kept as its bits in a 32-bit word. The clock is the time within the sequence
    // plus this begin: 5 s wraps to 1 s in a cycle of 2 s, and 1 + 0.5 = 1.5.
    q.spare_values[6] = std::bit_cast<std::uint32_t>(0.5f);
    auto got = sequence_state_by_name(s, "swing", 5.0f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].material, "flame.ifl");
    EXPECT_FLOAT_EQ(got[0].time, 1.5f);
    // A negative begin adds nothing: the result is 1.0, not 0.0.
    q.spare_values[6] = std::bit_cast<std::uint32_t>(-1.0f);
    EXPECT_FLOAT_EQ(sequence_state_by_name(s, "swing", 5.0f)[0].time, 1.0f);
    q.flags = 0;
    EXPECT_FLOAT_EQ(sequence_state_by_name(s, "swing", 5.0f)[0].time, 2.0f);  // clamped
    s.ifl_materials[0].material_slot = 7;                                     // no such material
    EXPECT_TRUE(sequence_state_by_name(s, "swing", 5.0f).empty());
    EXPECT_TRUE(sequence_state_by_name(s, "wave", 5.0f).empty());
}

TEST(SequenceVisibility, BlendsTheObjectStates) {
    const assets::Shape s = read_back(test::sequence_shape());
    // Time 0 falls on the hidden key and 0.5 on the visible one, so 0.25 lies midway and blends to
    // 0.5.
    const auto got = sequence_visibility_by_name(s, "swing", 0.25f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "flap");
    EXPECT_FLOAT_EQ(got[0].second, 0.5f);
    EXPECT_EQ(sequence_visible_objects(s, "swing", 0.0f),
              (std::vector<std::pair<std::string, bool>>{{"flap", false}}));
    EXPECT_EQ(sequence_visible_objects(s, "swing", 0.5f),
              (std::vector<std::pair<std::string, bool>>{{"flap", true}}));
    EXPECT_TRUE(sequence_visibility_by_name(s, "wave", 0.5f).empty());
}

}  // namespace
}  // namespace kr::render
