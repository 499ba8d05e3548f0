#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/dts.h"
#include "game/transform_text.h"
#include "game/vec.h"

// The solid part of the world that never moves: props, power-ups, pads,
// volcanoes. A shape's collision triangles are taken once, in the shape's
// default pose, and shared by every placement of it; each placement then
// copies them into world space once, so traces and tank movement test world
// triangles without transforming anything. Everything here is plain 32-bit
// float arithmetic in a fixed order: the server and a predicting client get
// the same bits.
namespace kr::game {

// An axis-aligned box, inclusive on every side.
struct Bounds {
    assets::Point3 min;
    assets::Point3 max;
    bool operator==(const Bounds&) const = default;
};

inline Vec3 bounds_centre(const Bounds& box) {
    return (box.min + box.max) * 0.5f;
}

// Three corners in space (not vertex indices, unlike assets::Triangle).
using Triangle = std::array<assets::Point3, 3>;

// The collision triangles of one shape in its own frame, default pose
// applied; shared by every collider made from it.
struct CollisionMesh {
    std::vector<Triangle> triangles;
    // The shape's stored bounds, widened to hold every triangle corner.
    Bounds bounds;
};

// One placement of a collision mesh.
struct StaticCollider {
    Transform transform{};
    // World-space box of `triangles`; the placed mesh bounds when there are
    // no triangles.
    Bounds box;
    std::shared_ptr<const CollisionMesh> mesh;
    // The map object this collider belongs to; none for props.
    std::optional<std::uint32_t> owner;
    std::vector<Triangle> triangles;
    // One per world triangle: its unit normal, or (0, 0, 0) when degenerate.
    std::vector<assets::Point3> normals;
    // One per world triangle: its triangle_box, taken once for every search
    // that tests the triangles against a box.
    std::vector<Bounds> triangle_boxes;
};

// The shape `file_name` below `folder` (a "./" reference) or below `root`
// (any other), found ignoring letter case, a mod's copy first. None when the
// path is refused, the file is missing or unreadable, or it is not a valid
// shape; the caller decides what a missing shape means.
std::optional<assets::Shape> load_shape(const std::filesystem::path& root,
                                        const std::filesystem::path& folder,
                                        std::string_view file_name);

// The triangles of every detail level whose name starts with "collision"
// (ASCII case ignored), each object's mesh chosen by the level's object
// detail, in the shape's default pose. Decal and null meshes give nothing; a
// triangle with a corner outside the mesh's first frame, and an object whose
// chosen mesh does not exist, are left out. Corners are stored in the order
// (first, third, second) of the file's triple, which sets the winding the
// normals follow.
CollisionMesh build_static_collision_mesh(const assets::Shape& shape);

// The mesh placed by `transform`, its triangles and normals in world space;
// `owner` is left empty for the caller to set.
StaticCollider build_static_collider(std::shared_ptr<const CollisionMesh> mesh,
                                     const Transform& transform);

// column0·p.x + column1·p.y + column2·p.z + column3, summed in that order.
assets::Point3 transform_point(const Transform& transform, const assets::Point3& p);

// The box of the eight transformed corners of `box`.
Bounds transform_box(const Bounds& box, const Transform& transform);

Triangle transform_triangle(const Triangle& triangle, const Transform& transform);

// (b − a) × (c − a) of each triangle (a, b, c) times the reciprocal of its
// length; (0, 0, 0) when that reciprocal is not a finite positive number.
std::vector<assets::Point3> triangle_normals(const std::vector<Triangle>& triangles);

// On every axis each box's max is at least the other's min; touching boxes
// overlap. Inline: the searches test it for every collider and triangle.
inline bool bounds_overlap(const Bounds& a, const Bounds& b) {
    return a.max.x >= b.min.x && b.max.x >= a.min.x && a.max.y >= b.min.y && b.max.y >= a.min.y &&
           a.max.z >= b.min.z && b.max.z >= a.min.z;
}

// The box of the triangle's corners by fmin and fmax, so that a NaN
// coordinate gives way to the others.
Bounds triangle_box(const Triangle& triangle);

// The triangle_box of triangle `t` of the collider: the one built with it,
// or taken now for a collider put together without them.
inline Bounds collider_triangle_box(const StaticCollider& collider, std::size_t t) {
    if (t < collider.triangle_boxes.size()) {
        return collider.triangle_boxes[t];
    }
    return triangle_box(collider.triangles[t]);
}

// The triangles a collider holds for traces and movement: the shorter of its
// triangle and normal lists.
std::size_t collider_triangle_count(const StaticCollider& collider);

}  // namespace kr::game
