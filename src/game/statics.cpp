/*
 * Turns shape files into the placed triangles, normals and boxes that collision searches read.
 * load_shape reads a shape, build_static_collision_mesh gathers its collision triangles in the
 * shape's own frame, and build_static_collider copies them into world space for one placement. A
 * collider's triangles, normals and triangle_boxes are built index for index, so a change that
 * drops an entry from one list must drop it from the others. Boxes are mostly grown corner by
 * corner from an inverted empty box.
 */
#include "game/statics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "assets/dts_mesh.h"
#include "assets/layout.h"
#include "assets/shape.h"
#include "platform/ascii.h"
#include "platform/file_read.h"

namespace kr::game {
namespace {

using assets::Point3;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Min above max on every axis, so the first corner widened into it sets both ends, and is_empty
// can tell that nothing was added.
constexpr Bounds kEmptyBounds{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};

// The box's own value is the first argument of std::min and std::max, which return it when the
// comparison is false, so a NaN coordinate leaves that side as it was.
void widen(Bounds& box, const Point3& p) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

// Strictly above, so a flat box, such as that of a level floor with equal z ends, does not count
// as empty.
bool is_empty(const Bounds& box) {
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

// "collision" is nine letters, so the prefix test also demands the length.
bool is_collision_level(const assets::DetailLevel& level) {
    return starts_with_ignore_ascii_case(level.name, "collision");
}

}  // namespace

std::optional<assets::Shape> load_shape(const std::filesystem::path& root,
                                        const std::filesystem::path& folder,
                                        std::string_view file_name) {
    const Result<std::filesystem::path> joined = assets::join_asset_path(root, folder, file_name);
    if (!joined.ok()) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> found = assets::resolve_asset_path(*joined);
    // A folder of that name is no shape; reading one would also throw out
    // of the file reader.
    std::error_code ec;
    // The error_code overload reports a failed file query as false instead of throwing, so such a
    // path also ends as no shape.
    if (!found || !std::filesystem::is_regular_file(*found, ec)) {
        return std::nullopt;
    }
    const Result<std::string> bytes = platform::read_whole_file(*found);
    if (!bytes.ok()) {
        return std::nullopt;
    }
    Result<assets::Shape> shape = assets::read_dts(std::string_view(*bytes));
    if (!shape.ok()) {
        return std::nullopt;
    }
    // The dereferenced result is an lvalue, so without the move the whole shape would be copied
    // into the optional.
    return std::move(*shape);
}

CollisionMesh build_static_collision_mesh(const assets::Shape& shape) {
    const std::vector<assets::NodeTransform> nodes = assets::shape_default_node_transforms(shape);
    CollisionMesh out;
    // Starting from the stored bounds means the triangles can only enlarge them, and a shape
    // without collision triangles still has a box for build_static_collider to fall back on.
    out.bounds = {shape.bounds.min, shape.bounds.max};
    std::vector<Point3> corners;
    for (std::size_t d = 0; d < shape.details.size(); ++d) {
        const assets::DetailLevel& level = shape.details[d];
        if (!is_collision_level(level)) {
            continue;
        }
        const std::int32_t k = level.object_detail;
        const assets::ObjectRange range = assets::detail_object_range(shape, d);
        for (std::size_t o = range.first; o < range.end; ++o) {
            const assets::ShapeObject& object = shape.objects[o];
            // The sign is tested before the cast, which would turn -1 into a huge index. An object
            // with 2 meshes takes part for k of 0 or 1 and is skipped for 2.
            if (k < 0 || static_cast<std::uint32_t>(k) >= object.mesh_count) {
                continue;
            }
            // The reader refuses such a shape; one built in memory may still
            // hold it, and then the object has no collision mesh.
            const std::uint64_t mesh_index =
                std::uint64_t{object.first_mesh} + static_cast<std::uint32_t>(k);
            // The sum is held in 64 bits, so it cannot wrap round to a low index that would pass
            // this test.
            if (mesh_index >= shape.meshes.size()) {
                continue;
            }
            const assets::ShapeMesh& mesh = shape.meshes[static_cast<std::size_t>(mesh_index)];
            if (mesh.kind == assets::MeshKind::Decal || mesh.kind == assets::MeshKind::Null) {
                continue;
            }
            // An object with no node, or with a node index past the list, is taken as already
            // standing in the shape's frame.
            const assets::NodeTransform& pose = object.node && *object.node < nodes.size()
                                                    ? nodes[*object.node]
                                                    : assets::kIdentityTransform;
            // Each vertex of the frame is posed once here, and the triangles then pick corners by
            // index, since neighbours often share them.
            const std::size_t n = assets::frame_vertex_count(mesh);
            corners.clear();
            corners.reserve(n);
            for (std::size_t v = 0; v < n; ++v) {
                corners.push_back(assets::transform_point(pose, mesh.vertices[v]));
            }
            for (const assets::Triangle& t : assets::collect_collision_triangles(mesh)) {
                // corners holds exactly n points, so this must come before the lookups below.
                if (t[0] >= n || t[1] >= n || t[2] >= n) {
                    continue;
                }
                // Swapping the last two corners turns the normal round: (0,0,0), (1,0,0), (0,1,0)
                // in the file is stored as (0,0,0), (0,1,0), (1,0,0), whose normal is (0, 0, -1).
                const Triangle tri{corners[t[0]], corners[t[2]], corners[t[1]]};
                for (const Point3& p : tri) {
                    widen(out.bounds, p);
                }
                out.triangles.push_back(tri);
            }
        }
    }
    return out;
}

// transform_box writes this same sum out by hand, so a change to the order of the additions must
// be made in both, or their results can differ in the last bits.
Point3 transform_point(const Transform& m, const Point3& p) {
    return {
        m[0].x * p.x + m[1].x * p.y + m[2].x * p.z + m[3].x,
        m[0].y * p.x + m[1].y * p.y + m[2].y * p.z + m[3].y,
        m[0].z * p.x + m[1].z * p.y + m[2].z * p.z + m[3].z,
    };
}

Bounds transform_box(const Bounds& box, const Transform& transform) {
    // Corner i takes x from max when bit 0 is set, y by bit 1, z by bit 2.
    // Each of its coordinates is the sum transform_point takes, in the same
    // order, ((a + b) + c) + t; a, b and c have two values each over the
    // eight corners, and a + b four, so those are taken once.
    std::array<Point3, 8> corners;
    // The member pointer picks the axis, so one body fills x, y and z of all eight corners in
    // three calls.
    const auto coordinate = [&](float Point3::*axis) {
        const float a[2] = {transform[0].*axis * box.min.x, transform[0].*axis * box.max.x};
        const float b[2] = {transform[1].*axis * box.min.y, transform[1].*axis * box.max.y};
        const float c[2] = {transform[2].*axis * box.min.z, transform[2].*axis * box.max.z};
        const float t = transform[3].*axis;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                const float ab = a[i] + b[j];
                // The shift binds tighter than the or: i = 1 and j = 0 fill corner 1 here and
                // corner 5 below, both with max x and min y, and differing in z.
                corners[static_cast<std::size_t>(i | j << 1)].*axis = (ab + c[0]) + t;
                corners[static_cast<std::size_t>(i | j << 1 | 4)].*axis = (ab + c[1]) + t;
            }
        }
    };
    coordinate(&Point3::x);
    coordinate(&Point3::y);
    coordinate(&Point3::z);
    Bounds out = kEmptyBounds;
    // All eight corners are needed because a transform can swap the ends: an x column of (-1, 0,
    // 0) takes x from 2..5 to -5..-2.
    for (const Point3& corner : corners) {
        widen(out, corner);
    }
    return out;
}

