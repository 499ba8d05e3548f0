/*
 * Turns one mesh record into a ShapeMesh and derives triangles, frame sizes and bone matrices from
 * finished meshes. read_dts_mesh picks the path by kind: null records take nothing from the
 * streams, decal records are read past, and the rest go through read_common, followed by the skin
 * or sort part where the kind has one. All the readers advance the same ShapeStreams, so their
 * calls must stay in record order, and data that is not kept must still be skipped. A mesh may
 * take lists from an earlier mesh, which is why the meshes read so far are passed in. The
 * functions after read_dts_mesh touch no stream and work on plain data alone.
 */
#include "assets/dts_mesh.h"

#include <algorithm>
#include <string>

#include "assets/dts_stream.h"
#include "platform/ascii.h"

namespace kr::assets {
namespace {

std::string hex(std::uint32_t v) {
    std::string out = "0x";
    append_ascii_hex(out, v);
    return out;
}

// A list that a mesh with a parent takes from the parent instead of the
// streams: the first n entries, which the parent must have.
template <typename T>
Result<std::vector<T>> shared_prefix(const std::vector<T>& parent_list, std::uint64_t n) {
    // Tested before the copy because begin() + n past the end would be undefined. A count of 0
    // passes with any parent and gives an empty list.
    if (parent_list.size() < n) {
        return err("shared data larger than parent's (" + std::to_string(n) + ")");
    }
    return std::vector<T>(parent_list.begin(),
                          parent_list.begin() + static_cast<std::ptrdiff_t>(n));
}

// Chooses the source of one list. With a parent, read is never called, so the streams do not move
// for the list's contents; the caller has already taken the count n from them in either case.
template <typename T, typename Read>
Result<std::vector<T>> read_shared(const ShapeMesh* parent, const std::vector<T>& parent_list,
                                   std::uint64_t n, Read read) {
    if (parent != nullptr) {
        return shared_prefix(parent_list, n);
    }
    return read(n);
}

// A skin list taken from the parent's skin: it must exist and hold enough.
template <typename T>
Result<std::vector<T>> skin_prefix(const ShapeMesh& parent, std::vector<T> MeshSkin::*list,
                                   std::uint64_t n, const char* what) {
    // The skin is tested first, so the list is never reached through an empty optional. Unlike
    // shared_prefix, this fails even for n = 0 when the parent has no skin.
    if (!parent.skin || ((*parent.skin).*list).size() < n) {
        return err("skin shares " + std::string(what) + " with a non-skin parent");
    }
    const auto& src = (*parent.skin).*list;
    return std::vector<T>(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(n));
}

// The kind sits in the top two bits of the material word. For example, 0x80000003 >> 30 is 2, a
// fan, and its low 28 bits give material 3.
PrimitiveKind primitive_kind(std::uint32_t word) {
    switch (word >> 30) {
        case 0:
            return PrimitiveKind::Triangles;
        case 2:
            return PrimitiveKind::Fan;
        default:  // 1, and 3 which the files use like 1
            return PrimitiveKind::Strip;
    }
}

// Moves the streams past a decal record and keeps none of it. Each primitive takes two 16-bit
// values and one 32-bit word, each index one 16-bit value, and each start nine 32-bit words; one
// further word closes the record. The 64-bit factors keep the products from wrapping at 32 bits.
Status skip_decal_mesh(ShapeStreams& s) {
    KR_TRY(primitives, s.read_count("decal primitive"));
    KR_CHECK(s.skip_16(std::uint64_t{2} * *primitives));
    KR_CHECK(s.skip_32(*primitives));
    KR_TRY(indices, s.read_count("decal index"));
    KR_CHECK(s.skip_16(*indices));
    KR_TRY(starts, s.read_count("decal start"));
    KR_CHECK(s.skip_32(std::uint64_t{9} * *starts));
    KR_CHECK(s.skip_32(1));
    return s.check_dts_checkpoint("decal mesh");
}

// Runs after read_common for a sorted mesh, whose ordinary lists are kept while the sort data is
// dropped. Clusters take eight words each; the four lists after them are each a count followed by
// that many words.
Status skip_sort_data(ShapeStreams& s) {
    KR_TRY(clusters, s.read_count("cluster"));
    KR_CHECK(s.skip_32(std::uint64_t{8} * *clusters));
    for (const char* kind : {"start cluster", "first vert", "num verts", "first tvert"}) {
        KR_TRY(n, s.read_count(kind));
        KR_CHECK(s.skip_32(*n));
    }
    KR_CHECK(s.skip_32(1));
    return s.check_dts_checkpoint("sorted mesh");
}

// Reads the part shared by standard, skin and sorted meshes into m, and hands the parent back
// through the last argument, null if there is none, so that read_skin can share from the same
// mesh.
Status read_common(ShapeStreams& s, std::span<const ShapeMesh> earlier, ShapeMesh& m,
                   const ShapeMesh*& parent) {
    KR_CHECK(s.check_dts_checkpoint("mesh start"));
    KR_TRY(frames, s.read_i32_32());
    KR_TRY(material_frames, s.read_i32_32());
    KR_TRY(parent_index, s.read_i32_32());
    KR_TRY(bounds, s.read_box3());
    KR_TRY(center, s.read_point3());
    KR_TRY(radius, s.read_f32_32());
    m.frame_count = *frames;
    m.material_frame_count = *material_frames;
    m.bounds = *bounds;
    m.center = *center;
    m.radius = *radius;
    parent = nullptr;
    // A negative index means no parent. Only meshes already read qualify, so a mesh can name
    // neither itself nor a later one, and parent links cannot form a loop.
    if (*parent_index >= 0) {
        if (static_cast<std::uint64_t>(*parent_index) >= earlier.size()) {
            return err("parent mesh " + std::to_string(*parent_index) + " not yet read");
        }
        m.parent = static_cast<std::uint32_t>(*parent_index);
        // Points into the caller's storage, which must stay in place until read_dts_mesh returns.
        // One step up is enough even if the parent has a parent of its own, since its lists are
        // full copies.
        parent = &earlier[*m.parent];
    }
    // An empty mesh that lets the p.* arguments below be formed without a parent; read_shared does
    // not look at them in that case.
    static const ShapeMesh kNone;
    const ShapeMesh& p = parent != nullptr ? *parent : kNone;

    KR_TRY(nv, s.read_count("vertex"));
    KR_TRY(vertices, read_shared(parent, p.vertices, *nv,
                                 [&](std::uint64_t n) { return s.read_point3_array(n); }));
    KR_TRY(nt, s.read_count("tvert"));
    KR_TRY(tverts, read_shared(parent, p.tverts, *nt,
                               [&](std::uint64_t n) { return s.read_point2_array(n); }));
    // Normals and encoded normals have no count of their own and use the vertex count. They come
    // after the tverts in the record, so these reads cannot be grouped with the vertices.
    KR_TRY(normals, read_shared(parent, p.normals, *nv,
                                [&](std::uint64_t n) { return s.read_point3_array(n); }));
    KR_TRY(encoded, read_shared(parent, p.encoded_normals, *nv,
                                [&](std::uint64_t n) { return s.read_u8_array_8(n); }));
    m.vertices = std::move(*vertices);
    m.tverts = std::move(*tverts);
    m.normals = std::move(*normals);
    m.encoded_normals = std::move(*encoded);

    KR_TRY(np, s.read_count("primitive"));
    // All the start and count pairs come first, then all the material words; entry j of both lists
    // describes primitive j.
    KR_TRY(ranges, s.read_u16_pair_array(*np));
    KR_TRY(words, s.read_u32_array_32(*np));
    m.primitives.resize(*np);
    for (std::size_t j = 0; j < m.primitives.size(); ++j) {
        auto& prim = m.primitives[j];
        const std::uint32_t word = (*words)[j];
        // Bit 28 set leaves material empty, so 0x50000002 is a strip without a material although
        // its low bits are 2. The whole word is kept in material_word as well.
        if ((word & 0x10000000u) == 0) {
            prim.material = word & 0x0fffffffu;
        }
        prim.start = (*ranges)[j][0];
        prim.count = (*ranges)[j][1];
        prim.material_word = word;
        prim.kind = primitive_kind(word);
    }

    KR_TRY(ni, s.read_count("index"));
    KR_TRY(indices, s.read_u16_array_widened(*ni));
    m.indices = std::move(*indices);
    KR_TRY(merge, s.read_count("merge index"));
    // The merge indices are not kept, but passing over them leaves the 16-bit data at the right
    // place for the next reader.
    KR_CHECK(s.skip_16(*merge));
    KR_TRY(verts_per_frame, s.read_i32_32());
    KR_TRY(flags, s.read_u32_32());
    m.verts_per_frame = *verts_per_frame;
    m.flags = *flags;
    return s.check_dts_checkpoint("mesh end");
}

// Reads the part of a skin record that follows the common one: initial vertices and normals, bone
// transforms, weights and bone nodes. With a parent only the counts come from the streams, and
// every list is a prefix of the parent's.
Status read_skin(ShapeStreams& s, const ShapeMesh* parent, ShapeMesh& m) {
    static const ShapeMesh kNone;
    const ShapeMesh& p = parent != nullptr ? *parent : kNone;
    KR_TRY(ns, s.read_count("skin vertex"));
    KR_TRY(vertices, read_shared(parent, p.vertices, *ns,
                                 [&](std::uint64_t n) { return s.read_point3_array(n); }));
    KR_TRY(normals, read_shared(parent, p.normals, *ns,
                                [&](std::uint64_t n) { return s.read_point3_array(n); }));
    KR_TRY(encoded, read_shared(parent, p.encoded_normals, *ns,
                                [&](std::uint64_t n) { return s.read_u8_array_8(n); }));
    // The initial arrays stand in for common ones the record left empty.
    if (m.vertices.empty()) {
        // The initial arrays have been read or checked against the parent by now even if they go
        // unused, so the streams end up in the same place either way.
        m.vertices = std::move(*vertices);
    }
    if (m.normals.empty()) {
        m.normals = std::move(*normals);
    }
    if (m.encoded_normals.empty()) {
        m.encoded_normals = std::move(*encoded);
    }

    MeshSkin skin;
    KR_TRY(nt, s.read_count("initial transform"));
    if (parent != nullptr) {
        KR_TRY(transforms, skin_prefix(p, &MeshSkin::transforms, *nt, "transforms"));
        skin.transforms = std::move(*transforms);
    } else {
        KR_TRY(transforms, s.read_matrix44_array(*nt));
        skin.transforms = std::move(*transforms);
    }
    KR_TRY(nw, s.read_count("skin weight"));
    // One count covers three parallel lists. They are stored one whole list after another, not as
    // vertex, bone and weight triples.
    if (parent != nullptr) {
        KR_TRY(vertex_indices, skin_prefix(p, &MeshSkin::vertex_indices, *nw, "weights"));
        KR_TRY(bone_indices, skin_prefix(p, &MeshSkin::bone_indices, *nw, "weights"));
        KR_TRY(weights, skin_prefix(p, &MeshSkin::weights, *nw, "weights"));
        skin.vertex_indices = std::move(*vertex_indices);
        skin.bone_indices = std::move(*bone_indices);
        skin.weights = std::move(*weights);
    } else {
        KR_TRY(vertex_indices, s.read_u32_array_32(*nw));
        KR_TRY(bone_indices, s.read_u32_array_32(*nw));
        KR_TRY(weights, s.read_f32_array_32(*nw));
        skin.vertex_indices = std::move(*vertex_indices);
        skin.bone_indices = std::move(*bone_indices);
        skin.weights = std::move(*weights);
    }
    KR_TRY(nn, s.read_count("skin node"));
    if (parent != nullptr) {
        KR_TRY(nodes, skin_prefix(p, &MeshSkin::nodes, *nn, "nodes"));
        skin.nodes = std::move(*nodes);
    } else {
        KR_TRY(nodes, s.read_u32_array_32(*nn));
        skin.nodes = std::move(*nodes);
    }
    KR_CHECK(s.check_dts_checkpoint("skin"));
    m.skin = std::move(skin);
    return {};
}

}  // namespace

Result<ShapeMesh> read_dts_mesh(ShapeStreams& streams, std::uint32_t kind,
                                std::span<const ShapeMesh> earlier) {
    // Checked before the cast, so m.kind always holds one of the named values and the tests below
    // cover each of them.
    if (kind > static_cast<std::uint32_t>(MeshKind::Null)) {
        return err("unknown mesh type " + hex(kind));
    }
    ShapeMesh m;
    m.kind = static_cast<MeshKind>(kind);
    if (m.kind == MeshKind::Null) {
        return m;
    }
    if (m.kind == MeshKind::Decal) {
        KR_CHECK(skip_decal_mesh(streams));
        return m;
    }
    const ShapeMesh* parent = nullptr;
    KR_CHECK(read_common(streams, earlier, m, parent));
    if (m.kind == MeshKind::Skin) {
        KR_CHECK(read_skin(streams, parent, m));
    } else if (m.kind == MeshKind::Sorted) {
        KR_CHECK(skip_sort_data(streams));
    }
    return m;
}

// Appends the triangles of one primitive to out, keeping what is already there. A primitive whose
// range runs past the indices adds nothing.
void primitive_triangles(const MeshPrimitive& primitive, std::span<const std::uint32_t> indices,
                         std::vector<Triangle>& out) {
    // Widened to 64 bits so that start + count cannot wrap and slip under the size test.
    const std::uint64_t start = primitive.start;
    const std::uint64_t count = primitive.count;
    if (start + count > indices.size()) {
        return;
    }
    const auto s = indices.subspan(start, count);
    const auto distinct = [](const Triangle& t) {
        return t[0] != t[1] && t[1] != t[2] && t[0] != t[2];
    };
    switch (primitive.kind) {
        case PrimitiveKind::Triangles:
            // One or two indices left over at the end are ignored: a count of 7 gives two
            // triangles. Repeated indices are filtered only for strips and fans, not here.
            for (std::size_t k = 0; k + 3 <= count; k += 3) {
                out.push_back({s[k], s[k + 1], s[k + 2]});
            }
            break;
        case PrimitiveKind::Strip:
            // Indices 5 6 7 8 give (5,6,7) and then (7,6,8). The turn follows k, not the number of
            // triangles kept, so a dropped triangle with a repeated index still counts and the
            // later ones keep their facing.
            for (std::size_t k = 0; k + 3 <= count; ++k) {
                // Every other triangle of a strip turns the other way round.
                const Triangle t = k % 2 == 0 ? Triangle{s[k], s[k + 1], s[k + 2]}
                                              : Triangle{s[k + 1], s[k], s[k + 2]};
                if (distinct(t)) {
                    out.push_back(t);
                }
            }
            break;
        case PrimitiveKind::Fan:
            // Every triangle shares the first index: 5 6 7 8 gives (5,6,7) and (5,7,8). Starting
            // at 2 means fewer than three indices give none, and s[0] is not touched when the
            // range is empty.
            for (std::size_t k = 2; k < count; ++k) {
                const Triangle t{s[0], s[k - 1], s[k]};
                if (distinct(t)) {
                    out.push_back(t);
                }
            }
            break;
    }
}

// Joins the triangles of all primitives in mesh order, whatever their material. The results hold
// vertex numbers, not positions in mesh.indices.
std::vector<Triangle> collect_collision_triangles(const ShapeMesh& mesh) {
    std::vector<Triangle> out;
    for (const auto& primitive : mesh.primitives) {
        primitive_triangles(primitive, mesh.indices, out);
    }
    return out;
}

std::size_t frame_vertex_count(const ShapeMesh& mesh) {
    if (mesh.verts_per_frame == 0) {
        return mesh.vertices.size();
    }
    // With 300 vertices and 100 per frame the result is 100. The cast turns a negative value into
    // a very large one, so the minimum then gives all the vertices.
    return std::min<std::size_t>(mesh.vertices.size(),
                                 static_cast<std::uint32_t>(mesh.verts_per_frame));
}

// Gives one entry per bone, the node's matrix times the bone's initial transform, so a vertex goes
// through the initial transform first. Entries keep the bone numbering that bone_indices uses.
std::vector<std::optional<NodeTransform>> skin_bone_matrices(
    const MeshSkin& skin, std::span<const NodeTransform> node_matrices) {
    std::vector<std::optional<NodeTransform>> out(skin.transforms.size());
    for (std::size_t i = 0; i < skin.transforms.size(); ++i) {
        if (i >= skin.nodes.size() || skin.nodes[i] >= node_matrices.size()) {
            // A bone with no node entry, or with a node outside node_matrices, stays empty instead
            // of being removed, which would shift the bones after it.
            continue;
        }
        const NodeTransform& n = node_matrices[skin.nodes[i]];
        const Matrix44& t = skin.transforms[i];
        NodeTransform r;
        for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t col = 0; col < 4; ++col) {
                // Row by column product with t stored row after row, so t[4 + col] is its second
                // row. The fourth row of t is not read and is taken as 0 0 0 1, which is why the
                // node's translation is added in column 3 only. With no rotation, a node offset of
                // 1 and a bone offset of 2 in x give 3.
                float v = n[row][0] * t[col] + n[row][1] * t[4 + col] + n[row][2] * t[8 + col];
                if (col == 3) {
                    v += n[row][3];
                }
                r[row][col] = v;
            }
        }
        out[i] = r;
    }
    return out;
}

}  // namespace kr::assets
