#include "game/statics.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/transform_text.h"
#include "support/dts_writer.h"
#include "support/expect_near.h"
#include "support/temp_dir.h"

namespace kr::game {
namespace {

using assets::MeshKind;
using assets::Point3;
using assets::Shape;
using assets::ShapeMesh;

using test::expect_near;

ShapeMesh mesh_of(std::vector<Point3> vertices, std::vector<std::uint32_t> indices,
                  MeshKind kind = MeshKind::Standard) {
    ShapeMesh m;
    m.kind = kind;
    if (kind == MeshKind::Decal || kind == MeshKind::Null) {
        return m;  // the reader gives these kinds no lists
    }
    m.vertices = std::move(vertices);
    m.normals.assign(m.vertices.size(), Point3{0, 0, 1});
    m.encoded_normals.assign(m.vertices.size(), 0);
    m.indices = std::move(indices);
    m.primitives = {test::make_primitive(0, static_cast<std::uint32_t>(m.indices.size()), 0)};
    m.frame_count = 1;
    m.material_frame_count = 1;
    return m;
}

// The unit cube's corners; corner i has x = bit 0, y = bit 1, z = bit 2.
std::vector<Point3> cube_corners() {
    std::vector<Point3> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back({static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                     static_cast<float>((i >> 2) & 1)});
    }
    return v;
}

// Two triangles per face, wound so that the stored (first, third, second)
// order makes every normal point out of the cube.
std::vector<std::uint32_t> cube_indices() {
    return {0, 1, 2, 1, 3, 2,   // z = 0
            4, 6, 5, 5, 6, 7,   // z = 1
            0, 4, 1, 1, 4, 5,   // y = 0
            2, 3, 6, 3, 7, 6,   // y = 1
            0, 2, 4, 2, 6, 4,   // x = 0
            1, 5, 3, 3, 5, 7};  // x = 1
}

// A prop: one object "box" on node "prop" (below "root"), its mesh the unit
// cube, drawn by a visible level and by a collision level named `collision`.
Shape box_prop(const std::string& collision = "Collision-1") {
    Shape s;
    s.names = {"root", "prop", "box", "detail64", collision};
    s.nodes = {
        {"root", std::nullopt, assets::Quat{}, {0.0f, 0.0f, 1.0f}},
        {"prop", 0u, assets::Quat{}, {2.0f, 0.0f, 0.0f}},
    };
    s.objects = {{"box", 1u, 0, 1, 1.0f}};
    s.sub_shapes = {{0, 2, 0, 1}};
    s.details = {{"detail64", 0, 0, 64.0f, {}}, {collision, 0, 0, -1.0f, {}}};
    s.meshes = {mesh_of(cube_corners(), cube_indices())};
    s.bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    return s;
}

TEST(StaticCollisionMesh, TakesOnlyLevelsWhoseNameStartsWithCollision) {
    struct Case {
        const char* name;
        bool collides;
    };
    const Case kCases[] = {
        {"Collision-1", true}, {"COLLISION", true}, {"collision2", true},  {"collisio", false},
        {"col-1", false},      {"detail0", false},  {" collision", false}, {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Shape s = box_prop(c.name);
        s.details.erase(s.details.begin());  // only the level under test
        const CollisionMesh mesh = build_static_collision_mesh(s);
        EXPECT_EQ(mesh.triangles.size(), c.collides ? 12u : 0u);
    }
}

TEST(StaticCollisionMesh, PlacesCornersByNodePoseInFirstThirdSecondOrder) {
    const CollisionMesh mesh = build_static_collision_mesh(box_prop());
    ASSERT_EQ(mesh.triangles.size(), 12u);
    // The file's triple (0, 1, 2), moved by root (0, 0, 1) and prop (2, 0, 0).
    const Triangle first{Point3{2, 0, 1}, Point3{2, 1, 1}, Point3{3, 0, 1}};
    EXPECT_EQ(mesh.triangles[0], first);
    // The stored bounds, widened to hold the placed cube.
    EXPECT_EQ(mesh.bounds, (Bounds{{-0.5f, -0.5f, -0.5f}, {3, 1, 2}}));
}

TEST(StaticCollisionMesh, ObjectWithoutUsableNodeKeepsItsOwnFrame) {
    const std::optional<std::uint32_t> kNodes[] = {std::nullopt, 2u, 1000u};
    for (const auto& node : kNodes) {
        SCOPED_TRACE(node ? std::to_string(*node) : "none");
        Shape s = box_prop();
        s.objects[0].node = node;
        const CollisionMesh mesh = build_static_collision_mesh(s);
        ASSERT_EQ(mesh.triangles.size(), 12u);
        EXPECT_EQ(mesh.triangles[0], (Triangle{Point3{0, 0, 0}, Point3{0, 1, 0}, Point3{1, 0, 0}}));
    }
}

TEST(StaticCollisionMesh, ObjectDetailPicksTheMeshAndSkipsDecalNullAndMissing) {
    // The object's meshes: standard cube, decal, null, sorted cube.
    struct Case {
        std::int32_t object_detail;
        std::size_t triangles;
    };
    const Case kCases[] = {{0, 12}, {1, 0}, {2, 0}, {3, 12}, {4, 0}, {-1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.object_detail);
        Shape s = box_prop();
        s.meshes = {mesh_of(cube_corners(), cube_indices()), mesh_of({}, {}, MeshKind::Decal),
                    mesh_of({}, {}, MeshKind::Null),
                    mesh_of(cube_corners(), cube_indices(), MeshKind::Sorted)};
        s.objects[0].mesh_count = 4;
        s.details[1].object_detail = c.object_detail;
        EXPECT_EQ(build_static_collision_mesh(s).triangles.size(), c.triangles);
    }
    // A mesh index past the mesh list (the reader refuses such a file).
    Shape s = box_prop();
    s.objects[0].first_mesh = 1;
    EXPECT_TRUE(build_static_collision_mesh(s).triangles.empty());
}

TEST(StaticCollisionMesh, DropsTrianglesOutsideTheFirstFrame) {
    Shape s = box_prop();
    // Two frames of three vertices; a triple reaching into frame two or past
    // the list is dropped, the others keep their order.
    s.meshes = {mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}, {9, 9, 8}, {9, 8, 9}},
                        {0, 1, 2, 0, 1, 3, 2, 1, 0, 5, 4, 3, 0, 1, 7})};
    s.meshes[0].verts_per_frame = 3;
    const CollisionMesh mesh = build_static_collision_mesh(s);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[1][0], (Point3{2, 1, 1}));  // triple (2, 1, 0)
    EXPECT_EQ(mesh.bounds.max, (Point3{3, 1, 1}));       // frame two never counts

    // Without a frame count every vertex is used.
    s.meshes[0].verts_per_frame = 0;
    EXPECT_EQ(build_static_collision_mesh(s).triangles.size(), 4u);
}

