/*
 * Turns placements of shape files into one shared set of vertices, indices, instances and draws.
 * build_shape_meshes folds placements that name the same file into one entry, parses the files,
 * hands their texture paths to the host in one call, and then runs a ShapeBuilder for each shape
 * that parsed. The builders append to the same lists one after another, so the ranges they record
 * are positions in the whole set. A file that is not found or does not parse costs a warning and
 * is left out, while the others are still built. A posed build adds billboard, skin and
 * shadow-draw data and hands the parsed shapes back.
 */
#include "render/shape_mesh_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "assets/layout.h"
#include "assets/shape.h"
#include "assets/shape_mesh.h"
#include "platform/ascii.h"
#include "platform/file_names.h"
#include "platform/file_read.h"
#include "platform/float_order.h"
#include "platform/panic.h"
#include "render/draw_lists.h"

namespace kr::render {

namespace {

std::array<float, 3> arr(const assets::Point3& p) {
    return {p.x, p.y, p.z};
}

// Paths that name one file compare equal: the resolver gives each file one
// spelling, and the components are compared, not the separators. Where the
// file system folds letter case, a name that is found as typed is kept as
// typed, so there the letters are folded too.
std::string path_key(const std::filesystem::path& p) {
    std::string s = p.lexically_normal().generic_string();
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    if constexpr (platform::kFileNamesFoldLetterCase) {
        s = to_ascii_lower(s);
    }
    return s;
}

// The node is an index into the shape's nodes, already translated from the skin's own bone list:
// with skin nodes {4, 9}, bone 1 is stored as node 9.
struct Influence {
    std::uint32_t node = 0;
    float weight = 0.0f;
};

// Every vertex's influences in skin-entry order; entries that point outside
// the mesh's vertices or bones are dropped.
std::vector<std::vector<Influence>> vertex_influences(const assets::ShapeMesh& mesh) {
    std::vector<std::vector<Influence>> out(mesh.vertices.size());
    const assets::MeshSkin& skin = *mesh.skin;
    const std::size_t n =
        std::min({skin.vertex_indices.size(), skin.bone_indices.size(), skin.weights.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t v = skin.vertex_indices[k];
        const std::uint32_t b = skin.bone_indices[k];
        if (v >= out.size() || b >= skin.nodes.size()) {
            continue;
        }
        out[v].push_back({skin.nodes[b], skin.weights[k]});
    }
    return out;
}

// The four heaviest influences as bone and weight bytes, the weights
// normalised over those four.
void write_skin(ShapeVertex& vertex, std::vector<Influence> list) {
    // A NaN weight would break the consistent order that stable_sort requires under a plain float
    // comparison, hence the key. Equal weights stay in skin-entry order, which then decides which
    // of them are among the four.
    std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) {
        return platform::total_order_key(a.weight) > platform::total_order_key(b.weight);
    });
    if (list.size() > 4) {
        list.resize(4);
    }
    float sum = 0.0f;
    for (const Influence& i : list) {
        sum += i.weight;
    }
    sum = std::max(sum, 0.000001f);
    for (std::size_t j = 0; j < list.size(); ++j) {
        // Weights 0.5, 0.25, 0.125, 0.0625 and 0.0625 lose the last, sum to 0.9375 and become 136,
        // 68, 34 and 17. Each is rounded by itself, so the four need not add up to exactly 255.
        const float w = std::round(list[j].weight / sum * 255.0f);
        // The negated test sends NaN to 0 as well, since converting it to a byte would be
        // undefined.
        vertex.weights[j] = !(w > 0.0f) ? 0 : w >= 255.0f ? 255 : static_cast<std::uint8_t>(w);
        vertex.bones[j] = static_cast<std::uint8_t>(std::min<std::uint32_t>(list[j].node, 255));
    }
    vertex.flags |= kVertexSkinned;
}

// The first point replaces the zeros instead of being compared with them, or the box would reach
// to the origin: one point at x = 5 gives 5 to 5, not 0 to 5.
struct Bounds {
    bool any = false;
    std::array<float, 3> min{};
    std::array<float, 3> max{};
    void add(const assets::Point3& p) {
        const auto a = arr(p);
        for (std::size_t i = 0; i < 3; ++i) {
            min[i] = any ? std::min(min[i], a[i]) : a[i];
            max[i] = any ? std::max(max[i], a[i]) : a[i];
        }
        any = true;
    }
};

// One level's indices, kept apart by surface kind until the level closes.
struct LevelLists {
    std::array<std::vector<std::uint32_t>, kSurfaceKindCount> indices;
    std::array<bool, kSurfaceKindCount> used{};
};

// Builds one shape and is then done with, as its slots and bounds are never reset. It holds
// references to the build, host, path and shape, which must outlive it.
class ShapeBuilder {
public:
    ShapeBuilder(ShapeSetBuild& build, ShapeLoadHost& host, bool posed,
                 const std::filesystem::path& path, const assets::Shape& shape)
        : build_(build), host_(host), posed_(posed), path_(path), shape_(shape) {}

