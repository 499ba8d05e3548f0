/*
 * Builds each prop twice, as a jagged mesh to be drawn and a plain solid for collision. Both are
 * gathered as loose triangles from ring-sided solids, turned into meshes with bounds and
 * primitives, and tied together by a shape whose tables refer to one another by index. One random
 * stream seeded by the lower-case path gives the size first and then the rim points, so the order
 * of the calls decides the form.
 */
#include "standin_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/shape.h"
#include "content_files.h"
#include "platform/ascii.h"
#include "standin_seed.h"
#include "support/dts_writer.h"

namespace kr::standin {

namespace {

using assets::Point2;
using assets::Point3;

constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kWrap = 0x3;  // the texture repeats in s and t
// The material word of the collision triangles; the drawn ones pass 0 or 1, an index into the
// shape's material list.
constexpr std::uint32_t kCollision = 0x10000000u;

Point3 minus(Point3 a, Point3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Triangles share no vertices, so each keeps its own flat normal. The three vertex arrays grow
// together and one index serves them all.
struct Soup {
    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<Point2> uvs;
    // (material word, indices) in the order drawn.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> groups;

    void triangle(std::uint32_t material, Point3 a, Point3 b, Point3 c) {
        const Point3 u = minus(b, a);
        const Point3 v = minus(c, a);
        Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A triangle without area has no direction; it gets an upward normal instead of a division
        // by zero.
        n = l > 0 ? Point3{n.x / l, n.y / l, n.z / l} : Point3{0, 0, 1};
        // Only the last group is extended, so returning to an earlier material opens a new group
        // and keeps the drawing order.
        if (groups.empty() || groups.back().first != material) {
            groups.push_back({material, {}});
        }
        const auto base = static_cast<std::uint32_t>(positions.size());
        for (const Point3& p : {a, b, c}) {
            positions.push_back(p);
            normals.push_back(n);
            // Texture coordinates are projected from the position and may leave 0..1, which is why
            // the materials wrap.
            uvs.push_back({p.x * 0.5f + p.y * 0.25f, p.z * 0.5f});
        }
        // The file winds its triangles the other way round.
        groups.back().second.insert(groups.back().second.end(), {base, base + 2, base + 1});
    }
};

// A ring-sided solid from radius r0 at z0 to r1 at z1 (r1 0 for a cone),
// each rim point pushed out by up to `jag` of its radius.
void frustum(Soup& s, std::uint32_t material, int sides, float z0, float r0, float z1, float r1,
             float jag, content::Rng& rng) {
    std::vector<Point3> low;
    std::vector<Point3> high;
    for (int i = 0; i < sides; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        // One factor serves both rims, so a side's lower and upper points stay on the same
        // bearing. It is drawn even when `jag` is 0, which still advances the stream.
        const auto k = static_cast<float>(1.0 + rng.between(-jag, jag));
        low.push_back({r0 * k * std::cos(a), r0 * k * std::sin(a), z0});
        high.push_back({r1 * k * std::cos(a), r1 * k * std::sin(a), z1});
    }
    const Point3 bottom{0, 0, z0};
    const Point3 top{0, 0, z1};
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        // Corners run counter-clockwise seen from outside, so the computed normals point outward.
        s.triangle(material, low[i], low[j], high[j]);
        // With r1 at 0 the upper rim collapses into the tip, and these two triangles would have no
        // area. A cone therefore has two triangles a side, other solids four.
        if (r1 > 0) {
            s.triangle(material, low[i], high[j], high[i]);
            s.triangle(material, top, high[i], high[j]);
        }
        s.triangle(material, bottom, low[j], low[i]);
    }
}

assets::ShapeMesh to_mesh(const Soup& s) {
    assets::ShapeMesh m;
    m.kind = assets::MeshKind::Standard;
    m.vertices = s.positions;
    m.normals = s.normals;
    m.encoded_normals.assign(s.positions.size(), 0);
    m.tverts = s.uvs;
    for (const auto& [material, indices] : s.groups) {
        const auto start = static_cast<std::uint32_t>(m.indices.size());
        m.indices.insert(m.indices.end(), indices.begin(), indices.end());
        m.primitives.push_back(
            test::make_primitive(start, static_cast<std::uint32_t>(indices.size()), material));
    }
    const float inf = std::numeric_limits<float>::infinity();
    // The box starts inside out so that the first vertex sets both ends; the soup must hold at
    // least one triangle.
    assets::Box3 box{{inf, inf, inf}, {-inf, -inf, -inf}};
    for (const Point3& p : m.vertices) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
    m.bounds = box;
    m.center = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                (box.min.z + box.max.z) * 0.5f};
    // The radius is measured from the box's centre, so the centre has to be set before this loop.
    for (const Point3& p : m.vertices) {
        const Point3 d = minus(p, m.center);
        m.radius = std::max(m.radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    m.frame_count = 1;
    m.material_frame_count = 1;
    m.verts_per_frame = static_cast<std::int32_t>(m.vertices.size());
    return m;
}

std::uint32_t triangles(const Soup& s) {
    std::uint32_t n = 0;
    for (const auto& group : s.groups) {
        n += static_cast<std::uint32_t>(group.second.size() / 3);
    }
    return n;
}

// The world folder's pictures a prop of that name wears.
std::vector<std::string> prop_materials(std::string_view folder, std::string_view name) {
    if (name.starts_with("tree")) {
        if (folder == "green") {
            return {"treegreen01bark", "treegreen01branch"};
        }
        // Trees need two entries because the crown uses material 1; outside the green world the
        // bark fills both places.
        return {"treeblue01bark", "treeblue01bark"};
    }
    if (name == "bones") {
        return {"dragonbone"};
    }
    if (name == "fishbones") {
        return {"fishbone"};
    }
    if (folder == "red") {
        return {"obsidian"};
    }
    return {folder == "green" ? "rockgreen01" : "rockblue01"};
}

}  // namespace

std::string prop_shape(std::string_view game_path) {
    const std::string lower = to_ascii_lower(game_path);
    const std::size_t slash = lower.rfind('/');
    // For "x/green/Tree01.dts" this gives folder "green" and name "tree01". With a single slash
    // the search finds nothing, and adding 1 to npos wraps to 0, the start of the path.
    const std::size_t folder_slash = lower.rfind('/', slash - 1);
    const std::string folder = lower.substr(folder_slash + 1, slash - folder_slash - 1);
    std::string name = lower.substr(slash + 1);
    name = name.substr(0, name.rfind('.'));

    content::Rng rng(path_seed(lower));
    const std::vector<std::string> materials = prop_materials(folder, name);
    Soup look;
    Soup solid;
    if (name.starts_with("tree")) {
        const auto height = static_cast<float>(rng.between(6, 10));
        // The trunk ends above the crown's base so that no gap shows: at height 10 it reaches 4.5
        // while the crown starts at 3. The solid is a thin column of full height, leaving the
        // wider crown out of collision.
        frustum(look, 0, 6, 0, 0.35f, height * 0.45f, 0.25f, 0.05, rng);
        frustum(look, 1, 8, height * 0.3f, height * 0.3f, height, 0, 0.15, rng);
        frustum(solid, kCollision, 6, 0, 0.4f, height, 0.3f, 0, rng);
    } else {
        const auto size = static_cast<float>(rng.between(1.5, 4));
        frustum(look, 0, 7, -0.3f, size, size * 0.9f, size * 0.45f, 0.25, rng);
        frustum(solid, kCollision, 6, -0.3f, size, size * 0.9f, size * 0.45f, 0, rng);
    }

    assets::Shape s;
    s.names = {"root", name, "col", "detail64", "collision-1"};
    s.nodes = {{"root", std::nullopt, assets::Quat{}, Point3{}}};
    // An object's numbers give its first mesh and mesh count, one mesh per detail. "col" starts at
    // mesh 1, so it has the null mesh in the drawn detail and the solid in the collision detail;
    // reordering `s.meshes` would break this.
    s.objects = {{name, 0u, 0, 1, 1.0f}, {"col", 0u, 1, 2, 1.0f}};
    s.sub_shapes = {{0, 1, 0, 2}};
    s.details = {{"detail64", 0, 0, 64.0f, {triangles(look), 0.0f, 0}},
                 {"collision-1", 0, 1, -1.0f, {triangles(solid), 0.0f, 0}}};
    assets::ShapeMesh empty;
    empty.kind = assets::MeshKind::Null;
    s.meshes = {to_mesh(look), empty, to_mesh(solid)};
    // The shape's bounds, centre and radius come from the drawn mesh alone.
    s.bounds = {s.meshes[0].bounds.min, s.meshes[0].bounds.max};
    s.center = s.meshes[0].center;
    s.radius = s.meshes[0].radius;
    s.second_radius = s.meshes[0].radius;
    // The list's order must be kept, since the primitives refer to materials by position.
    for (const std::string& m : materials) {
        s.materials.push_back({m, kWrap, {std::nullopt, std::nullopt, std::nullopt}, {1.0f, 0.0f}});
    }
    test::DtsWriteOptions o;
    o.smallest_visible = std::pair<float, std::int32_t>{0.0f, 0};
    return test::write_dts(s, o).bytes;
}

}  // namespace kr::standin