TEST(StaticCollisionMesh, ShapeWithoutCollisionLevelKeepsItsBounds) {
    Shape s = box_prop();
    s.details.pop_back();
    const CollisionMesh mesh = build_static_collision_mesh(s);
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_EQ(mesh.bounds, (Bounds{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}));
}

TEST(StaticCollider, CopiesTrianglesIntoWorldWithOutwardNormals) {
    auto mesh = std::make_shared<const CollisionMesh>(build_static_collision_mesh(box_prop()));
    // Turned by −90 degrees about z (x goes to −y), scaled by 2, moved.
    const Transform t = compose_transform({10, 20, 30}, {0, 0, 1, 90}, {2, 2, 2});
    const StaticCollider c = build_static_collider(mesh, t);
    EXPECT_EQ(c.mesh, mesh);
    EXPECT_FALSE(c.owner.has_value());
    ASSERT_EQ(c.triangles.size(), mesh->triangles.size());
    ASSERT_EQ(c.normals.size(), c.triangles.size());
    EXPECT_EQ(collider_triangle_count(c), 12u);

    // Mesh corner (2, 0, 1) lands at (10, 20, 30) + 2 × (0, −2, 1).
    expect_near(c.triangles[0][0], {10, 16, 32});
    for (std::size_t i = 0; i < c.triangles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.triangles[i], transform_triangle(mesh->triangles[i], t));
        const Point3& n = c.normals[i];
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
    }
    // The cube's z = 0 face points down; its x = 1 face now points along −y.
    expect_near(c.normals[0], {0, 0, -1});
    expect_near(c.normals[10], {0, -1, 0});
    // The cube spans x 2..3, y 0..1, z 1..2 in the mesh.
    expect_near(c.box.min, {10, 14, 32});
    expect_near(c.box.max, {12, 16, 34});
}

