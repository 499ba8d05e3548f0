#include "assets/shape_mesh.h"

#include <cmath>
#include <limits>
#include <span>

#include "assets/dts_mesh.h"
#include "assets/shape.h"

namespace kr::assets {

namespace {

constexpr Point3 kUp{0.0f, 0.0f, 1.0f};
constexpr std::uint32_t kUnassigned = std::numeric_limits<std::uint32_t>::max();

Point3 add(const Point3& a, const Point3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Point3 sub(const Point3& a, const Point3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point3 scale(const Point3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

Point3 cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length_squared(const Point3& a) {
    return a.x * a.x + a.y * a.y + a.z * a.z;
}

// The vector divided by its length, or none when it has no length to
// divide by (a NaN length counts as none).
std::optional<Point3> normalized(const Point3& a) {
    const float len2 = length_squared(a);
    if (!(len2 > 0.0f)) {
        return std::nullopt;
    }
    const float len = std::sqrt(len2);
    return Point3{a.x / len, a.y / len, a.z / len};
}

// Written so that a NaN length is bad too.
bool is_bad_normal(const Point3& n) {
    const float len = std::sqrt(length_squared(n));
    return !(len >= 0.5f && len < 1.5f);
}

struct MeshVertices {
    std::vector<Point3> positions;
    std::vector<Point3> normals;
};

// Weights are used as stored, not normalised to sum 1: the exporter already
// wrote them that way, and a vertex no usable weight reaches keeps its rest
// position and normal.
MeshVertices skin_vertices(const ShapeMesh& m, std::size_t u,
                           std::span<const NodeTransform> nodes) {
    MeshVertices out;
    out.positions.assign(m.vertices.begin(), m.vertices.begin() + u);
    out.normals.reserve(u);
    for (std::size_t j = 0; j < u; ++j) {
        out.normals.push_back(j < m.normals.size() ? m.normals[j] : kUp);
    }
    if (!m.skin) {
        return out;
    }
    const MeshSkin& skin = *m.skin;
    const auto bones = skin_bone_matrices(skin, nodes);
    std::vector<Point3> positions(u);
    std::vector<Point3> normals(u);
    std::vector<bool> touched(u, false);
    for (std::size_t e = 0; e < skin.vertex_indices.size(); ++e) {
        if (e >= skin.bone_indices.size()) {
            continue;
        }
        const std::uint32_t b = skin.bone_indices[e];
        const std::uint32_t v = skin.vertex_indices[e];
        if (b >= bones.size() || !bones[b] || v >= u) {
            continue;
        }
        const float w = e < skin.weights.size() ? skin.weights[e] : 0.0f;
        positions[v] = add(positions[v], scale(transform_point(*bones[b], m.vertices[v]), w));
        normals[v] = add(normals[v], scale(transform_vector(*bones[b], out.normals[v]), w));
        touched[v] = true;
    }
    for (std::size_t j = 0; j < u; ++j) {
        if (touched[j]) {
            out.positions[j] = positions[j];
            out.normals[j] = normalized(normals[j]).value_or(normals[j]);
        }
    }
    return out;
}

MeshVertices mesh_vertices(const ShapeMesh& m, std::size_t u,
                           std::span<const NodeTransform> nodes) {
    if (m.kind == MeshKind::Skin) {
        return skin_vertices(m, u, nodes);
    }
    MeshVertices out;
    out.positions.assign(m.vertices.begin(), m.vertices.begin() + u);
    // A mesh short of normals gets none of its own: a partial list would
    // pair normals with the wrong vertices.
    if (m.normals.size() >= u) {
        out.normals.assign(m.normals.begin(), m.normals.begin() + u);
    } else {
        out.normals.assign(u, kUp);
    }
    return out;
}

struct MaterialGroup {
    std::optional<std::uint32_t> material;
    std::vector<Triangle> triangles;  // in the mesh's vertex numbers
};

std::vector<MaterialGroup> group_by_material(const ShapeMesh& m) {
    std::vector<MaterialGroup> groups;
    for (const auto& primitive : m.primitives) {
        MaterialGroup* group = nullptr;
        for (auto& g : groups) {
            if (g.material == primitive.material) {
                group = &g;
                break;
            }
        }
        if (group == nullptr) {
            group = &groups.emplace_back(MaterialGroup{primitive.material, {}});
        }
        primitive_triangles(primitive, m.indices, group->triangles);
    }
    return groups;
}

// Rebuilds every bad normal from the faces around it, larger faces weighing
// more. Good normals are kept even beside bad ones.
void repair_normals(MeshVertices& v, const std::vector<MaterialGroup>& groups) {
    const std::size_t n = v.positions.size();
    std::vector<bool> bad(n);
    bool any_bad = false;
    for (std::size_t j = 0; j < n; ++j) {
        bad[j] = is_bad_normal(v.normals[j]);
        any_bad = any_bad || bad[j];
    }
    if (!any_bad) {
        return;
    }
    std::vector<Point3> sums(n);
    for (const auto& group : groups) {
        for (const Triangle& t : group.triangles) {
            const auto [a, b, c] = t;
            if (a >= n || b >= n || c >= n || !(bad[a] || bad[b] || bad[c])) {
                continue;
            }
            const Point3& pa = v.positions[a];
            const Point3 face = cross(sub(v.positions[c], pa), sub(v.positions[b], pa));
            sums[a] = add(sums[a], face);
            sums[b] = add(sums[b], face);
            sums[c] = add(sums[c], face);
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (bad[j]) {
            v.normals[j] = normalized(sums[j]).value_or(kUp);
        }
    }
}

// One part per group that keeps a triangle. `remap` has one unassigned entry
// per vertex on entry and is left so.
void append_parts(std::vector<ShapeMeshPart>& out, std::uint32_t object, std::uint32_t mesh_index,
                  const ShapeMesh& m, const MeshVertices& v,
                  const std::vector<MaterialGroup>& groups, std::vector<std::uint32_t>& remap) {
    const std::size_t n = v.positions.size();
    for (const auto& group : groups) {
        ShapeMeshPart part;
        part.object = object;
        part.mesh = mesh_index;
        part.material = group.material;
        for (const Triangle& t : group.triangles) {
            Triangle corners;
            bool kept = true;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t s = t[k];
                if (s >= n) {
                    kept = false;
                    break;
                }
                if (remap[s] == kUnassigned) {
                    remap[s] = static_cast<std::uint32_t>(part.positions.size());
                    part.positions.push_back(v.positions[s]);
                    part.normals.push_back(v.normals[s]);
                    part.tex_coords.push_back(s < m.tverts.size() ? m.tverts[s] : Point2{});
                    part.source_vertices.push_back(s);
                }
                corners[k] = remap[s];
            }
            if (kept) {
                part.triangles.push_back(corners);
            }
        }
        for (const std::uint32_t s : part.source_vertices) {
            remap[s] = kUnassigned;
        }
        if (!part.triangles.empty()) {
            out.push_back(std::move(part));
        }
    }
}

}  // namespace

std::vector<ShapeMeshPart> shape_detail_meshes(const Shape& shape, std::size_t detail) {
    return build_shape_meshes_cpu(shape, detail, false);
}

std::vector<ShapeMeshPart> shape_detail_meshes_all(const Shape& shape, std::size_t detail) {
    return build_shape_meshes_cpu(shape, detail, true);
}

std::vector<ShapeMeshPart> build_shape_meshes_cpu(const Shape& shape, std::size_t detail,
                                                  bool include_hidden) {
    std::vector<ShapeMeshPart> out;
    const ObjectRange range = detail_object_range(shape, detail);
    if (range.first >= range.end) {
        return out;
    }
    const std::vector<NodeTransform> nodes = shape_default_node_transforms(shape);
    const std::int32_t od = shape.details[detail].object_detail;
    std::vector<std::uint32_t> remap;
    for (std::size_t o = range.first; o < range.end; ++o) {
        const ShapeObject& object = shape.objects[o];
        // A NaN visibility is not <= 0, so it counts as visible.
        if (!include_hidden && object.visibility <= 0.0f) {
            continue;
        }
        if (od < 0 || static_cast<std::uint32_t>(od) >= object.mesh_count) {
            continue;
        }
        // A read shape has its mesh ranges validated; one built some other
        // way gets the same skip as any other bad index.
        const std::uint64_t mesh_index = std::uint64_t{object.first_mesh} + od;
        if (mesh_index >= shape.meshes.size()) {
            continue;
        }
        const ShapeMesh& m = shape.meshes[mesh_index];
        if (m.kind == MeshKind::Decal || m.kind == MeshKind::Null) {
            continue;
        }
        // Only the first frame of an animated mesh is drawn.
        const std::size_t u = frame_vertex_count(m);
        if (u == 0) {
            continue;
        }
        MeshVertices v = mesh_vertices(m, u, nodes);
        // After skinning, so a skinned object with a node moves with it too.
        if (object.node && *object.node < nodes.size()) {
            const NodeTransform& t = nodes[*object.node];
            for (std::size_t j = 0; j < u; ++j) {
                v.positions[j] = transform_point(t, v.positions[j]);
                v.normals[j] = transform_vector(t, v.normals[j]);
            }
        }
        const std::vector<MaterialGroup> groups = group_by_material(m);
        repair_normals(v, groups);
        remap.assign(u, kUnassigned);
        append_parts(out, static_cast<std::uint32_t>(o), static_cast<std::uint32_t>(mesh_index), m,
                     v, groups, remap);
    }
    return out;
}

}  // namespace kr::assets
