/*
 * Builds a Shape from the bytes of a DTS file. read_dts opens the streams, has read_dts_shape work
 * through their sections, then reads the sequences and materials with the same reader and
 * validates the whole. The counts come first and size the later sections, and the streams only
 * move forward, so each section must be taken or skipped in file order and at its exact size.
 * Names come last, so records that refer to them by index wait as raw words until the end. The two
 * matrix functions stand apart and turn rotations and translations into node transforms.
 */
#include "assets/dts.h"

#include <algorithm>
#include <bit>
#include <string>

#include "assets/bytes.h"
#include "assets/dts_mesh.h"
#include "assets/dts_sequence.h"
#include "assets/dts_stream.h"
#include "assets/layout.h"

namespace kr::assets {
namespace {

// The counts that open the shape part and size its sections.
struct ShapeCounts {
    std::uint32_t nodes = 0;
    std::uint32_t objects = 0;
    // Decals, like decal states and triggers, are counted only so that their words can be skipped.
    std::uint32_t decals = 0;
    std::uint32_t sub_shapes = 0;
    std::uint32_t ifl_materials = 0;
    std::uint32_t node_rotations = 0;
    std::uint32_t node_translations = 0;
    std::uint32_t uniform_scales = 0;
    std::uint32_t aligned_scales = 0;
    std::uint32_t arbitrary_scales = 0;
    std::uint32_t ground_frames = 0;
    std::uint32_t object_states = 0;
    std::uint32_t decal_states = 0;
    std::uint32_t triggers = 0;
    std::uint32_t details = 0;
    std::uint32_t meshes = 0;
    std::uint32_t names = 0;
    float smallest_visible_size = 0.0f;
    std::int32_t smallest_visible_detail = 0;
};

// Record fields as the file holds them, before the names are resolved.
struct RawObject {
    // All four are signed: a negative name or node means none, while a negative mesh range is an
    // error.
    std::int32_t name = -1;
    std::int32_t mesh_count = 0;
    std::int32_t first_mesh = 0;
    std::int32_t node = -1;
};

// Keeps the bits, so the word 0xFFFFFFFF becomes -1.
std::int32_t as_i32(std::uint32_t word) {
    return static_cast<std::int32_t>(word);
}

// Tests the sign only; an index past the end of its list comes through unchanged.
std::optional<std::uint32_t> index_or_none(std::int32_t v) {
    if (v < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// An index outside the list gives an empty name rather than an error, so an unnamed record does
// not stop the read.
std::string name_at(const std::vector<std::string>& names, std::int32_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= names.size()) {
        return {};
    }
    return names[static_cast<std::size_t>(index)];
}

Result<ShapeCounts> read_counts(ShapeStreams& s, std::uint16_t version) {
    ShapeCounts c;
    struct Entry {
        const char* kind;
        std::uint32_t ShapeCounts::*field;
    };
    // The order of the entries is the order of the counts in the file; moving one would assign the
    // counts to the wrong fields.
    static constexpr Entry kEntries[] = {
        {"node", &ShapeCounts::nodes},
        {"object", &ShapeCounts::objects},
        {"decal", &ShapeCounts::decals},
        {"sub-shape", &ShapeCounts::sub_shapes},
        {"ifl material", &ShapeCounts::ifl_materials},
        {"node rotation", &ShapeCounts::node_rotations},
        {"node translation", &ShapeCounts::node_translations},
        {"uniform scale", &ShapeCounts::uniform_scales},
        {"aligned scale", &ShapeCounts::aligned_scales},
        {"arbitrary scale", &ShapeCounts::arbitrary_scales},
        {"ground frame", &ShapeCounts::ground_frames},
        {"object state", &ShapeCounts::object_states},
        {"decal state", &ShapeCounts::decal_states},
        {"trigger", &ShapeCounts::triggers},
        {"detail", &ShapeCounts::details},
        {"mesh", &ShapeCounts::meshes},
        {"name", &ShapeCounts::names},
    };
    for (const Entry& e : kEntries) {
        // Ground frames came with version 24.
        if (e.field == &ShapeCounts::ground_frames && version < 24) {
            // The field stays 0 and no word is taken, so the next count is read from where this
            // one would have been.
            continue;
        }
        KR_TRY(n, s.read_count(e.kind));
        c.*e.field = *n;
    }
    // These two values close the block of counts but are no counts, so they are read outside the
    // table.
    KR_TRY(smallest_size, s.read_f32_32());
    KR_TRY(smallest_detail, s.read_i32_32());
    c.smallest_visible_size = *smallest_size;
    c.smallest_visible_detail = *smallest_detail;
    KR_CHECK(s.check_dts_checkpoint("counts"));
    return c;
}

Status read_meshes(ShapeStreams& s, std::uint32_t count, std::vector<ShapeMesh>& meshes) {
    for (std::uint32_t i = 0; i < count; ++i) {
        KR_TRY(kind, s.read_u32_32());
        // The meshes read so far are passed along, so what a mesh can look up there is limited to
        // those before it.
        auto mesh = read_dts_mesh(s, *kind, meshes);
        if (!mesh.ok()) {
            return err("mesh " + std::to_string(i) + ": " + mesh.error());
        }
        meshes.push_back(std::move(*mesh));
    }
    return s.check_dts_checkpoint("meshes");
}

Status read_names(ShapeStreams& s, std::uint32_t count, std::vector<std::string>& names) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each name ends in a zero byte. With the bytes 'a', 'b', 0 ahead, the length is 2 and the
        // position moves on by 3; a lone zero is an empty name and moves it by 1.
        const auto rest = s.s8.bytes.subspan(s.s8.pos);
        const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        if (zero == rest.end()) {
            // Read byte by byte, the stream runs out at its end.
            return err("8-bit stream: " + end_of_data_message(s.s8.size()));
        }
        const auto length = static_cast<std::size_t>(zero - rest.begin());
        names.push_back(latin1_to_string({reinterpret_cast<const char*>(rest.data()), length}));
        s.s8.pos += length + 1;
    }
    return s.check_dts_checkpoint("names");
}

}  // namespace