    // Builds shape index `s` with the given placements; returns its level
    // count.
    void build(std::uint32_t s, std::span<const std::size_t> placement_indices,
               std::span<const ShapePlacement> placements) {
        if (!path_.has_parent_path()) {
            platform::panic("a resolved shape path has no folder: " + assets::path_to_text(path_));
        }
        const std::filesystem::path dir = path_.parent_path();
        bool has_glass = false;
        for (std::size_t m = 0; m < shape_.materials.size(); ++m) {
            slots_.push_back(resolve_shape_texture(
                build_, host_, dir, path_, static_cast<std::uint32_t>(m), shape_.materials[m]));
            has_glass = has_glass || (slots_.back().flags & kVertexGlass) != 0;
        }
        node_defaults_ = assets::shape_default_node_transforms(shape_);
        inverse_defaults_.reserve(node_defaults_.size());
        for (const auto& t : node_defaults_) {
            // Takes a point from shape space in the default pose into the node's own space, for
            // the billboards in append_vertices.
            inverse_defaults_.push_back(inverse(from_node_transform(t)));
        }

        const std::size_t first_vertex = build_.set.vertices.size();
        std::vector<float> sizes;
        for (const auto& d : shape_.details) {
            sizes.push_back(d.size);
        }
        const std::uint32_t levels = shape_level_count(sizes, shape_.smallest_visible_detail);
        std::vector<std::vector<KindRange>> ranges(levels);
        for (std::uint32_t level = 0; level < levels; ++level) {
            // A level past 0 with a negative sub-shape draws the index ranges of the level before
            // it, without copying them. Two such levels right after level 0 both end up with level
            // 0's ranges.
            if (level > 0 && level < shape_.details.size() && shape_.details[level].sub_shape < 0) {
                ranges[level] = ranges[level - 1];
                continue;
            }
            ranges[level] = build_level(level);
        }

        ShapeMeshSet& set = build_.set;
        // Has to follow the levels, because building level 0 fills the bounds that shadow_info
        // reads. One record is pushed per shape built, which keeps the list in step with shape
        // index s.
        set.shadows.push_back(shadow_info());

        const auto first = static_cast<std::uint32_t>(set.instances.size());
        for (std::size_t p : placement_indices) {
            set.placements[p] = PlacementRef{s, static_cast<std::uint32_t>(set.instances.size())};
            ShapeInstance inst;
            inst.model = placements[p].transform;
            set.instances.push_back(inst);
        }
        const auto end = static_cast<std::uint32_t>(set.instances.size());

        for (std::uint32_t level = 0; level < levels; ++level) {
            for (const KindRange& r : ranges[level]) {
                set.draws.push_back({r.first, r.end, first, end, s, level, r.kind,
                                     has_glass ? std::uint8_t{1} : std::uint8_t{0}});
            }
        }
        // Covers the vertices of this shape alone, from first_vertex on, and only those of its
        // levels: the shadow geometry is appended further down.
        float farthest = 0.0f;  // squared
        for (std::size_t v = first_vertex; v < set.vertices.size(); ++v) {
            const auto& p = set.vertices[v].position;
            farthest = std::max(farthest, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        }
        const float reach = std::sqrt(farthest);
        // The sizes are moved out here, after the level count was taken from them. A reach that
        // overflowed to infinity is stored as -1.
        set.lod.push_back({std::move(sizes), shape_.radius, shape_.smallest_visible_size,
                           shape_.smallest_visible_detail, first, end,
                           std::isfinite(reach) ? reach : -1.0f});

        if (posed_) {
            append_shadow_draw();
            set.radius = shape_.radius;
            set.centre = arr(shape_.center);
            const float dx = shape_.bounds.max.x - shape_.bounds.min.x;
            const float dy = shape_.bounds.max.y - shape_.bounds.min.y;
            const float dz = shape_.bounds.max.z - shape_.bounds.min.z;
            // Half the diagonal of the bounding box: sides 2, 4 and 4 give 0.5 * sqrt(36) = 3.
            set.half_diagonal = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }

private:
    std::vector<KindRange> build_level(std::uint32_t level) {
        const auto pieces = posed_ ? assets::shape_detail_meshes_all(shape_, level)
                                   : assets::shape_detail_meshes(shape_, level);
        LevelLists lists;
        for (const auto& piece : pieces) {
            const ShapeMaterialSlot slot = slot_of(piece.material);
            // Read before the vertices are appended. Piece indices count from 0, so after 100
            // vertices a triangle 0, 1, 2 becomes 100, 101, 102.
            const auto base = static_cast<std::uint32_t>(build_.set.vertices.size());
            append_vertices(piece, slot);
            // Takes the piece's own positions, not the vertices just written, which may be
            // relative to a billboard's node.
            if (level == 0) {
                for (const auto& p : piece.positions) {
                    level0_bounds_.add(p);
                }
            }
            const auto k = static_cast<std::size_t>(slot.kind);
            lists.used[k] = true;
            for (const auto& tri : piece.triangles) {
                for (std::uint32_t i : tri) {
                    lists.indices[k].push_back(i + base);
                }
            }
        }
        std::vector<KindRange> out;
        auto& indices = build_.set.indices;
        // Pieces of one kind join into one range whatever their order: opaque, additive, opaque
        // gives two ranges, opaque first.
        for (std::size_t k = 0; k < kSurfaceKindCount; ++k) {
            if (!lists.used[k]) {
                continue;
            }
            const auto first = static_cast<std::uint32_t>(indices.size());
            indices.insert(indices.end(), lists.indices[k].begin(), lists.indices[k].end());
            out.push_back(
                {static_cast<SurfaceKind>(k), first, static_cast<std::uint32_t>(indices.size())});
        }
        return out;
    }

    ShapeMaterialSlot slot_of(const std::optional<std::uint32_t>& material) const {
        if (!material || *material >= slots_.size()) {
            return {0, 1, kNoMaterialFlags, SurfaceKind::Opaque};
        }
        return slots_[*material];
    }

    void append_vertices(const assets::ShapeMeshPart& piece, const ShapeMaterialSlot& slot) {
        const assets::ShapeMesh* mesh =
            piece.mesh < shape_.meshes.size() ? &shape_.meshes[piece.mesh] : nullptr;
        const std::uint32_t mesh_flags = mesh != nullptr ? mesh->flags : 0;
        std::optional<Mat4> to_node;
        std::uint32_t billboard_bits = 0;
        // The node-space position and the billboard bits are set together or not at all, because a
        // vertex with the bit is taken to be relative to its node. Without a valid node the piece
        // stays in shape space.
        if (posed_ && (mesh_flags & kMeshBillboard) != 0 && piece.object < shape_.objects.size()) {
            const auto& node = shape_.objects[piece.object].node;
            if (node && *node < inverse_defaults_.size()) {
                to_node = inverse_defaults_[*node];
                billboard_bits =
                    kVertexBillboard |
                    ((mesh_flags & kMeshBillboardVertical) != 0 ? kVertexBillboardVertical : 0);
            }
        }
        std::vector<std::vector<Influence>> influences;
        if (posed_ && mesh != nullptr && mesh->skin) {
            influences = vertex_influences(*mesh);
        }
        for (std::size_t i = 0; i < piece.positions.size(); ++i) {
            ShapeVertex v;
            const assets::Point3 p =
                to_node ? transform_point(*to_node, piece.positions[i]) : piece.positions[i];
            v.position = arr(p);
            if (i < piece.normals.size()) {
                v.normal = arr(piece.normals[i]);
            }
            if (i < piece.tex_coords.size()) {
                v.uv = {piece.tex_coords[i].x, piece.tex_coords[i].y};
            }
            v.timeline_start = slot.timeline_start;
            v.timeline_length = slot.timeline_length;
            v.flags = slot.flags | billboard_bits;
            v.object = piece.object;
            // Influences are listed by mesh vertex, so the piece's vertex is traced back to its
            // source first. An unposed build leaves the list empty, and no vertex gets the skinned
            // flag.
            if (i < piece.source_vertices.size()) {
                const std::uint32_t src = piece.source_vertices[i];
                if (src < influences.size() && !influences[src].empty()) {
                    write_skin(v, influences[src]);
                }
            }
            build_.set.vertices.push_back(v);
        }
    }

    // The first detail whose name starts with one of the prefixes, tried in
    // order; detail 0 when none does.
    std::size_t detail_named(std::initializer_list<std::string_view> names, bool prefix) const {
        // The order of the names outranks the order of the details: with shadow asked for before
        // collision, details "collision-1", "shadow-2" give index 1.
        for (std::string_view name : names) {
            for (std::size_t d = 0; d < shape_.details.size(); ++d) {
                const std::string& n = shape_.details[d].name;
                if (prefix ? starts_with_ignore_ascii_case(n, name)
                           : equals_ignore_ascii_case(n, name)) {
                    return d;
                }
            }
        }
        return 0;
    }

    // Stores loose corner positions with no index list. The triangles come from a shadow or
    // collision detail where there is one, but the box comes from level 0, so it need not enclose
    // them.
    ShapeShadowInfo shadow_info() const {
        ShapeShadowInfo info;
        const std::size_t detail = detail_named({"shadow", "collision"}, true);
        for (const auto& piece : assets::shape_detail_meshes(shape_, detail)) {
            for (const auto& tri : piece.triangles) {
                Triangle3 t;
                for (std::size_t c = 0; c < 3; ++c) {
                    if (tri[c] >= piece.positions.size()) {
                        platform::panic("a mesh piece's triangle points past its vertices");
                    }
                    t[c] = arr(piece.positions[tri[c]]);
                }
                info.triangles.push_back(t);
            }
        }
        if (level0_bounds_.any) {
            info.min = level0_bounds_.min;
            info.max = level0_bounds_.max;
        }
        return info;
    }

    // The cheap geometry the shadow atlas draws of a posed shape.
    void append_shadow_draw() {
        ShapeMeshSet& set = build_.set;
        // The range runs from here to the end of the method, so nothing else may add indices in
        // between. A set has room for one such range, and a second posed shape would overwrite it.
        set.shadow_first_index = static_cast<std::uint32_t>(set.indices.size());
        // Whole names here, not prefixes: a detail "shadow-2" serves shadow_info but not this
        // draw, which falls back to detail 0 if neither name exists.
        const std::size_t detail = detail_named({"shadow-99", "collision-1"}, false);
        for (const auto& piece : assets::shape_detail_meshes(shape_, detail)) {
            const auto base = static_cast<std::uint32_t>(set.vertices.size());
            for (const auto& p : piece.positions) {
                ShapeVertex v;
                v.position = arr(p);
                v.timeline_start = 0;
                v.timeline_length = 1;
                v.flags = kNoMaterialFlags;
                v.object = piece.object;
                set.vertices.push_back(v);
            }
            for (const auto& tri : piece.triangles) {
                for (std::uint32_t i : tri) {
                    set.indices.push_back(i + base);
                }
            }
        }
        set.shadow_end_index = static_cast<std::uint32_t>(set.indices.size());
    }

    ShapeSetBuild& build_;
    ShapeLoadHost& host_;
    bool posed_;
    const std::filesystem::path& path_;
    const assets::Shape& shape_;
    std::vector<ShapeMaterialSlot> slots_;
    std::vector<assets::NodeTransform> node_defaults_;
    std::vector<Mat4> inverse_defaults_;
    Bounds level0_bounds_;
};

struct UniqueShape {
    std::filesystem::path path;
    std::vector<std::size_t> placements;
};

Result<assets::Shape> read_shape_file(const std::filesystem::path& path) {
    KR_TRY(bytes, platform::read_whole_file(path));
    return assets::read_dts(*bytes);
}

}  // namespace

ShapeMeshSet build_shape_meshes(std::span<const ShapePlacement> placements, bool posed,
                                std::vector<assets::Shape>& shapes_out, ShapeLoadHost& host) {
    std::vector<UniqueShape> unique;
    std::map<std::string, std::size_t> by_path;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const auto resolved = assets::resolve_asset_path(assets::text_to_path(placements[i].shape));
        if (!resolved) {
            host.warn("warning: shape not found: " + placements[i].shape + "\n");
            continue;
        }
        // emplace keeps an earlier entry, so it->second is right in either case: placements A, B,
        // A give A the list 0, 2 and B the list 1.
        const auto [it, fresh] = by_path.emplace(path_key(*resolved), unique.size());
        if (fresh) {
            unique.push_back({*resolved, {}});
        }
        unique[it->second].placements.push_back(i);
    }

