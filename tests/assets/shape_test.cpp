/*
 * Checks how a shape's nodes are posed and how its objects become meshes ready to draw. Node tests
 * compose each node's rotation and translation with its parent's, at rest or with keys taken from
 * a sequence frame. Mesh tests build a shape with ShapeBuilder, call shape_detail_meshes for a
 * detail level and compare the parts, which hold one material each and number their vertices by
 * first use. The expected path is detail level to object range, object to mesh, then skinning, the
 * object's node, normal repair and triangles. Exact comparison is used where values are merely
 * copied or computed the same way, expect_near where rounding can differ.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/dts.h"
#include "assets/shape.h"
#include "assets/shape_mesh.h"
#include "support/expect_near.h"

namespace kr::assets {
namespace {

// The components run x, y, z, w, and 0.7071068 is both the sine and the cosine of half of 90
// degrees. As quat_to_matrix applies it, x goes to -y and y goes to +x, the opposite sense to the
// usual counter-clockwise turn about z. Expected values in the tests below depend on that sense.
constexpr Quat kQuarterTurnZ{0.0f, 0.0f, 0.7071068f, 0.7071068f};
constexpr Quat kHalfTurnZ{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Quat kHalfTurnX{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Point3 kUp{0.0f, 0.0f, 1.0f};

using test::expect_near;

// The translation sits in the last column, indexed row first, so this is where the node's own
// origin ends up.
Point3 origin(const NodeTransform& t) {
    return {t[0][3], t[1][3], t[2][3]};
}

// The defaults leave a node that neither moves nor turns, so a test names just the parts it is
// about.
ShapeNode make_node(std::optional<std::uint32_t> parent, Point3 translation = {},
                    Quat rotation = {}) {
    ShapeNode n;
    n.parent = parent;
    n.rotation = rotation;
    n.translation = translation;
    return n;
}

// Vertex i lies at (i mod 4, i div 4, 0) with normal up and texture
// coordinate (i, 0.5), so every vertex is told apart by what it carries.
ShapeMesh grid_mesh(std::uint32_t vertex_count, MeshKind kind = MeshKind::Standard) {
    ShapeMesh m;
    m.kind = kind;
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
        m.vertices.push_back({static_cast<float>(i % 4), static_cast<float>(i / 4), 0.0f});
        m.normals.push_back(kUp);
        m.tverts.push_back({static_cast<float>(i), 0.5f});
    }
    return m;
}

void add_primitive(ShapeMesh& m, PrimitiveKind kind, std::optional<std::uint32_t> material,
                   const std::vector<std::uint32_t>& indices) {
    MeshPrimitive p;
    p.material = material;
    p.kind = kind;
    // Must be read before the insert below, while the size still marks the end of the earlier
    // primitives. The new indices then follow on without a gap. They are not checked against the
    // vertex count, which lets tests pass bad ones.
    p.start = static_cast<std::uint32_t>(m.indices.size());
    p.count = static_cast<std::uint32_t>(indices.size());
    m.indices.insert(m.indices.end(), indices.begin(), indices.end());
    m.primitives.push_back(p);
}

// A shape whose detail level 0 draws every object added, each object with
// its own run of meshes.
struct ShapeBuilder {
    Shape shape;

    // One detail level points at one sub-shape, and object detail 0 picks the first mesh in each
    // object's run.
    ShapeBuilder() {
        shape.sub_shapes.push_back(SubShape{});
        DetailLevel detail;
        detail.sub_shape = 0;
        detail.object_detail = 0;
        shape.details.push_back(detail);
    }

    // Takes the run by value and moves its meshes to the end of the shared list. Each call also
    // rewrites the object count of sub-shape 0, so a test that narrows that range has to do so
    // after its last call.
    std::uint32_t add_object(std::vector<ShapeMesh> run, std::optional<std::uint32_t> node = {},
                             float visibility = 1.0f) {
        ShapeObject o;
        o.node = node;
        // Taken before the loop appends, so it is the index of the first mesh of this run: 0 for
        // the first object, 1 for the next if the first had one mesh.
        o.first_mesh = static_cast<std::uint32_t>(shape.meshes.size());
        o.mesh_count = static_cast<std::uint32_t>(run.size());
        o.visibility = visibility;
        for (auto& m : run) {
            shape.meshes.push_back(std::move(m));
        }
        shape.objects.push_back(o);
        shape.sub_shapes[0].object_count = static_cast<std::uint32_t>(shape.objects.size());
        return static_cast<std::uint32_t>(shape.objects.size() - 1);
    }
};

// Gives one entry per part and not per object, so an object split into two materials would be
// listed twice.
std::vector<std::uint32_t> objects_of(const std::vector<ShapeMeshPart>& parts) {
    std::vector<std::uint32_t> out;
    for (const auto& p : parts) {
        out.push_back(p.object);
    }
    return out;
}

// ---- Node transforms ------------------------------------------------------

TEST(NodeTransformApply, PointTakesTranslationDirectionDoesNot) {
    // The turn takes (1, 0, 0) to (0, -1, 0). A point then adds (10, 20, 30) and lands on (10, 19,
    // 30), while a direction stops after the turn.
    const NodeTransform t = quat_to_matrix(kQuarterTurnZ, {10.0f, 20.0f, 30.0f});
    expect_near(transform_point(t, {1.0f, 0.0f, 0.0f}), {10.0f, 19.0f, 30.0f});
    expect_near(transform_vector(t, {1.0f, 0.0f, 0.0f}), {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(transform_point(kIdentityTransform, {1.5f, -2.0f, 3.0f}),
              (Point3{1.5f, -2.0f, 3.0f}));
}

TEST(ShapeDefaultTransforms, ShapeWithoutNodesHasNone) {
    EXPECT_TRUE(shape_default_node_transforms(Shape{}).empty());
}

// Node 1 is the one under test, so parent 1 is itself and parent 2 is one past the end. Node 0 has
// a different pose, so attaching node 1 to it by mistake would change the result.
TEST(ShapeDefaultTransforms, NodeWithoutUsableParentIsItsOwnPose) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> parent;
    };
    const Case kCases[] = {
        {"no parent", std::nullopt},
        {"itself", 1},
        {"past the last node", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.nodes.push_back(make_node(std::nullopt, {5.0f, 5.0f, 5.0f}, kHalfTurnZ));
        shape.nodes.push_back(make_node(c.parent, {1.0f, 2.0f, 3.0f}, kQuarterTurnZ));
        const auto t = shape_default_node_transforms(shape);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1], quat_to_matrix(kQuarterTurnZ, {1.0f, 2.0f, 3.0f}));
    }
}

// The child sits one unit along x from its root, and the root has no translation, so the child's
// origin is simply (1, 0, 0) turned.
TEST(ShapeDefaultTransforms, ChildOriginTurnsWithRoot) {
    struct Case {
        const char* name;
        Quat root;
        Point3 child_origin;
    };
    const Case kCases[] = {
        {"quarter turn about z", kQuarterTurnZ, {0.0f, -1.0f, 0.0f}},
        {"half turn about z", kHalfTurnZ, {-1.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.nodes.push_back(make_node(std::nullopt, {}, c.root));
        shape.nodes.push_back(make_node(0, {1.0f, 0.0f, 0.0f}));
        const auto t = shape_default_node_transforms(shape);
        ASSERT_EQ(t.size(), 2u);
        expect_near(origin(t[1]), c.child_origin);
    }
}

TEST(ShapeDefaultTransforms, ComposesParentBeforeChildWhateverTheListOrder) {
    // Grandchild listed first, so its ancestors are reached before their own
    // turn comes.
    Shape shape;
    shape.nodes.push_back(make_node(1, {0.0f, 2.0f, 0.0f}));  // grandchild
    shape.nodes.push_back(make_node(2, {1.0f, 0.0f, 0.0f}));  // child
    shape.nodes.push_back(make_node(std::nullopt, {0.0f, 0.0f, 5.0f}, kQuarterTurnZ));  // root
    // The child's (1, 0, 0) turns to (0, -1, 0) and rises by 5, giving (0, -1, 5). The
    // grandchild's (0, 2, 0) turns to (2, 0, 0) and is added to that, giving (2, -1, 5). Taking
    // the nodes in list order, with parents not yet composed, would miss these sums.
    const auto t = shape_default_node_transforms(shape);
    ASSERT_EQ(t.size(), 3u);
    expect_near(origin(t[2]), {0.0f, 0.0f, 5.0f});
    expect_near(origin(t[1]), {0.0f, -1.0f, 5.0f});
    expect_near(origin(t[0]), {2.0f, -1.0f, 5.0f});
    // Parent on the left, local pose on the right. Matrix products do not commute, and the exact
    // comparison holds because the product is formed the same way.
    const NodeTransform child = multiply_transforms(t[2], quat_to_matrix({}, {1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(t[1], child);
}

TEST(ShapeDefaultTransforms, ParentCycleEndsWhereTheDepthReachesTheNodeCount) {
    // Node 0 is reached again at depth 2 and taken as a root there; its own
    // entry is then rewritten on the way back.
    Shape shape;
    shape.nodes.push_back(make_node(1, {1.0f, 0.0f, 0.0f}));
    shape.nodes.push_back(make_node(0, {0.0f, 10.0f, 0.0f}));
    const auto t = shape_default_node_transforms(shape);
    ASSERT_EQ(t.size(), 2u);
    // From node 0 the walk goes to node 1 and back to node 0, which counts as a root with x = 1.
    // On the way back node 1 becomes (1, 10, 0), and node 0 is that plus its own 1, so (2, 10, 0).
    EXPECT_EQ(origin(t[0]), (Point3{2.0f, 10.0f, 0.0f}));
    EXPECT_EQ(origin(t[1]), (Point3{1.0f, 10.0f, 0.0f}));
}

TEST(ShapeDefaultTransforms, DeepChainListedChildFirstNeedsNoDeepStack) {
    // Node 0 is the deepest and is met first, so a recursive walk would need one stack frame for
    // each of the 200000 nodes.
    constexpr std::uint32_t kNodes = 200000;
    Shape shape;
    for (std::uint32_t i = 0; i < kNodes; ++i) {
        std::optional<std::uint32_t> parent;
        // The last node gets no parent and is the root of the chain.
        if (i + 1 < kNodes) {
            parent = i + 1;
        }
        shape.nodes.push_back(make_node(parent, {1.0f, 0.0f, 0.0f}));
    }
    const auto t = shape_default_node_transforms(shape);
    ASSERT_EQ(t.size(), kNodes);
    // Each link adds 1 to x, so node 0 ends at 200000. A float holds whole numbers exactly up to
    // 2^24, so the exact comparison is sound.
    EXPECT_EQ(origin(t[0]).x, static_cast<float>(kNodes));
    EXPECT_EQ(origin(t[kNodes - 1]).x, 1.0f);
}

// ---- Posing at a sequence frame ------------------------------------------

// One node whose translation track reads key j as the point (j, 0, 0).
Shape shape_with_translation_keys(std::int32_t keyframe_count) {
    Shape shape;
    shape.nodes.push_back(make_node(std::nullopt, {-1.0f, 0.0f, 0.0f}));
    for (int j = 0; j < 16; ++j) {
        shape.node_translations.push_back({static_cast<float>(j), 0.0f, 0.0f});
    }
    ShapeSequence seq;
    seq.name = "Drive";
    seq.keyframe_count = keyframe_count;
    seq.translation_set = {0};
    shape.sequences.push_back(seq);
    return shape;
}

// Sequence i reads key i + 1, and key j has x = j, so the x found tells which sequence was chosen.
// "IDLE" must give 1 from the first entry and not 3 from the last. Part of a name, a longer name,
// an unknown name and an empty one give no pose.
TEST(PoseAtSequenceFrame, FindsFirstSequenceWithTheWholeNameInAnyCase) {
    Shape shape;
    shape.nodes.push_back(make_node(std::nullopt));
    shape.node_translations = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
    const char* names[] = {"Idle", "FireMain", "IDLE"};
    for (std::int32_t i = 0; i < 3; ++i) {
        ShapeSequence seq;
        seq.name = names[i];
        seq.keyframe_count = 1;
        seq.base_translation = i + 1;
        seq.translation_set = {0};
        shape.sequences.push_back(seq);
    }
    struct Case {
        const char* name;
        std::optional<float> key;
    };
    const Case kCases[] = {
        {"idle", 1.0f}, {"IDLE", 1.0f},    {"firemain", 2.0f}, {"FireMain", 2.0f},
        {"Fire", {}},   {"FireMainX", {}}, {"walk", {}},       {"", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto pose = pose_shape_at_sequence_frame(shape, c.name, 0);
        // Equal presence is settled first, so the branch below can read the expected key whenever
        // there is a pose.
        ASSERT_EQ(pose.has_value(), c.key.has_value());
        if (pose) {
            EXPECT_EQ(origin((*pose)[0]).x, *c.key);
        }
    }
}

// With 4 keyframes the last key is 3, so frame 10 reads key 3. The largest unsigned frame would
// turn into -1 if it were made signed before clamping. A keyframe count of 0 or below reads key 0.
TEST(PoseAtSequenceFrame, ClampsFrameToLastKeyframe) {
    struct Case {
        std::int32_t keyframe_count;
        std::uint32_t frame;
        float key;
    };
    const Case kCases[] = {
        {4, 0, 0.0f},           {4, 2, 2.0f}, {4, 3, 3.0f}, {4, 10, 3.0f},
        {4, 0xFFFFFFFFu, 3.0f}, {1, 5, 0.0f}, {0, 5, 0.0f}, {-3, 2, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "keyframes " << c.keyframe_count << " frame " << c.frame);
        const auto pose = pose_shape_at_sequence_frame(
            shape_with_translation_keys(c.keyframe_count), "drive", c.frame);
        ASSERT_TRUE(pose.has_value());
        EXPECT_EQ(origin((*pose)[0]), (Point3{c.key, 0.0f, 0.0f}));
    }
}

// Keys are stored track after track, with keyframe_count keys for each track. The place of a node
// within the set is its track number, which is separate from the node's own index.
TEST(PoseAtSequenceFrame, TrackKReadsBasePlusFramePlusKTimesKeyframes) {
    Shape shape;
    const Quat rest{0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        shape.nodes.push_back(make_node(std::nullopt, {0.0f, 0.0f, -1.0f}, rest));
    }
    shape.node_rotations = {{0.1f, 0.0f, 0.0f, 1.0f},
                            {0.2f, 0.0f, 0.0f, 1.0f},
                            {0.3f, 0.0f, 0.0f, 1.0f},
                            {0.4f, 0.0f, 0.0f, 1.0f}};
    for (int j = 0; j < 6; ++j) {
        shape.node_translations.push_back({static_cast<float>(j), 0.0f, 0.0f});
    }
    ShapeSequence seq;
    seq.name = "recoil";
    seq.keyframe_count = 2;
    // Track 0 names no node and is skipped, yet track 1 still reads from
    // 1 × 2 on. A negative base counts as 0. Track 2 would read key 5, past
    // the end of the rotation keys, so node 1 keeps its rest rotation.
    seq.base_rotation = -4;
    seq.rotation_set = {9, 0, 1};
    seq.base_translation = 1;
    seq.translation_set = {0, 2};
    shape.sequences.push_back(seq);

    const auto pose = pose_shape_at_sequence_frame(shape, "recoil", 1);
    ASSERT_TRUE(pose.has_value());
    ASSERT_EQ(pose->size(), 3u);
    // Rotation track 1 reads 0 + 1 + 1 × 2 = key 3, and translation track 0 reads 1 + 1 = key 2.
    EXPECT_EQ((*pose)[0], quat_to_matrix(shape.node_rotations[3], shape.node_translations[2]));
    // Node 1 is in no translation track and its rotation key is out of range, so both halves of
    // its rest pose remain.
    EXPECT_EQ((*pose)[1], quat_to_matrix(rest, {0.0f, 0.0f, -1.0f}));
    // Translation track 1 drives node 2 and reads 1 + 1 + 1 × 2 = key 4. The rotation is the rest
    // one, since node 2 is in no rotation track.
    EXPECT_EQ((*pose)[2], quat_to_matrix(rest, shape.node_translations[4]));
}

// The turn animates the root alone. The children have no tracks, yet they must move, because their
// rest poses are composed onto the animated parent.
TEST(PoseAtSequenceFrame, ComposesAnimatedRootIntoChildren) {
    Shape shape;
    shape.nodes.push_back(make_node(std::nullopt));
    shape.nodes.push_back(make_node(0, {1.0f, 0.0f, 0.0f}));
    shape.nodes.push_back(make_node(1, {0.0f, 2.0f, 0.0f}));
    shape.node_rotations = {kQuarterTurnZ};
    ShapeSequence turn;
    turn.name = "turn";
    turn.keyframe_count = 1;
    turn.rotation_set = {0};
    ShapeSequence still;
    still.name = "still";
    shape.sequences = {turn, still};

    const auto turned = pose_shape_at_sequence_frame(shape, "turn", 0);
    ASSERT_TRUE(turned.has_value());
    // (1, 0, 0) turns to (0, -1, 0), and the grandchild adds the turned (0, 2, 0), which is (2, 0,
    // 0).
    expect_near(origin((*turned)[1]), {0.0f, -1.0f, 0.0f});
    expect_near(origin((*turned)[2]), {2.0f, -1.0f, 0.0f});

    // With no track at all the pose is the default pose.
    const auto rest = pose_shape_at_sequence_frame(shape, "still", 0);
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(*rest, shape_default_node_transforms(shape));
}

// ---- Detail object ranges -------------------------------------------------

TEST(DetailObjectRange, IsTheSubShapeObjectsCutAtTheObjectCount) {
    Shape shape;
    shape.objects.resize(4);
    // The last two numbers are the first object and the object count. The second sub-shape asks
    // for objects 2 up to 12 of a shape that has 4.
    shape.sub_shapes = {{0, 0, 1, 2}, {0, 0, 2, 10}};
    // Detail i takes the i-th value as its sub-shape: -1 means none, and 2 is one past the last
    // sub-shape.
    for (std::int32_t s : {0, -1, 1, 2}) {
        DetailLevel d;
        d.sub_shape = s;
        shape.details.push_back(d);
    }
    struct Case {
        std::size_t detail;
        // The end is exclusive: first object 1 and count 2 give {1, 3}. Where nothing can be drawn
        // the range is {0, 0}.
        ObjectRange range;
    };
    const Case kCases[] = {
        {0, {1, 3}},  // sub-shape 0
        {1, {0, 0}},  // sub-shape -1
        {2, {2, 4}},  // sub-shape 1, cut from 12 to 4
        {3, {0, 0}},  // sub-shape past the end
        {4, {0, 0}},  // detail past the end
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail);
        EXPECT_EQ(detail_object_range(shape, c.detail), c.range);
    }
}

// ---- Renderable meshes ----------------------------------------------------

TEST(ShapeMeshes, TriangulatesPrimitivesInTheFileWinding) {
    struct Case {
        const char* name;
        PrimitiveKind kind;
        std::vector<std::uint32_t> indices;
        // Makes the primitive claim one index more than the mesh holds. The whole primitive is
        // then dropped, although its first three indices would form a triangle.
        bool count_past_end;
        std::vector<Triangle> triangles;  // in part numbering
        // The mesh vertex behind each part vertex, in order of first use by the triangles as
        // wound.
        std::vector<std::uint32_t> sources;
    };
    // Odd triangles of a strip have their first two corners swapped, so that all face the same
    // way: the strip 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3). A skipped triangle still counts for
    // this. In 0, 0, 1, 2 the kept triangle is the second, so it is swapped to (1, 0, 2), and the
    // sources begin with 1. A fan holds its first index fixed, and a list of seven leaves its last
    // index unused.
    const Case kCases[] = {
        {"strip", PrimitiveKind::Strip, {0, 1, 2, 3}, false, {{0, 1, 2}, {2, 1, 3}}, {0, 1, 2, 3}},
        {"strip renumbered",
         PrimitiveKind::Strip,
         {4, 5, 6, 7},
         false,
         {{0, 1, 2}, {2, 1, 3}},
         {4, 5, 6, 7}},
        {"strip of five",
         PrimitiveKind::Strip,
         {5, 6, 7, 8, 9},
         false,
         {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}},
         {5, 6, 7, 8, 9}},
        // (0, 0, 1) is skipped; (1, 0, 2) is kept.
        {"strip with repeat", PrimitiveKind::Strip, {0, 0, 1, 2}, false, {{0, 1, 2}}, {1, 0, 2}},
        {"strip of two", PrimitiveKind::Strip, {0, 1}, false, {}, {}},
        {"fan", PrimitiveKind::Fan, {5, 6, 7, 8}, false, {{0, 1, 2}, {0, 2, 3}}, {5, 6, 7, 8}},
        {"fan with repeat", PrimitiveKind::Fan, {5, 5, 6, 7}, false, {{0, 1, 2}}, {5, 6, 7}},
        {"list of seven",
         PrimitiveKind::Triangles,
         {0, 1, 2, 3, 4, 5, 6},
         false,
         {{0, 1, 2}, {3, 4, 5}},
         {0, 1, 2, 3, 4, 5}},
        {"list past the indices", PrimitiveKind::Triangles, {0, 1, 2}, true, {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShapeMesh m = grid_mesh(10);
        add_primitive(m, c.kind, 0, c.indices);
        if (c.count_past_end) {
            m.primitives.back().count += 1;
        }
        ShapeBuilder b;
        b.add_object({m});
        const auto parts = shape_detail_meshes(b.shape, 0);
        if (c.triangles.empty()) {
            EXPECT_TRUE(parts.empty());
            continue;
        }
        ASSERT_EQ(parts.size(), 1u);
        const auto& p = parts[0];
        EXPECT_EQ(p.triangles, c.triangles);
        EXPECT_EQ(p.source_vertices, c.sources);
        ASSERT_EQ(p.positions.size(), c.sources.size());
        ASSERT_EQ(p.normals.size(), c.sources.size());
        ASSERT_EQ(p.tex_coords.size(), c.sources.size());
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            // The object has no node, so positions pass through unchanged and can be compared
            // exactly.
            EXPECT_EQ(p.positions[i], m.vertices[c.sources[i]]);
            EXPECT_EQ(p.tex_coords[i], m.tverts[c.sources[i]]);
        }
    }
}

// The material is optional, so having none is a group of its own and is not mixed up with material
// 0. Groups need not be contiguous in the mesh: the two uses of 3 in the first case end up in one
// part.
TEST(ShapeMeshes, GroupsPrimitivesByMaterialInOrderOfFirstUse) {
    using Material = std::optional<std::uint32_t>;
    struct Case {
        const char* name;
        std::vector<Material> primitives;
        std::vector<Material> parts;
        std::vector<std::size_t> triangles_per_part;
    };
    const Case kCases[] = {
        {"3, none, 3", {3, std::nullopt, 3}, {3, std::nullopt}, {2, 1}},
        {"none, 3, none", {std::nullopt, 3, std::nullopt}, {std::nullopt, 3}, {2, 1}},
        {"0 is a material", {0, std::nullopt}, {0, std::nullopt}, {1, 1}},
        {"2, 1, 2, 1", {2, 1, 2, 1}, {2, 1}, {2, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShapeMesh m = grid_mesh(12);
        // Moves on by three for each primitive, so no vertex is shared. Four primitives use up the
        // 12 vertices of the grid.
        std::uint32_t v = 0;
        for (const auto& material : c.primitives) {
            add_primitive(m, PrimitiveKind::Triangles, material, {v, v + 1, v + 2});
            v += 3;
        }
        ShapeBuilder b;
        b.add_object({m});
        const auto parts = shape_detail_meshes(b.shape, 0);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].material, c.parts[i]);
            EXPECT_EQ(parts[i].triangles.size(), c.triangles_per_part[i]);
        }
    }
}

TEST(ShapeMeshes, CopiesVertexSharedByTwoMaterialsIntoBothParts) {
    ShapeMesh m = grid_mesh(6);
    // This normal has length 1, as 0.36 + 0.64 = 1, so normal repair leaves it alone and it marks
    // the shared vertex in both parts.
    m.normals[2] = {0.0f, 0.6f, 0.8f};
    add_primitive(m, PrimitiveKind::Triangles, 3, {0, 1, 2});
    add_primitive(m, PrimitiveKind::Triangles, std::nullopt, {2, 3, 4});
    add_primitive(m, PrimitiveKind::Triangles, 3, {2, 4, 5});
    ShapeBuilder b;
    b.add_object({m});
    const auto parts = shape_detail_meshes(b.shape, 0);
    ASSERT_EQ(parts.size(), 2u);

    // Within a part a vertex is shared, numbered by first use.
    EXPECT_EQ(parts[0].material, 3u);
    // The two triangles of material 3 use 0, 1, 2 and then 2, 4, 5. Vertex 2 is already known, so
    // 4 and 5 become part vertices 3 and 4. Vertex 3 belongs to the other material and is left
    // out.
    EXPECT_EQ(parts[0].source_vertices, (std::vector<std::uint32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(parts[0].triangles, (std::vector<Triangle>{{0, 1, 2}, {2, 3, 4}}));
    EXPECT_EQ(parts[1].material, std::nullopt);
    EXPECT_EQ(parts[1].source_vertices, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(parts[1].triangles, (std::vector<Triangle>{{0, 1, 2}}));

    const auto& a = parts[0];
    const auto& c = parts[1];
    // Mesh vertex 2 is number 2 in the first part and number 0 in the second.
    EXPECT_EQ(a.positions[2], c.positions[0]);
    EXPECT_EQ(a.normals[2], c.normals[0]);
    EXPECT_EQ(a.tex_coords[2], c.tex_coords[0]);
    EXPECT_EQ(a.normals[2], (Point3{0.0f, 0.6f, 0.8f}));
}

// Zero and negative visibility hide an object, while NaN does not. Every ordered comparison with
// NaN is false, so hiding has to be decided by visibility <= 0; a test for visibility > 0 would
// hide object 3 as well.
TEST(ShapeMeshes, HiddenObjectsAreOnlyInTheFullList) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ShapeBuilder b;
    for (float visibility : {1.0f, 0.0f, -1.0f, nan, 0.25f}) {
        ShapeMesh m = grid_mesh(3);
        add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
        b.add_object({m}, std::nullopt, visibility);
    }
    const auto visible = shape_detail_meshes(b.shape, 0);
    EXPECT_EQ(objects_of(visible), (std::vector<std::uint32_t>{0, 3, 4}));
    const auto all = shape_detail_meshes_all(b.shape, 0);
    EXPECT_EQ(objects_of(all), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    for (const auto& p : all) {
        // Each object was added with a single mesh, so mesh and object indices run together.
        EXPECT_EQ(p.mesh, p.object);
    }
    // The last argument chooses whether hidden objects are included, and each choice must equal
    // the matching function above.
    EXPECT_EQ(build_shape_meshes_cpu(b.shape, 0, false), visible);
    EXPECT_EQ(build_shape_meshes_cpu(b.shape, 0, true), all);
}

TEST(ShapeMeshes, DrawsOnlyTheObjectsOfTheDetailRange) {
    ShapeBuilder b;
    for (int i = 0; i < 4; ++i) {
        ShapeMesh m = grid_mesh(3);
        add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
        b.add_object({m});
    }
    // Objects 1 and 2 of the four: first object 1, count 2. Set after the loop because add_object
    // rewrites the count.
    b.shape.sub_shapes[0] = {0, 0, 1, 2};
    DetailLevel none;
    none.sub_shape = -1;
    b.shape.details.push_back(none);
    EXPECT_EQ(objects_of(shape_detail_meshes(b.shape, 0)), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(shape_detail_meshes(b.shape, 1).empty());
    // The shape has details 0 and 1, so detail 2 does not exist and must give an empty list.
    EXPECT_TRUE(shape_detail_meshes(b.shape, 2).empty());
}

// The second object's run starts at mesh 1 and has two meshes. Object detail 1 gives 1 + 1 = mesh
// 2, while 2 and -1 lie outside the run and draw nothing, even where a neighbouring mesh exists.
TEST(ShapeMeshes, ObjectDetailPicksTheMeshInTheObjectsRun) {
    struct Case {
        std::int32_t object_detail;
        std::optional<std::uint32_t> mesh;
    };
    const Case kCases[] = {{0, 1}, {1, 2}, {2, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "object detail " << c.object_detail);
        ShapeBuilder b;
        ShapeMesh m = grid_mesh(3);
        add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
        b.add_object({m});
        b.add_object({m, m});
        // Leaves out object 0, whose mesh would otherwise appear as a second part at object detail
        // 0.
        b.shape.sub_shapes[0] = {0, 0, 1, 1};
        b.shape.details[0].object_detail = c.object_detail;
        const auto parts = shape_detail_meshes(b.shape, 0);
        if (!c.mesh) {
            EXPECT_TRUE(parts.empty());
            continue;
        }
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].object, 1u);
        EXPECT_EQ(parts[0].mesh, *c.mesh);
    }
}

// The kind alone decides here, because the same vertices and the same triangle are used in each
// case.
TEST(ShapeMeshes, OnlyStandardSkinAndSortedMeshesAreDrawn) {
    struct Case {
        MeshKind kind;
        bool drawn;
    };
    const Case kCases[] = {{MeshKind::Standard, true},
                           {MeshKind::Skin, true},
                           {MeshKind::Sorted, true},
                           {MeshKind::Decal, false},
                           {MeshKind::Null, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ShapeMesh m = grid_mesh(3, c.kind);
        add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
        ShapeBuilder b;
        b.add_object({m});
        EXPECT_EQ(shape_detail_meshes(b.shape, 0).size(), c.drawn ? 1u : 0u);
    }
}

TEST(ShapeMeshes, UsesOnlyTheVerticesOfTheFirstFrame) {
    ShapeMesh m = grid_mesh(12);
    m.verts_per_frame = 4;
    // Four triangles, with four vertices in the first frame. (7, 1, 2) and (9, 10, 11) reach
    // beyond vertex 3 and are dropped whole, leaving (0, 1, 2) and (1, 2, 3).
    add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2, 7, 1, 2, 1, 2, 3, 9, 10, 11});
    ShapeBuilder b;
    b.add_object({m});
    const auto parts = shape_detail_meshes(b.shape, 0);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].source_vertices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(parts[0].triangles, (std::vector<Triangle>{{0, 1, 2}, {1, 2, 3}}));

    // A mesh with no vertex at all draws nothing.
    ShapeMesh empty;
    add_primitive(empty, PrimitiveKind::Triangles, 0, {0, 1, 2});
    ShapeBuilder e;
    e.add_object({empty});
    EXPECT_TRUE(shape_detail_meshes(e.shape, 0).empty());
}

// A short normal list is treated differently by kind: a skin mesh keeps the normals it has, while
// the standard and sorted ones lose theirs too and get up throughout. The normals given have
// length 1, so repair does not interfere.
TEST(ShapeMeshes, FillsMissingNormalsAndTexCoords) {
    const Point3 east{1.0f, 0.0f, 0.0f};
    const Point3 north{0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        MeshKind kind;
        std::vector<Point3> normals;
        std::vector<Point3> expected;
    };
    const Case kCases[] = {
        // A standard mesh short of normals gets up on every vertex.
        {"standard short", MeshKind::Standard, {east, north}, {kUp, kUp, kUp}},
        {"sorted short", MeshKind::Sorted, {east, north}, {kUp, kUp, kUp}},
        {"standard full", MeshKind::Standard, {east, north, east}, {east, north, east}},
        // A skin mesh only fills in the ones it lacks.
        {"skin short", MeshKind::Skin, {east, north}, {east, north, kUp}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShapeMesh m = grid_mesh(3, c.kind);
        m.normals = c.normals;
        // One coordinate for three vertices: the first is kept and the other two become (0, 0),
        // whatever the mesh kind.
        m.tverts = {{0.25f, 0.75f}};
        add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
        ShapeBuilder b;
        b.add_object({m});
        const auto parts = shape_detail_meshes(b.shape, 0);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].normals, c.expected);
        EXPECT_EQ(parts[0].tex_coords,
                  (std::vector<Point2>{{0.25f, 0.75f}, {0.0f, 0.0f}, {0.0f, 0.0f}}));
    }
}

// Vertex 0 at the origin with the normal under test; vertices 1 and 2 on the
// x and y axes with good normals. The face (0, 1, 2) faces -z.
TEST(ShapeMeshes, RebuildsNormalsOutsideHalfToOneAndAHalfFromTheFaces) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Point3 down{0.0f, 0.0f, -1.0f};
    struct Case {
        const char* name;
        Point3 normal;
        Point3 expected;
    };
    const Case kCases[] = {
        {"length 0.4", {0.4f, 0.0f, 0.0f}, down},
        {"length 1.5", {1.5f, 0.0f, 0.0f}, down},
        {"length 0", {0.0f, 0.0f, 0.0f}, down},
        {"NaN", {nan, 0.0f, 0.0f}, down},
        {"length 0.5", {0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        {"length 1.2", {1.2f, 0.0f, 0.0f}, {1.2f, 0.0f, 0.0f}},
        {"length 1.49", {0.0f, 1.49f, 0.0f}, {0.0f, 1.49f, 0.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShapeMesh m = grid_mesh(3);
        m.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        m.normals = {c.normal, kUp, {0.0f, 1.2f, 0.0f}};
        add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
        ShapeBuilder b;
        b.add_object({m});
        const auto parts = shape_detail_meshes(b.shape, 0);
        ASSERT_EQ(parts.size(), 1u);
        ASSERT_EQ(parts[0].normals.size(), 3u);
        EXPECT_EQ(parts[0].normals[0], c.expected);
        // Good normals stay, even on a triangle with a bad one.
        EXPECT_EQ(parts[0].normals[1], kUp);
        EXPECT_EQ(parts[0].normals[2], (Point3{0.0f, 1.2f, 0.0f}));
    }
}

// Each face adds a vector as long as twice its area. Vertex 0 gets (0, 0, -1) from the first
// triangle and (0, -4, 0) from the second, and the sum (0, -4, -1) has length √17. Plain averaging
// of unit normals would give the two directions equal weight.
TEST(ShapeMeshes, NormalRepairWeighsFacesByAreaAcrossMaterials) {
    ShapeMesh m;
    m.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
    m.normals = {{0.0f, 0.0f, 0.0f}, kUp, kUp, kUp, kUp, {0.0f, 0.0f, 0.0f}};
    add_primitive(m, PrimitiveKind::Triangles, 1, {0, 1, 2});  // face (0, 0, -1)
    add_primitive(m, PrimitiveKind::Triangles, 2, {0, 3, 4});  // face (0, -4, 0)
    // Out of range: neither counted nor drawn.
    add_primitive(m, PrimitiveKind::Triangles, 2, {0, 9, 3});
    // No area around vertex 5: its normal falls back to up.
    add_primitive(m, PrimitiveKind::Triangles, 2, {1, 4, 5});
    ShapeBuilder b;
    b.add_object({m});
    const auto parts = shape_detail_meshes(b.shape, 0);
    ASSERT_EQ(parts.size(), 2u);
    const float k = 1.0f / std::sqrt(17.0f);
    expect_near(parts[0].normals[0], {0.0f, -4.0f * k, -1.0f * k});
    // The same normal as in the other part: the faces are summed over the whole mesh, so splitting
    // by material leaves no seam in the shading.
    expect_near(parts[1].normals[0], {0.0f, -4.0f * k, -1.0f * k});
    // The dropped triangle (0, 9, 3) adds no vertex. Vertex 4 is reused as part vertex 2 in the
    // second triangle.
    EXPECT_EQ(parts[1].source_vertices, (std::vector<std::uint32_t>{0, 3, 4, 1, 5}));
    EXPECT_EQ(parts[1].triangles, (std::vector<Triangle>{{0, 1, 2}, {3, 2, 4}}));
    EXPECT_EQ(parts[1].normals[4], kUp);
}

// The half turn about x negates y and z, and the node then lifts by 3, so (0, 1, 0) becomes (0,
// -1, 3).
TEST(ShapeMeshes, ObjectNodeMovesMeshBeforeNormalRepair) {
    ShapeMesh m;
    m.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    m.normals = {{0.0f, 0.0f, 0.0f}, kUp, {0.0f, 1.2f, 0.0f}};
    add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
    ShapeBuilder b;
    b.shape.nodes.push_back(make_node(std::nullopt, {0.0f, 0.0f, 3.0f}, kHalfTurnX));
    b.add_object({m}, 0);
    b.add_object({m}, 7);  // no such node: stays in mesh space
    const auto parts = shape_detail_meshes(b.shape, 0);
    ASSERT_EQ(parts.size(), 2u);

    const auto& moved = parts[0];
    expect_near(moved.positions[0], {0.0f, 0.0f, 3.0f});
    expect_near(moved.positions[1], {1.0f, 0.0f, 3.0f});
    expect_near(moved.positions[2], {0.0f, -1.0f, 3.0f});
    // The turned face points up now; moved normals keep their length.
    expect_near(moved.normals[0], {0.0f, 0.0f, 1.0f});
    expect_near(moved.normals[1], {0.0f, 0.0f, -1.0f});
    expect_near(moved.normals[2], {0.0f, -1.2f, 0.0f});

    const auto& unmoved = parts[1];
    EXPECT_EQ(unmoved.positions, m.vertices);
    // Without a node the face keeps its mesh-space direction, so the rebuilt normal is the
    // opposite of the one in the moved copy.
    EXPECT_EQ(unmoved.normals[0], (Point3{0.0f, 0.0f, -1.0f}));
}

// Sixteen numbers in four rows of four. The last diagonal entry stays 1, so only x, y and z are
// scaled.
Matrix44 scale_matrix(float s) {
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
}

// A skinned vertex is the weighted sum, over its bones, of the vertex taken through the bone's own
// matrix and then through the pose of the bone's node. The vertices are chosen so that a reversed
// order or an added normalisation would change the numbers.
TEST(ShapeMeshes, SkinsVerticesWithTheDefaultPoseAsStoredWeights) {
    ShapeBuilder b;
    b.shape.nodes.push_back(make_node(std::nullopt, {10.0f, 0.0f, 0.0f}));
    b.shape.nodes.push_back(make_node(std::nullopt, {0.0f, 5.0f, 0.0f}, kQuarterTurnZ));

    ShapeMesh m;
    m.kind = MeshKind::Skin;
    m.vertices = {{1.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {1.0f, 1.0f, 1.0f},
                  {2.0f, 0.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f}};
    m.normals = {kUp, {1.0f, 0.0f, 0.0f}, kUp, kUp, kUp};
    add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2, 2, 3, 4});
    MeshSkin skin;
    // Bone 2 doubles in size; bone 3 names a node the shape lacks.
    skin.transforms = {scale_matrix(1.0f), scale_matrix(1.0f), scale_matrix(2.0f),
                       scale_matrix(1.0f)};
    // Entry i belongs to the matrix at the same place, so bones 0 and 2 both follow node 0 and
    // differ in scale alone.
    skin.nodes = {0, 1, 0, 9};
    struct Weight {
        std::uint32_t vertex;
        std::uint32_t bone;
        float weight;
    };
    const Weight weights[] = {
        {0, 0, 1.0f},  {1, 0, 0.5f},
        {1, 1, 0.5f},  {2, 2, 0.25f},  // not normalised: a quarter of the way
        {3, 3, 1.0f},                  // bone without matrix
        {4, 7, 1.0f},                  // no such bone
        {20, 0, 1.0f},                 // no such vertex
    };
    // The three lists run in parallel and are read together: entry i names a vertex, a bone and a
    // weight.
    for (const auto& w : weights) {
        skin.vertex_indices.push_back(w.vertex);
        skin.bone_indices.push_back(w.bone);
        skin.weights.push_back(w.weight);
    }
    // A last weight entry without its weight counts for nothing.
    skin.vertex_indices.push_back(0);
    skin.bone_indices.push_back(1);
    m.skin = skin;
    b.add_object({m});
    // The same skinned mesh again, now on an object attached to node 0, which moves by (10, 0, 0).
    b.add_object({m}, 0);

    const auto parts = shape_detail_meshes(b.shape, 0);
    ASSERT_EQ(parts.size(), 2u);
    const auto& p = parts[0];
    ASSERT_EQ(p.source_vertices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    const float h = std::sqrt(0.5f);
    // Bone 0 leaves (1, 0, 0) as it is and node 0 adds 10. Had the incomplete last entry been
    // counted, bone 1 would have pulled this vertex away.
    expect_near(p.positions[0], {11.0f, 0.0f, 0.0f});
    expect_near(p.normals[0], kUp);
    // Half of (10, 1, 0) plus half of (1, 5, 0).
    expect_near(p.positions[1], {5.5f, 3.0f, 0.0f});
    // Half of (1, 0, 0) and half of its turned copy (0, -1, 0) sum to (0.5, -0.5, 0), which has
    // length h and is scaled to length 1.
    expect_near(p.normals[1], {h, -h, 0.0f});
    // A quarter of (12, 2, 2); the normal is scaled back to length 1.
    expect_near(p.positions[2], {3.0f, 0.5f, 0.5f});
    expect_near(p.normals[2], kUp);
    // Untouched: rest position and normal.
    EXPECT_EQ(p.positions[3], m.vertices[3]);
    EXPECT_EQ(p.positions[4], m.vertices[4]);
    EXPECT_EQ(p.normals[3], kUp);

    // The object's node moves the skinned mesh once more.
    expect_near(parts[1].positions[0], {21.0f, 0.0f, 0.0f});
    expect_near(parts[1].positions[3], {12.0f, 0.0f, 0.0f});
}

// The mesh is of the skin kind but has no skin set, so it must come through with its vertices and
// normals unchanged and not be dropped.
TEST(ShapeMeshes, SkinWithoutSkinDataKeepsItsVertices) {
    ShapeMesh m = grid_mesh(3, MeshKind::Skin);
    add_primitive(m, PrimitiveKind::Triangles, 0, {0, 1, 2});
    ShapeBuilder b;
    b.add_object({m});
    const auto parts = shape_detail_meshes(b.shape, 0);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].positions, m.vertices);
    EXPECT_EQ(parts[0].normals, m.normals);
}

}  // namespace
}  // namespace kr::assets