Result<Shape> read_dts_shape(ShapeStreams& s, std::uint16_t version) {
    Shape shape;
    KR_TRY(counts, read_counts(s, version));
    const ShapeCounts& c = *counts;

    KR_TRY(radius, s.read_f32_32());
    KR_TRY(second_radius, s.read_f32_32());
    KR_TRY(center, s.read_point3());
    KR_TRY(bounds, s.read_box3());
    shape.radius = *radius;
    shape.second_radius = *second_radius;
    shape.center = *center;
    shape.bounds = *bounds;
    shape.smallest_visible_size = c.smallest_visible_size;
    shape.smallest_visible_detail = c.smallest_visible_detail;
    KR_CHECK(s.check_dts_checkpoint("bounds"));

    // The product is taken in 64 bits because it can outgrow 32: a count of 1,000,000,000 nodes
    // asks for 5,000,000,000 words. Of the five words per node, the assembly below uses the first
    // two.
    KR_TRY(node_words, s.read_u32_array_32(std::uint64_t{5} * c.nodes));
    KR_CHECK(s.check_dts_checkpoint("nodes"));
    // Six words per object, of which the first four are used.
    KR_TRY(object_words, s.read_u32_array_32(std::uint64_t{6} * c.objects));
    KR_CHECK(s.check_dts_checkpoint("objects"));
    KR_CHECK(s.skip_32(std::uint64_t{5} * c.decals));
    KR_CHECK(s.check_dts_checkpoint("decals"));
    KR_TRY(ifl_words, s.read_u32_array_32(std::uint64_t{5} * c.ifl_materials));
    KR_CHECK(s.check_dts_checkpoint("ifl materials"));

    // Sub-shapes are stored by column, not by record: all first nodes, then all first objects,
    // then a third array that is skipped. The counts follow in the same pattern.
    KR_TRY(first_nodes, s.read_u32_array_32(c.sub_shapes));
    KR_TRY(first_objects, s.read_u32_array_32(c.sub_shapes));
    KR_CHECK(s.skip_32(c.sub_shapes));
    KR_CHECK(s.check_dts_checkpoint("sub-shape starts"));
    KR_TRY(node_counts, s.read_u32_array_32(c.sub_shapes));
    KR_TRY(object_counts, s.read_u32_array_32(c.sub_shapes));
    KR_CHECK(s.skip_32(c.sub_shapes));
    KR_CHECK(s.check_dts_checkpoint("sub-shape counts"));

    // Each kind of transform has one default per node, followed by a separately counted pool. The
    // defaults go into the nodes during assembly, the pools straight into the shape.
    KR_TRY(default_rotations, s.read_quat16_array(c.nodes));
    KR_TRY(node_rotations, s.read_quat16_array(c.node_rotations));
    KR_TRY(default_translations, s.read_point3_array(c.nodes));
    KR_TRY(node_translations, s.read_point3_array(c.node_translations));
    shape.node_rotations = std::move(*node_rotations);
    shape.node_translations = std::move(*node_translations);
    KR_CHECK(s.check_dts_checkpoint("node transforms"));

    KR_TRY(uniform_scales, s.read_f32_array_32(c.uniform_scales));
    KR_TRY(aligned_scales, s.read_point3_array(c.aligned_scales));
    // Factors and rotations share one count, and entry i of each list belongs to the same scale.
    KR_TRY(arbitrary_factors, s.read_point3_array(c.arbitrary_scales));
    KR_TRY(arbitrary_rotations, s.read_quat16_array(c.arbitrary_scales));
    shape.uniform_scales = std::move(*uniform_scales);
    shape.aligned_scales = std::move(*aligned_scales);
    shape.arbitrary_scale_factors = std::move(*arbitrary_factors);
    shape.arbitrary_scale_rotations = std::move(*arbitrary_rotations);
    KR_CHECK(s.check_dts_checkpoint("node scales"));

    // A count of 0 would make the reads take nothing, but older versions also have no checkpoint
    // here, so the whole section depends on the version.
    if (version >= 24) {
        KR_TRY(ground_translations, s.read_point3_array(c.ground_frames));
        shape.ground_translations = std::move(*ground_translations);
        // Four 16-bit values per ground frame are not kept, but must be passed over so that later
        // reads of that stream start at the right place.
        KR_CHECK(s.skip_16(std::uint64_t{4} * c.ground_frames));
        KR_CHECK(s.check_dts_checkpoint("ground frames"));
    }

    // Three words per state, split into three parallel lists: state 2 comes from words 6, 7 and 8.
    // The visibility is a float's bit pattern, so it is reinterpreted, not converted.
    KR_TRY(state_words, s.read_u32_array_32(std::uint64_t{3} * c.object_states));
    shape.object_state_visibility.resize(c.object_states);
    shape.object_state_frames.resize(c.object_states);
    shape.object_state_material_frames.resize(c.object_states);
    for (std::size_t i = 0; i < c.object_states; ++i) {
        shape.object_state_visibility[i] = std::bit_cast<float>((*state_words)[3 * i]);
        shape.object_state_frames[i] = as_i32((*state_words)[3 * i + 1]);
        shape.object_state_material_frames[i] = as_i32((*state_words)[3 * i + 2]);
    }
    KR_CHECK(s.check_dts_checkpoint("object states"));
    KR_CHECK(s.skip_32(c.decal_states));
    KR_CHECK(s.check_dts_checkpoint("decal states"));
    KR_CHECK(s.skip_32(std::uint64_t{2} * c.triggers));
    KR_CHECK(s.check_dts_checkpoint("triggers"));
    KR_TRY(detail_words, s.read_u32_array_32(std::uint64_t{7} * c.details));
    KR_CHECK(s.check_dts_checkpoint("details"));

    // Meshes must be read before the names, as their sections lie in this order.
    KR_CHECK(read_meshes(s, c.meshes, shape.meshes));
    KR_CHECK(read_names(s, c.names, shape.names));

    // Assembly: only now can the records' names be resolved.
    const auto& names = shape.names;
    shape.nodes.resize(c.nodes);
    for (std::size_t i = 0; i < c.nodes; ++i) {
        // Records are found by stride: node 2 starts at word 10.
        const std::uint32_t* w = node_words->data() + 5 * i;
        auto& node = shape.nodes[i];
        node.name = name_at(names, as_i32(w[0]));
        // A negative parent marks a node without one.
        node.parent = index_or_none(as_i32(w[1]));
        node.rotation = (*default_rotations)[i];
        node.translation = (*default_translations)[i];
    }
    shape.objects.resize(c.objects);
    for (std::size_t i = 0; i < c.objects; ++i) {
        const std::uint32_t* w = object_words->data() + 6 * i;
        const RawObject raw{as_i32(w[0]), as_i32(w[1]), as_i32(w[2]), as_i32(w[3])};
        // Checked before the casts below, which would turn -1 into 4294967295.
        if (raw.mesh_count < 0 || raw.first_mesh < 0) {
            return err("object " + std::to_string(i) + " has negative mesh range");
        }
        auto& object = shape.objects[i];
        object.name = name_at(names, raw.name);
        object.node = index_or_none(raw.node);
        object.first_mesh = static_cast<std::uint32_t>(raw.first_mesh);
        object.mesh_count = static_cast<std::uint32_t>(raw.mesh_count);
        // Object i takes its visibility from state i, and counts as fully visible when there are
        // fewer states than that.
        object.visibility =
            i < shape.object_state_visibility.size() ? shape.object_state_visibility[i] : 1.0f;
    }
    shape.sub_shapes.resize(c.sub_shapes);
    for (std::size_t i = 0; i < c.sub_shapes; ++i) {
        // Gathers the columns back into one record: first node, node count, first object, object
        // count.
        shape.sub_shapes[i] = {(*first_nodes)[i], (*node_counts)[i], (*first_objects)[i],
                               (*object_counts)[i]};
    }
    shape.ifl_materials.resize(c.ifl_materials);
    for (std::size_t i = 0; i < c.ifl_materials; ++i) {
        const std::uint32_t* w = ifl_words->data() + 5 * i;
        auto& ifl = shape.ifl_materials[i];
        ifl.name = name_at(names, as_i32(w[0]));
        // A negative slot becomes 0, since the field is unsigned.
        ifl.material_slot = static_cast<std::uint32_t>(std::max(as_i32(w[1]), 0));
        ifl.first_frame = as_i32(w[2]);
        ifl.frame_time = w[3];
        ifl.frame_count = as_i32(w[4]);
    }
    shape.details.resize(c.details);
    for (std::size_t i = 0; i < c.details; ++i) {
        const std::uint32_t* w = detail_words->data() + 7 * i;
        auto& detail = shape.details[i];
        detail.name = name_at(names, as_i32(w[0]));
        // Kept signed, so a negative value survives as written.
        detail.sub_shape = as_i32(w[1]);
        detail.object_detail = as_i32(w[2]);
        detail.size = std::bit_cast<float>(w[3]);
        detail.stats = {w[4], std::bit_cast<float>(w[5]), as_i32(w[6])};
    }
    return shape;
}