    std::vector<Result<assets::Shape>> parsed;
    // Parsing everything first lets the host preload all texture files in one call, before the
    // builders ask for them. Entry i stays with unique[i], errors included, until the build loop
    // reports them.
    parsed.reserve(unique.size());
    for (const UniqueShape& u : unique) {
        parsed.push_back(read_shape_file(u.path));
    }

    std::vector<std::filesystem::path> textures;
    for (std::size_t i = 0; i < unique.size(); ++i) {
        if (parsed[i].ok()) {
            const auto paths = collect_shape_texture_paths(host, unique[i].path, *parsed[i]);
            textures.insert(textures.end(), paths.begin(), paths.end());
        }
    }
    host.preload_textures(textures);

    ShapeSetBuild build = start_shape_set(host, placements.size());
    // Counts only the shapes that parsed, so shape indices have no gaps: if the first file fails,
    // the second becomes shape 0, in step with the lod and shadow lists.
    std::uint32_t built = 0;
    for (std::size_t i = 0; i < unique.size(); ++i) {
        if (!parsed[i].ok()) {
            host.warn("warning: " + assets::path_to_text(unique[i].path) + ": " +
                      parsed[i].error() + "\n");
            continue;
        }
        ShapeBuilder(build, host, posed, unique[i].path, *parsed[i])
            .build(built, unique[i].placements, placements);
        ++built;
        if (posed) {
            // The move waits until the builder is done, since it reads the shape by reference.
            shapes_out.push_back(std::move(*parsed[i]));
        }
    }
    return std::move(build.set);
}

ShapeMeshSet build_scene_shape_meshes(std::span<const ShapePlacement> placements,
                                      ShapeLoadHost& host) {
    std::vector<assets::Shape> dropped;
    return build_shape_meshes(placements, false, dropped, host);
}

std::optional<PosedShapeMeshSet> build_shape_mesh_set(std::string_view shape_name,
                                                      ShapeLoadHost& host) {
    const ShapePlacement one{std::string(shape_name), kIdentity};
    std::vector<assets::Shape> shapes;
    ShapeMeshSet set = build_shape_meshes({&one, 1}, true, shapes, host);
    // A missing or broken file has already been warned about and leaves both lists empty; a shape
    // that parses but has no geometry leaves only the draws empty.
    if (set.draws.empty() || shapes.empty()) {
        return std::nullopt;
    }
    return PosedShapeMeshSet{std::move(set), std::move(shapes.front())};
}

bool draw_is_rigid(const ShapeMeshSet& set, const ShapeDraw& draw) {
    // Indices past either list are passed over, and a draw with an empty range counts as rigid.
    // One skinned or billboard vertex is enough to rule the whole draw out.
    const std::uint32_t end =
        std::min<std::uint32_t>(draw.end_index, static_cast<std::uint32_t>(set.indices.size()));
    for (std::uint32_t i = draw.first_index; i < end; ++i) {
        const std::uint32_t v = set.indices[i];
        if (v < set.vertices.size() &&
            (set.vertices[v].flags & (kVertexSkinned | kVertexBillboard)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace kr::render