Triangle transform_triangle(const Triangle& triangle, const Transform& transform) {
    return {transform_point(transform, triangle[0]), transform_point(transform, triangle[1]),
            transform_point(transform, triangle[2])};
}

std::vector<Point3> triangle_normals(const std::vector<Triangle>& triangles) {
    std::vector<Point3> out;
    out.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        const Point3 e1{t[1].x - t[0].x, t[1].y - t[0].y, t[1].z - t[0].z};
        const Point3 e2{t[2].x - t[0].x, t[2].y - t[0].y, t[2].z - t[0].z};
        const Point3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                       e1.x * e2.y - e1.y * e2.x};
        // Corners (0,0,0), (2,0,0), (0,2,0) give n = (0, 0, 4) and inv = 0.25, hence (0, 0, 1). No
        // area gives an infinite inv, and a squared length that overflows gives 0; the test below
        // turns away both, and NaN as well.
        const float inv = 1.0f / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!(std::isfinite(inv) && inv > 0.0f)) {
            // A zero normal still takes a place, so that normal i stays with triangle i.
            out.push_back({});
            continue;
        }
        out.push_back({n.x * inv, n.y * inv, n.z * inv});
    }
    return out;
}

StaticCollider build_static_collider(std::shared_ptr<const CollisionMesh> mesh,
                                     const Transform& transform) {
    StaticCollider out;
    out.transform = transform;
    // Without a mesh the collider has no triangles and its box stays empty, which
    // build_static_grid files under unplaced.
    if (mesh) {
        out.triangles.reserve(mesh->triangles.size());
        for (const Triangle& t : mesh->triangles) {
            out.triangles.push_back(transform_triangle(t, transform));
        }
    }
    // Taken from the placed triangles, not turned from mesh normals, so they stay unit length and
    // perpendicular under a scaling transform.
    out.normals = triangle_normals(out.triangles);
    out.triangle_boxes.reserve(out.triangles.size());
    for (const Triangle& t : out.triangles) {
        out.triangle_boxes.push_back(triangle_box(t));
    }
    // Fitted to the world corners, this box is often tighter than the mesh bounds' eight corners
    // would give on a rotated placement.
    out.box = kEmptyBounds;
    for (const Triangle& t : out.triangles) {
        for (const Point3& p : t) {
            widen(out.box, p);
        }
    }
    if (is_empty(out.box) && mesh) {
        out.box = transform_box(mesh->bounds, transform);
    }
    // Moved from last, because the steps above still read through mesh.
    out.mesh = std::move(mesh);
    return out;
}

Bounds triangle_box(const Triangle& t) {
    // Starts from a corner, not from kEmptyBounds, so an axis on which all three corners are NaN
    // stays NaN; with values NaN, 2 and 5 it becomes 2..5.
    Bounds box{t[0], t[0]};
    for (std::size_t i = 1; i < 3; ++i) {
        box.min.x = std::fmin(box.min.x, t[i].x);
        box.min.y = std::fmin(box.min.y, t[i].y);
        box.min.z = std::fmin(box.min.z, t[i].z);
        box.max.x = std::fmax(box.max.x, t[i].x);
        box.max.y = std::fmax(box.max.y, t[i].y);
        box.max.z = std::fmax(box.max.z, t[i].z);
    }
    return box;
}

std::size_t collider_triangle_count(const StaticCollider& collider) {
    // Every index below this is valid in both lists, even for a collider filled by hand: 12
    // triangles with 10 normals count as 10.
    return std::min(collider.triangles.size(), collider.normals.size());
}

}  // namespace kr::game