Result<Shape> read_dts(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    KR_TRY(container, open_dts_streams(reader));
    const std::uint16_t version = container->header.version;
    KR_TRY(shape, read_dts_shape(container->streams, version));
    // Has to follow the shape, which is what reads from the streams.
    KR_CHECK(check_streams_consumed(container->streams));

    KR_TRY(sequence_count, reader.read_u32());
    // A count larger than the file's size in bytes is refused before the loop starts.
    if (*sequence_count > bytes.size()) {
        return err("implausible sequence count " + std::to_string(*sequence_count));
    }
    for (std::uint32_t i = 0; i < *sequence_count; ++i) {
        // Sequences are given the shape's names, so the shape must have been read by now.
        KR_TRY(sequence, read_sequence(reader, shape->names));
        shape->sequences.push_back(std::move(*sequence));
    }
    KR_TRY(materials, read_dts_materials(reader, version));
    shape->materials = std::move(*materials);
    // The materials end the file; anything left over is an error.
    if (reader.remaining() != 0) {
        return err(std::to_string(reader.remaining()) + " trailing bytes");
    }
    // Runs last so that it sees the sequences and materials as well as the shape part.
    KR_CHECK(validate_dts_shape(*shape));
    // The shape sits inside a Result, so without the move it would be copied out.
    return std::move(*shape);
}