TEST(StaticCollider, DegenerateTriangleKeepsItsPlaceWithZeroNormal) {
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->triangles = {
        {Point3{0, 0, 0}, Point3{0, 0, 0}, Point3{1, 0, 0}},  // two equal corners
        {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{2, 0, 0}},  // on one line
        {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}},
    };
    const StaticCollider c = build_static_collider(mesh, compose_transform({}, {}, {}));
    ASSERT_EQ(c.triangles.size(), 3u);
    EXPECT_EQ(c.normals, (std::vector<Point3>{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(c.box, (Bounds{{0, 0, 0}, {2, 1, 0}}));
}

TEST(StaticCollider, WithoutTrianglesTakesThePlacedShapeBounds) {
    Shape s = box_prop();
    s.details.pop_back();
    auto mesh = std::make_shared<const CollisionMesh>(build_static_collision_mesh(s));
    const Transform t = compose_transform({1, 2, 3}, {}, {2, 4, 6});
    const StaticCollider c = build_static_collider(mesh, t);
    EXPECT_TRUE(c.triangles.empty());
    EXPECT_EQ(collider_triangle_count(c), 0u);
    EXPECT_EQ(c.box, (Bounds{{0, 0, 0}, {2, 4, 6}}));
}

TEST(StaticCollider, TriangleCountIsTheShorterList) {
    StaticCollider c;
    c.triangles.resize(3);
    c.normals.resize(2);
    EXPECT_EQ(collider_triangle_count(c), 2u);
    c.normals.resize(5);
    EXPECT_EQ(collider_triangle_count(c), 3u);
}

TEST(TransformBox, BoundsEveryTransformedCorner) {
    const Bounds box{{0, 0, 0}, {1, 2, 3}};
    // x goes to −y and y to x: the box spans x 0..2, y −1..0.
    const Bounds turned = transform_box(box, compose_transform({5, 0, 0}, {0, 0, 1, 90}, {}));
    expect_near(turned.min, {5, -1, 0});
    expect_near(turned.max, {7, 0, 3});
    // A mirror swaps min and max on its axis; the result is still ordered.
    const Bounds mirrored = transform_box(box, compose_transform({}, {}, {-1, 1, 1}));
    EXPECT_EQ(mirrored, (Bounds{{-1, 0, 0}, {0, 2, 3}}));
}

TEST(Bounds, OverlapIsInclusiveOnEveryAxis) {
    const Bounds a{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        const char* what;
        Bounds b;
        bool overlap;
    };
    const Case kCases[] = {
        {"inside", {{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}}, true},
        {"around", {{-1, -1, -1}, {2, 2, 2}}, true},
        {"touching x", {{1, 0, 0}, {2, 1, 1}}, true},
        {"touching corner", {{-1, -1, -1}, {0, 0, 0}}, true},
        {"apart in x", {{1.5f, 0, 0}, {2, 1, 1}}, false},
        {"apart in y", {{0, -2, 0}, {1, -0.5f, 1}}, false},
        {"apart in z", {{0, 0, 1.001f}, {1, 1, 2}}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bounds_overlap(a, c.b), c.overlap);
        EXPECT_EQ(bounds_overlap(c.b, a), c.overlap);
    }
}

class LoadShape : public test::TempDirTest {};

TEST_F(LoadShape, FindsTheFileIgnoringCaseAndBuildsItsMesh) {
    std::filesystem::create_directories(dir_ / "Shapes");
    write(dir_ / "Shapes" / "Box.DTS", test::write_dts(box_prop()).bytes);
    const std::filesystem::path folder = dir_ / "missions";

    const std::optional<Shape> shape = load_shape(dir_, folder, "shapes\\box.dts");
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(build_static_collision_mesh(*shape).triangles.size(), 12u);

    // A "./" reference is read below the folder.
    std::filesystem::create_directories(folder);
    write(folder / "local.dts", test::write_dts(box_prop()).bytes);
    EXPECT_TRUE(load_shape(dir_, folder, "./LOCAL.dts").has_value());
    EXPECT_FALSE(load_shape(dir_, folder, "local.dts").has_value());
}

TEST_F(LoadShape, GivesNothingForAnyFailure) {
    std::filesystem::create_directories(dir_ / "shapes");
    std::string truncated = test::write_dts(box_prop()).bytes;
    truncated.resize(truncated.size() / 2);
    write(dir_ / "shapes" / "broken.dts", truncated);
    write(dir_ / "shapes" / "box.dts", test::write_dts(box_prop()).bytes);
    std::filesystem::create_directories(dir_ / "shapes" / "folder.dts");

    const char* kNames[] = {"shapes/missing.dts", "shapes/broken.dts", "shapes/folder.dts",
                            "shapes/../shapes/box.dts", ""};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load_shape(dir_, dir_, name).has_value());
    }
}

}  // namespace
}  // namespace kr::game