// Rows of a 3x4 matrix with the translation in the last column. The signs of the w terms fix the
// turning direction: z = w = 0.7071 gives a first row of (0, 1, 0) and a second of (-1, 0, 0), so
// the y axis goes to +x.
NodeTransform quat_to_matrix(const Quat& q, const Point3& t) {
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    // Without a vector part there is no turn, and the rotation is the identity. This also catches
    // the all-zero quaternion, whose n would be 0 in the division below.
    if (x * x + y * y + z * z < 1e-20f) {
        return {{{1.0f, 0.0f, 0.0f, t.x}, {0.0f, 1.0f, 0.0f, t.y}, {0.0f, 0.0f, 1.0f, t.z}}};
    }
    const float n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length makes a unit quaternion unnecessary: (0, 0, 1, 1) has n = 2
    // and s = 1 and gives the same matrix as its normalized form.
    const float s = 2.0f / n;
    return {{
        {1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), t.x},
        {s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x), t.y},
        {s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y), t.z},
    }};
}

std::vector<NodeTransform> quat_to_matrices(std::span<const Quat> rotations,
                                            std::span<const Point3> translations) {
    // The shorter list decides: 3 rotations and 2 translations give 2 matrices, and the extra
    // rotation is ignored.
    const std::size_t n = std::min(rotations.size(), translations.size());
    std::vector<NodeTransform> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(quat_to_matrix(rotations[i], translations[i]));
    }
    return out;
}

}  // namespace kr::assets
