/*
 * Serialises a Shape into the bytes of a .dts file. write_dts appends the shape part to three
 * streams of 32, 16 and 8-bit values in step, with shared checkpoints, pads them to whole words
 * and joins them behind a 16-byte header; sequences and materials follow as plain bytes. Marks set
 * while writing become file offsets in DtsFile, through which a test patches values in place.
 * sample_shape gives an input with five kinds of mesh, and quat16 and make_primitive build values
 * for such shapes.
 */
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/dts.h"

// Writes .dts shape files (versions 23 to 25) from a Shape, laid out stream by
// stream exactly as the reader takes them, and names the places in the file
// that a test may want to damage. The records the reader only skips (decals,
// triggers, sort data, the fourth integer set, ...) are written with filler
// so that skipping them is exercised too.
namespace kr::test {

// Where a skin mesh's vertices, normals and encoded normals go: in the
// initial skin arrays (the common arrays left empty), in the common arrays
// (no initial arrays), or in both, the initial ones then holding different
// values that the reader must drop.
enum class SkinVertices { Initial, Common, Both };

// What the file holds beyond the Shape, or in place of it. The counts create filler records:
// decals = 2 puts 2 in the header and 2 * 5 words in the 32-bit stream.
struct DtsWriteOptions {
    // From 24 on the file has ground frames, and 25 adds one word per material. Version 23 leaves
    // out the ground translations even when the shape has some.
    std::uint16_t version = 24;
    std::uint16_t exporter_version = 0;
    std::uint32_t decals = 0;
    std::uint32_t decal_states = 0;
    std::uint32_t triggers = 0;
    std::uint32_t merge_indices = 0;                  // per mesh with common data
    std::array<std::uint32_t, 3> decal_mesh_sizes{};  // primitives, indices, starts
    std::array<std::uint32_t, 5> sort_sizes{};        // clusters, then the four runs
    // Members, not raw words: write_integer_set turns them into bits. The same set goes into every
    // sequence as its set 3.
    std::vector<std::uint32_t> dropped_set;           // the fourth set of a sequence
    SkinVertices skin_vertices = SkinVertices::Initial;
    // Bytes each stream leaves unread at its end, at least; the 16-bit and
    // 8-bit streams grow further to whole words. DtsFile::slack tells.
    std::array<std::uint32_t, 3> min_slack{};
    // The two words after the counts, the smallest visible size and detail
    // level; the shape's own values when unset.
    std::optional<std::pair<float, std::int32_t>> smallest_visible;
};

// The finished file with a map of where its values lie. The setters overwrite bytes without
// changing the length, so the places stay right after a patch.
struct DtsFile {
    std::string bytes;
    // File offset of each named value: "version", "start16", "count node",
    // "checkpoint nodes" (its 32-bit word; "/16" and "/8" name the others),
    // "node 1 parent", "object 0 first mesh", "mesh 2 kind",
    // "mesh 2 count vertex", "mesh 2 checkpoint mesh end", "sequence count",
    // "sequence 0 set 3 size", "material version", "material count", ...
    std::map<std::string, std::size_t> places;
    // Lengths after padding, so they are multiples of 4 and include the slack; the bytes in use
    // are stream_sizes[i] - slack[i].
    std::array<std::uint64_t, 3> stream_sizes{};  // 32, 16 and 8-bit, in bytes
    std::array<std::uint64_t, 3> slack{};         // bytes each stream leaves unread

    // Throws for an unknown name. That also catches a place which this file does not have, such as
    // "count ground frame" in version 23, instead of damaging some other byte.
    std::size_t at(const std::string& place) const {
        auto it = places.find(place);
        if (it == places.end()) {
            throw std::out_of_range("no place " + place + " in the fixture");
        }
        return it->second;
    }
    // The width must fit the stream that the place lies in: set_u32 on a "/8" checkpoint would
    // also overwrite the three bytes after it.
    void set_u8(const std::string& place, std::uint8_t v) { poke(at(place), v, 1); }
    void set_u16(const std::string& place, std::uint16_t v) { poke(at(place), v, 2); }
    void set_u32(const std::string& place, std::uint32_t v) { poke(at(place), v, 4); }
    void set_i32(const std::string& place, std::int32_t v) {
        set_u32(place, static_cast<std::uint32_t>(v));
    }
    std::uint32_t u32(const std::string& place) const {
        const std::size_t o = at(place);
        std::uint32_t v = 0;
        // Goes from the highest byte down, so 78 56 34 12 in the file give 0x12345678. The cast to
        // an unsigned byte keeps values from 0x80 up from spreading a sign into v.
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | static_cast<std::uint8_t>(bytes.at(o + static_cast<std::size_t>(i)));
        }
        return v;
    }

private:
    // Lowest byte first, the order in which Sink writes: 0x1234 with width 2 becomes 34 12.
    // bytes.at throws when the value would run past the end of the file.
    void poke(std::size_t offset, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            bytes.at(offset + static_cast<std::size_t>(i)) =
                static_cast<char>((v >> (8 * i)) & 0xff);
        }
    }
};

namespace dts_detail {

// A little-endian byte sink that remembers named places in itself.
struct Sink {
    std::string bytes;
    std::vector<std::pair<std::string, std::size_t>> places;

    // Names the byte that is written next, so it has to come before the write. The offset counts
    // from the start of this sink; for the streams write_dts adds their position in the file
    // later.
    void mark(const std::string& name) { places.emplace_back(name, bytes.size()); }
    void u8(std::uint32_t v) { bytes.push_back(static_cast<char>(v & 0xff)); }
    // u8 masks its argument, so bits above the lowest 16 are dropped without notice; narrow16 is
    // there for values where that must not happen.
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void point2(const assets::Point2& p) {
        f32(p.x);
        f32(p.y);
    }
    void point3(const assets::Point3& p) {
        f32(p.x);
        f32(p.y);
        f32(p.z);
    }
    void box3(const assets::Box3& b) {
        point3(b.min);
        point3(b.max);
    }
};

// The inverse of quat16: 23170 / 32767 is about 0.70711, and times 32767 it rounds back to 23170.
// Truncating could land one below when the float is slightly too small. Results outside the 16-bit
// range are clamped, not wrapped.
inline std::int16_t quat_component(float v) {
    const long k = std::lround(static_cast<double>(v) * 32767.0);
    return static_cast<std::int16_t>(k < -32768 ? -32768 : (k > 32767 ? 32767 : k));
}

// The shape's texts are UTF-8 made from Latin-1; the file holds the bytes.
inline std::string to_latin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A two-byte sequence becomes one byte: c3 a9 gives (3 << 6) | 0x29 = 0xe9. The text must
        // hold nothing above U+00FF, as the result is cut to one byte. ASCII, and a lead byte at
        // the very end, are copied as they are.
        if (c >= 0xc0 && i + 1 < utf8.size()) {
            out.push_back(static_cast<char>(((c & 0x1f) << 6) |
                                            (static_cast<unsigned char>(utf8[i + 1]) & 0x3f)));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The file holds primitive ranges and indices in 16 bits: a fixture that
// needs more is a mistake in the test.
inline std::uint32_t narrow16(std::uint32_t v) {
    if (v > 0xffff) {
        throw std::logic_error("a .dts file holds no 16-bit value " + std::to_string(v));
    }
    return v;
}

// The first match wins, so a name that is listed twice gets the lower index. -1 stands for a name
// that is not in the list, such as the empty one of an unnamed sequence.
inline std::int32_t name_index(const assets::Shape& shape, const std::string& name) {
    for (std::size_t i = 0; i < shape.names.size(); ++i) {
        if (shape.names[i] == name) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

inline std::int32_t opt_index(const std::optional<std::uint32_t>& v) {
    return v ? static_cast<std::int32_t>(*v) : -1;
}

// The three streams of the shape part, written in step, with the running
// checkpoint number.
struct Streams {
    Sink s32;
    Sink s16;
    Sink s8;
    // Starts at 0 and grows by one per check(), so "checkpoint nodes", the third, holds 2. A
    // section left out shifts the numbers after it: object states get 11 from version 24 on and 10
    // in version 23.
    std::uint32_t checkpoint = 0;

    void count(const std::string& place, std::uint64_t n) {
        s32.mark(place);
        s32.u32(static_cast<std::uint32_t>(n));
    }
    // Puts one number into all three streams, cut to the width of each, so a reader that has
    // fallen out of step in one of them can notice here. Number 256 would be 0 in the 8-bit
    // stream. Three separate marks let a test damage one copy alone.
    void check(const std::string& place) {
        s32.mark(place);
        s16.mark(place + "/16");
        s8.mark(place + "/8");
        s32.u32(checkpoint);
        s16.u16(checkpoint & 0xffff);
        s8.u8(checkpoint & 0xff);
        ++checkpoint;
    }
    void quat(const assets::Quat& q) {
        s16.u16(static_cast<std::uint16_t>(quat_component(q.x)));
        s16.u16(static_cast<std::uint16_t>(quat_component(q.y)));
        s16.u16(static_cast<std::uint16_t>(quat_component(q.z)));
        s16.u16(static_cast<std::uint16_t>(quat_component(q.w)));
    }
    void filler32(std::uint64_t n) {
        for (std::uint64_t i = 0; i < n; ++i) {
            s32.u32(0xdead0000u + static_cast<std::uint32_t>(i));
        }
    }
    // Counts in the low byte and starts over after 256 values, so the high byte stays the same
    // throughout.
    void filler16(std::uint64_t n) {
        for (std::uint64_t i = 0; i < n; ++i) {
            s16.u16(0xbe00u + static_cast<std::uint32_t>(i & 0xff));
        }
    }
};

// Writes the kind, then a common part and, for skin and sorted meshes, a part of their own; decal
// meshes have a separate layout. A mesh with a parent still writes its counts but leaves out the
// arrays it shares: vertices, texture vertices, normals and the skin lists. Primitives and indices
// are written for a child too.
inline void write_mesh(Streams& s, const assets::ShapeMesh& m, std::size_t index,
                       const DtsWriteOptions& o) {
    using assets::MeshKind;
    const std::string p = "mesh " + std::to_string(index) + " ";
    s.s32.mark(p + "kind");
    s.s32.u32(static_cast<std::uint32_t>(m.kind));
    // Nothing follows the kind here, not even a checkpoint, so the running number stays as it is.
    if (m.kind == MeshKind::Null) {
        return;
    }
    if (m.kind == MeshKind::Decal) {
        s.count(p + "count decal primitive", o.decal_mesh_sizes[0]);
        // A decal primitive takes two 16-bit values and one 32-bit word. Sizes {2, 3, 1} thus give
        // 4 + 3 filler values in the 16-bit stream and 2 + 9 + 1 filler words in the 32-bit one.
        s.filler16(2 * std::uint64_t{o.decal_mesh_sizes[0]});
        s.filler32(o.decal_mesh_sizes[0]);
        s.count(p + "count decal index", o.decal_mesh_sizes[1]);
        s.filler16(o.decal_mesh_sizes[1]);
        s.count(p + "count decal start", o.decal_mesh_sizes[2]);
        s.filler32(9 * std::uint64_t{o.decal_mesh_sizes[2]});
        s.filler32(1);
        s.check(p + "checkpoint decal mesh");
        return;
    }
    const bool has_parent = m.parent.has_value();
    const bool skin = m.kind == MeshKind::Skin;
    // Standard and sorted meshes have just the common arrays. For a skin the option decides:
    // Initial makes common_vertices false, Common makes initial_vertices false, and Both leaves
    // the two true.
    const bool common_vertices = !skin || o.skin_vertices != SkinVertices::Initial;
    const bool initial_vertices = skin && o.skin_vertices != SkinVertices::Common;
    const std::size_t nv = m.vertices.size();

    s.check(p + "checkpoint mesh start");
    s.s32.i32(m.frame_count);
    s.s32.i32(m.material_frame_count);
    s.s32.mark(p + "parent");
    s.s32.i32(opt_index(m.parent));
    s.s32.box3(m.bounds);
    s.s32.point3(m.center);
    s.s32.f32(m.radius);

    // Zero here also empties the common normals and encoded normals, whose loops run to the same
    // number. Texture vertices have a count of their own and do not depend on it.
    const std::size_t common_nv = common_vertices ? nv : 0;
    s.count(p + "count vertex", common_nv);
    if (!has_parent) {
        for (std::size_t j = 0; j < common_nv; ++j) {
            s.s32.point3(m.vertices[j]);
        }
    }
    s.count(p + "count tvert", m.tverts.size());
    if (!has_parent) {
        for (const auto& t : m.tverts) {
            s.s32.point2(t);
        }
        // Normals have no count in the file: there are as many as vertices. A shorter list is
        // filled up with zeros, as the streams would otherwise fall out of step.
        for (std::size_t j = 0; j < common_nv; ++j) {
            s.s32.point3(j < m.normals.size() ? m.normals[j] : assets::Point3{});
        }
        for (std::size_t j = 0; j < common_nv; ++j) {
            s.s8.u8(j < m.encoded_normals.size() ? m.encoded_normals[j] : 0);
        }
    }
    s.count(p + "count primitive", m.primitives.size());
    for (const auto& prim : m.primitives) {
        s.s16.u16(narrow16(prim.start));
        s.s16.u16(narrow16(prim.count));
    }
    for (const auto& prim : m.primitives) {
        s.s32.u32(prim.material_word);
    }
    s.count(p + "count index", m.indices.size());
    for (std::uint32_t i : m.indices) {
        s.s16.u16(narrow16(i));
    }
    s.count(p + "count merge index", o.merge_indices);
    s.filler16(o.merge_indices);
    s.s32.i32(m.verts_per_frame);
    s.s32.u32(m.flags);
    s.check(p + "checkpoint mesh end");

    if (skin) {
        const std::size_t ns = initial_vertices ? nv : 0;
        // Values the reader must drop when the common arrays are set.
        const float shift = o.skin_vertices == SkinVertices::Both ? 1000.0f : 0.0f;
        // With Both, the x of vertices and normals moves by 1000 and the bits of encoded normals
        // are flipped, 9 becoming 246, so a reader that kept the initial values would not give the
        // shape back.
        s.count(p + "count skin vertex", ns);
        if (!has_parent) {
            for (std::size_t j = 0; j < ns; ++j) {
                const auto& v = m.vertices[j];
                s.s32.point3({v.x + shift, v.y, v.z});
            }
            for (std::size_t j = 0; j < ns; ++j) {
                const auto n = j < m.normals.size() ? m.normals[j] : assets::Point3{};
                s.s32.point3({n.x + shift, n.y, n.z});
            }
            for (std::size_t j = 0; j < ns; ++j) {
                const std::uint8_t e = j < m.encoded_normals.size() ? m.encoded_normals[j] : 0;
                s.s8.u8(shift != 0.0f ? e ^ 0xff : e);
            }
        }
        // A named object, because k may refer to it until the end of the block. A skin mesh
        // without skin data then writes zero for the transform, weight and node counts.
        const assets::MeshSkin empty;
        const assets::MeshSkin& k = m.skin ? *m.skin : empty;
        s.count(p + "count initial transform", k.transforms.size());
        if (!has_parent) {
            for (const auto& t : k.transforms) {
                for (float f : t) {
                    s.s32.f32(f);
                }
            }
        }
        // One count for three lists that belong together entry by entry: vertex, bone and weight.
        // The vertex list sets the length, and shorter bone or weight lists are filled up with 0.
        s.count(p + "count skin weight", k.vertex_indices.size());
        if (!has_parent) {
            for (std::uint32_t v : k.vertex_indices) {
                s.s32.u32(v);
            }
            for (std::size_t e = 0; e < k.vertex_indices.size(); ++e) {
                s.s32.u32(e < k.bone_indices.size() ? k.bone_indices[e] : 0);
            }
            for (std::size_t e = 0; e < k.vertex_indices.size(); ++e) {
                s.s32.f32(e < k.weights.size() ? k.weights[e] : 0.0f);
            }
        }
        s.count(p + "count skin node", k.nodes.size());
        if (!has_parent) {
            for (std::uint32_t n : k.nodes) {
                s.s32.u32(n);
            }
        }
        s.check(p + "checkpoint skin");
    } else if (m.kind == MeshKind::Sorted) {
        // A cluster takes eight words, while the four runs take one word per entry and have a
        // count each. Sizes {1, 2, 0, 0, 0} give 8 + 2 filler words, then the single one before
        // the checkpoint.
        s.count(p + "count cluster", o.sort_sizes[0]);
        s.filler32(8 * std::uint64_t{o.sort_sizes[0]});
        const char* kinds[] = {"start cluster", "first vert", "num verts", "first tvert"};
        for (int r = 0; r < 4; ++r) {
            s.count(p + "count " + kinds[r], o.sort_sizes[static_cast<std::size_t>(r + 1)]);
            s.filler32(o.sort_sizes[static_cast<std::size_t>(r + 1)]);
        }
        s.filler32(1);
        s.check(p + "checkpoint sorted mesh");
    }
}

inline void write_integer_set(Sink& out, const std::vector<std::uint32_t>& values,
                              const std::string& place) {
    std::uint32_t words = 0;
    for (std::uint32_t v : values) {
        // Makes room for the highest member: {33, 64} needs 64 / 32 + 1 = 3 words, with bit 1 set
        // in the second and bit 0 in the third, so 0, 2, 1. An empty set has size 0 and no words;
        // a repeated member sets the same bit again.
        words = std::max(words, v / 32 + 1);
    }
    std::vector<std::uint32_t> bits(words);
    for (std::uint32_t v : values) {
        bits[v / 32] |= 1u << (v % 32);
    }
    out.u32(0x5e7u);  // ignored by the reader
    out.mark(place);
    out.u32(words);
    for (std::uint32_t w : bits) {
        out.u32(w);
    }
}

// Adds the wanted slack first and then zeros up to a multiple of 4, as the header gives stream
// starts in words. 10 bytes with a min_slack of 3 grow to 13 and then to 16, so the slack becomes
// 6.
inline void pad(Sink& s, std::uint32_t min_slack) {
    for (std::uint32_t i = 0; i < min_slack; ++i) {
        s.u8(0);
    }
    while (s.bytes.size() % 4 != 0) {
        s.u8(0);
    }
}

}  // namespace dts_detail

// The quaternion that the file values (x, y, z, w) read as.
inline assets::Quat quat16(int x, int y, int z, int w) {
    // quat_component turns the result back into the same integers, so writing a shape built from
    // such values loses nothing.
    const auto c = [](int v) { return static_cast<float>(v) / 32767.0f; };
    return {c(x), c(y), c(z), c(w)};
}

// A primitive with the fields the reader derives from its material word.
inline assets::MeshPrimitive make_primitive(std::uint32_t start, std::uint32_t count,
                                            std::uint32_t material_word) {
    assets::MeshPrimitive p;
    // Bit 28 means no material, and p.material then keeps its default. Otherwise the low 28 bits
    // are the material: 0x40000001 gives material 1, 0x90000000 none.
    if ((material_word & 0x10000000u) == 0) {
        p.material = material_word & 0x0fffffffu;
    }
    p.start = start;
    p.count = count;
    p.material_word = material_word;
    // The top two bits choose the kind: 0 is Triangles, 2 is Fan, and 1 and 3 are both Strip.
    // 0x90000000 >> 30 is 2, a fan; 0xd0000000 >> 30 is 3, a strip.
    const std::uint32_t kind = material_word >> 30;
    p.kind = kind == 0   ? assets::PrimitiveKind::Triangles
             : kind == 2 ? assets::PrimitiveKind::Fan
                         : assets::PrimitiveKind::Strip;
    return p;
}

// The shape written as a .dts file. The shape must be one the reader could
// have made: names found in `names` (others are written as -1 and read back
// empty), object visibilities following the object states, a skin mesh's
// normals and encoded normals as long as its vertices.
inline DtsFile write_dts(const assets::Shape& shape, const DtsWriteOptions& o = {}) {
    using dts_detail::name_index;
    using dts_detail::opt_index;
    dts_detail::Streams s;
    // Decides on both the ground frame count and the ground frame section with its checkpoint. The
    // two must go together, or the counts no longer describe what follows.
    const bool ground = o.version >= 24;

    // Listed in file order. Object states are counted by their visibilities and arbitrary scales
    // by their factors, so those lists decide the length when the parallel ones are shorter.
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"node", shape.nodes.size()},
        {"object", shape.objects.size()},
        {"decal", o.decals},
        {"sub-shape", shape.sub_shapes.size()},
        {"ifl material", shape.ifl_materials.size()},
        {"node rotation", shape.node_rotations.size()},
        {"node translation", shape.node_translations.size()},
        {"uniform scale", shape.uniform_scales.size()},
        {"aligned scale", shape.aligned_scales.size()},
        {"arbitrary scale", shape.arbitrary_scale_factors.size()},
        {"ground frame", shape.ground_translations.size()},
        {"object state", shape.object_state_visibility.size()},
        {"decal state", o.decal_states},
        {"trigger", o.triggers},
        {"detail", shape.details.size()},
        {"mesh", shape.meshes.size()},
        {"name", shape.names.size()},
    };
    for (const auto& [kind, n] : counts) {
        if (std::string_view(kind) == "ground frame" && !ground) {
            continue;
        }
        s.count(std::string("count ") + kind, n);
    }
    const auto smallest = o.smallest_visible.value_or(
        std::pair{shape.smallest_visible_size, shape.smallest_visible_detail});
    s.s32.f32(smallest.first);
    s.s32.i32(smallest.second);
    s.check("checkpoint counts");

    s.s32.f32(shape.radius);
    s.s32.f32(shape.second_radius);
    s.s32.point3(shape.center);
    s.s32.box3(shape.bounds);
    s.check("checkpoint bounds");

    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        const auto& n = shape.nodes[i];
        const std::string p = "node " + std::to_string(i) + " ";
        s.s32.mark(p + "name");
        s.s32.i32(name_index(shape, n.name));
        s.s32.mark(p + "parent");
        s.s32.i32(opt_index(n.parent));
        s.filler32(3);
    }
    s.check("checkpoint nodes");

    for (std::size_t i = 0; i < shape.objects.size(); ++i) {
        const auto& ob = shape.objects[i];
        const std::string p = "object " + std::to_string(i) + " ";
        s.s32.mark(p + "name");
        s.s32.i32(name_index(shape, ob.name));
        s.s32.mark(p + "mesh count");
        s.s32.u32(ob.mesh_count);
        s.s32.mark(p + "first mesh");
        s.s32.u32(ob.first_mesh);
        s.s32.mark(p + "node");
        s.s32.i32(opt_index(ob.node));
        s.filler32(2);
    }
    s.check("checkpoint objects");
    s.filler32(5 * std::uint64_t{o.decals});
    s.check("checkpoint decals");

    for (std::size_t i = 0; i < shape.ifl_materials.size(); ++i) {
        const auto& f = shape.ifl_materials[i];
        s.s32.i32(name_index(shape, f.name));
        s.s32.mark("ifl " + std::to_string(i) + " material slot");
        s.s32.u32(f.material_slot);
        s.s32.i32(f.first_frame);
        s.s32.u32(f.frame_time);
        s.s32.i32(f.frame_count);
    }
    s.check("checkpoint ifl materials");

    // Stored by column: the first nodes of all sub-shapes, then the first objects, then a run of
    // filler of the same length. The node and object counts follow in the same pattern after the
    // checkpoint.
    for (const auto& sub : shape.sub_shapes) {
        s.s32.u32(sub.first_node);
    }
    for (const auto& sub : shape.sub_shapes) {
        s.s32.u32(sub.first_object);
    }
    s.filler32(shape.sub_shapes.size());
    s.check("checkpoint sub-shape starts");
    for (const auto& sub : shape.sub_shapes) {
        s.s32.u32(sub.node_count);
    }
    for (const auto& sub : shape.sub_shapes) {
        s.s32.u32(sub.object_count);
    }
    s.filler32(shape.sub_shapes.size());
    s.check("checkpoint sub-shape counts");

    // One default rotation per node, covered by the node count, and then the separately counted
    // node_rotations. Translations follow in the same way, but in the 32-bit stream.
    for (const auto& n : shape.nodes) {
        s.quat(n.rotation);
    }
    for (const auto& q : shape.node_rotations) {
        s.quat(q);
    }
    for (const auto& n : shape.nodes) {
        s.s32.point3(n.translation);
    }
    for (const auto& t : shape.node_translations) {
        s.s32.point3(t);
    }
    s.check("checkpoint node transforms");

    for (float f : shape.uniform_scales) {
        s.s32.f32(f);
    }
    for (const auto& a : shape.aligned_scales) {
        s.s32.point3(a);
    }
    for (const auto& a : shape.arbitrary_scale_factors) {
        s.s32.point3(a);
    }
    // Rotations pair up with the factors by index but lie in the 16-bit stream. A missing one is
    // written as a default Quat, which keeps four values per factor.
    for (std::size_t i = 0; i < shape.arbitrary_scale_factors.size(); ++i) {
        s.quat(i < shape.arbitrary_scale_rotations.size() ? shape.arbitrary_scale_rotations[i]
                                                          : assets::Quat{});
    }
    s.check("checkpoint node scales");

    if (ground) {
        for (const auto& g : shape.ground_translations) {
            s.s32.point3(g);
        }
        // Four 16-bit values per frame, as many as quat() writes; the shape has no field for them.
        s.filler16(4 * shape.ground_translations.size());
        s.check("checkpoint ground frames");
    }

    // Interleaved, three words per state, unlike the runs by column above. Object records carry no
    // visibility, so this is the one place where it gets into the file.
    for (std::size_t i = 0; i < shape.object_state_visibility.size(); ++i) {
        s.s32.f32(shape.object_state_visibility[i]);
        s.s32.i32(i < shape.object_state_frames.size() ? shape.object_state_frames[i] : 0);
        s.s32.i32(i < shape.object_state_material_frames.size()
                      ? shape.object_state_material_frames[i]
                      : 0);
    }
    s.check("checkpoint object states");
    s.filler32(o.decal_states);
    s.check("checkpoint decal states");
    s.filler32(2 * std::uint64_t{o.triggers});
    s.check("checkpoint triggers");

    for (const auto& d : shape.details) {
        s.s32.i32(name_index(shape, d.name));
        s.s32.i32(d.sub_shape);
        s.s32.i32(d.object_detail);
        s.s32.f32(d.size);
        s.s32.u32(std::get<0>(d.stats));
        s.s32.f32(std::get<1>(d.stats));
        s.s32.i32(std::get<2>(d.stats));
    }
    s.check("checkpoint details");

    for (std::size_t i = 0; i < shape.meshes.size(); ++i) {
        dts_detail::write_mesh(s, shape.meshes[i], i, o);
    }
    s.check("checkpoint meshes");

    // Names end with a zero byte and have no length; "count name" tells how many there are. They
    // are converted here, while name_index compares the UTF-8 texts.
    for (const auto& name : shape.names) {
        s.s8.bytes += dts_detail::to_latin1(name);
        s.s8.u8(0);
    }
    s.check("checkpoint names");

    DtsFile file;
    // Holds the used sizes for now, so it must be filled before pad() grows the streams. The loop
    // below takes them from the padded lengths to get the slack and then overwrites them.
    file.stream_sizes = {s.s32.bytes.size(), s.s16.bytes.size(), s.s8.bytes.size()};
    dts_detail::pad(s.s32, o.min_slack[0]);
    dts_detail::pad(s.s16, o.min_slack[1]);
    dts_detail::pad(s.s8, o.min_slack[2]);
    for (int i = 0; i < 3; ++i) {
        const std::size_t len = (i == 0 ? s.s32 : i == 1 ? s.s16 : s.s8).bytes.size();
        file.slack[static_cast<std::size_t>(i)] =
            len - file.stream_sizes[static_cast<std::size_t>(i)];
        file.stream_sizes[static_cast<std::size_t>(i)] = len;
    }

    dts_detail::Sink out;
    out.mark("version");
    out.u16(o.version);
    out.mark("exporter");
    out.u16(o.exporter_version);
    const auto words = [](const dts_detail::Sink& k) {
        return static_cast<std::uint32_t>(k.bytes.size() / 4);
    };
    // The size and the two starts count 32-bit words from the end of the header, which is exact
    // because pad() has run. Streams of 40, 12 and 8 bytes give a size of 15 and starts of 10 and
    // 13.
    out.mark("size");
    out.u32(words(s.s32) + words(s.s16) + words(s.s8));
    out.mark("start16");
    out.u32(words(s.s32));
    out.mark("start8");
    out.u32(words(s.s32) + words(s.s16));
    // out.bytes.size() is the file position where this stream begins, so the places must be moved
    // before its bytes are appended. "count node", at offset 0 of the first stream, lands at 16,
    // right behind the header.
    for (const dts_detail::Sink* k : {&s.s32, &s.s16, &s.s8}) {
        for (const auto& [name, offset] : k->places) {
            file.places.emplace(name, out.bytes.size() + offset);
        }
        out.bytes += k->bytes;
    }

    // Sequences and materials lie outside the three streams and have no checkpoints. They go
    // straight into out, so their marks are file offsets already.
    out.mark("sequence count");
    out.u32(static_cast<std::uint32_t>(shape.sequences.size()));
    for (std::size_t i = 0; i < shape.sequences.size(); ++i) {
        const auto& q = shape.sequences[i];
        const std::string p = "sequence " + std::to_string(i) + " ";
        out.mark(p + "name");
        out.i32(name_index(shape, q.name));
        out.u32(q.flags);
        out.i32(q.keyframe_count);
        out.f32(q.duration);
        // The seven spare values are split around the base indices: 0 to 2 come before them, 3 to
        // 6 after.
        for (int k = 0; k < 3; ++k) {
            out.u32(q.spare_values[static_cast<std::size_t>(k)]);
        }
        out.i32(q.base_rotation);
        out.i32(q.base_translation);
        out.i32(q.base_scale);
        out.i32(q.base_object_state);
        for (int k = 3; k < 7; ++k) {
            out.u32(q.spare_values[static_cast<std::size_t>(k)]);
        }
        // The eight sets in file order. Set 3 has no counterpart in the shape and comes from the
        // options; sets 4, 6 and 7 are the spare ones.
        const std::vector<std::uint32_t>* sets[] = {
            &q.rotation_set,  &q.translation_set, &q.scale_set,     &o.dropped_set,
            &q.spare_sets[0], &q.visibility_set,  &q.spare_sets[1], &q.spare_sets[2],
        };
        for (int k = 0; k < 8; ++k) {
            dts_detail::write_integer_set(out, *sets[k], p + "set " + std::to_string(k) + " size");
        }
    }

    out.mark("material version");
    out.u8(1);
    out.mark("material count");
    out.u32(static_cast<std::uint32_t>(shape.materials.size()));
    for (const auto& m : shape.materials) {
        // Converted first, since the length byte counts bytes of the file: the last material of
        // sample_shape has a name of 9 bytes in UTF-8 and 8 here. A name must fit in 255 bytes.
        const std::string bytes = dts_detail::to_latin1(m.name);
        out.u8(static_cast<std::uint32_t>(bytes.size()));
        out.bytes += bytes;
    }
    for (const auto& m : shape.materials) {
        out.u32(m.flags);
    }
    // By column again: index 0 of all materials, then index 1, then index 2. An unset index is
    // written as 0xffffffff, so that value cannot serve as a set one; the sample shape goes up to
    // 0xfffffffe.
    for (std::size_t k = 0; k < 3; ++k) {
        for (const auto& m : shape.materials) {
            out.u32(m.extra_indices[k] ? *m.extra_indices[k] : 0xffffffffu);
        }
    }
    // One more word per material, in version 25 alone. It stands between the indices and the
    // factors and has no field in the shape.
    if (o.version == 25) {
        for (std::size_t i = 0; i < shape.materials.size(); ++i) {
            out.u32(0x25000000u + static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t k = 0; k < 2; ++k) {
        for (const auto& m : shape.materials) {
            out.f32(m.extra_factors[k]);
        }
    }
    for (const auto& [name, offset] : out.places) {
        file.places.emplace(name, offset);
    }
    file.bytes = std::move(out.bytes);
    return file;
}

// A small shape with something in every section: three nodes in a chain, a
// standard mesh with a child mesh sharing its arrays, a skin, a decal, a
// sorted and a null mesh, a second skin sharing the first one's data, two
// detail levels, an animated sequence and three materials.
inline assets::Shape sample_shape() {
    using namespace assets;
    Shape s;
    // Names used further down must be in this list, or they are written as -1. The last one has a
    // two-byte UTF-8 character and so exercises to_latin1.
    s.names = {"root",    "turret",  "gun",  "hull",     "hull_lo",
               "detail0", "detail1", "fire", "flag.ifl", "caf\xc3\xa9"};
    s.nodes = {
        {"root", std::nullopt, quat16(0, 0, 0, 32767), {0.0f, 0.0f, 0.5f}},
        {"turret", 0u, quat16(0, 0, 23170, 23170), {0.0f, 0.25f, 1.0f}},
        {"gun", 1u, quat16(1000, -2000, 3000, 32000), {1.5f, 0.0f, 0.0f}},
    };
    s.objects = {
        {"hull", 0u, 0, 2, 0.75f},
        {"caf\xc3\xa9", std::nullopt, 2, 3, 1.0f},
    };
    s.sub_shapes = {{0, 3, 0, 2}};
    s.ifl_materials = {{"flag.ifl", 2, 0, 0x3f800000u, 4}};
    s.details = {
        {"detail0", 0, 0, 128.0f, {7u, 0.5f, 120}},
        {"detail1", 0, 1, 32.0f, {0u, 1.25f, 40}},
    };

    ShapeMesh hull;
    hull.kind = MeshKind::Standard;
    hull.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 1}};
    hull.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0.6f, 0.8f}};
    hull.encoded_normals = {1, 2, 3, 4, 250};
    hull.tverts = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}};
    // The primitives cover the ten indices without a gap (0 to 2, 3 to 6, 7 to 9): a triangle list
    // with material 0, a strip with material 1 and a fan without material.
    hull.primitives = {make_primitive(0, 3, 0x00000000u), make_primitive(3, 4, 0x40000001u),
                       make_primitive(7, 3, 0x90000000u)};
    hull.indices = {0, 1, 2, 1, 3, 2, 4, 0, 2, 4};
    hull.bounds = {{0, 0, 0}, {1, 1, 1}};
    hull.frame_count = 1;
    hull.material_frame_count = 1;
    hull.center = {0.5f, 0.5f, 0.5f};
    hull.radius = 0.87f;
    hull.flags = 0x20000000u;

    ShapeMesh hull_lo = hull;  // shares the first three vertices
    // write_mesh leaves out the vertex arrays of a child, so values here that differ from the
    // start of hull's arrays would never reach the file.
    hull_lo.parent = 0u;
    hull_lo.vertices.resize(3);
    hull_lo.normals.resize(3);
    hull_lo.encoded_normals.resize(3);
    hull_lo.tverts.resize(3);
    hull_lo.primitives = {make_primitive(0, 3, 0xd0000000u)};
    hull_lo.indices = {2, 1, 0};
    hull_lo.verts_per_frame = 3;

    ShapeMesh skin;
    skin.kind = MeshKind::Skin;
    skin.vertices = {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}};
    skin.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    skin.encoded_normals = {9, 8, 7};
    skin.tverts = {{0, 0}, {0, 1}, {1, 0}};
    skin.primitives = {make_primitive(0, 3, 2)};
    skin.indices = {0, 1, 2};
    // Four influences for three vertices: the last two both belong to vertex 2, and their weights
    // 0.25 and 0.75 add up to 1.
    skin.skin = MeshSkin{
        {Matrix44{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1},
         Matrix44{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {0, 1, 2, 2},
        {0, 0, 1, 0},
        {1.0f, 1.0f, 0.25f, 0.75f},
        {1, 2},
    };
    skin.bounds = {{0, 0, 2}, {1, 1, 2}};
    skin.radius = 1.0f;

    ShapeMesh decal;
    decal.kind = MeshKind::Decal;
    ShapeMesh sorted = hull_lo;
    sorted.kind = MeshKind::Sorted;
    // Without a parent the three vertices, normals and texture vertices taken over from hull_lo
    // are written in full.
    sorted.parent.reset();
    sorted.primitives = {make_primitive(0, 3, 0x00000005u)};
    ShapeMesh null_mesh;
    null_mesh.kind = MeshKind::Null;
    ShapeMesh skin_lo = skin;  // shares the skin's arrays and its skin lists
    skin_lo.parent = 2u;
    // Parent numbers are positions in this list: 0 is hull and 2 is skin. Putting another mesh in
    // front of them means changing the parents above.
    s.meshes = {hull, hull_lo, skin, decal, sorted, null_mesh, skin_lo};

    // The lengths fit the sequence fire below: two nodes in its rotation set times two keyframes
    // make four rotations, and one node times two keyframes makes two translations and two uniform
    // scales.
    s.node_rotations = {quat16(0, 0, 0, 32767), quat16(0, 0, 12540, 30273),
                        quat16(0, 0, 23170, 23170), quat16(-32767, 0, 0, 0)};
    s.node_translations = {{0, 0, 0.5f}, {0, 0, 0.75f}};
    s.uniform_scales = {1.0f, 2.0f};
    s.aligned_scales = {{1, 2, 3}};
    s.arbitrary_scale_factors = {{1, 1, 2}};
    s.arbitrary_scale_rotations = {quat16(0, 32767, 0, 0)};
    s.ground_translations = {{0, 1, 0}, {0, 2, 0}};
    s.object_state_visibility = {0.75f};
    s.object_state_frames = {3};
    s.object_state_material_frames = {-1};

    ShapeSequence fire;
    fire.name = "fire";
    fire.flags = kSequenceCyclic | kSequenceUniformScale;
    fire.keyframe_count = 2;
    fire.duration = 0.5f;
    fire.base_rotation = 0;
    fire.base_translation = 0;
    fire.base_scale = 0;
    fire.base_object_state = 0;
    fire.spare_values = {1, 2, 3, 4, 5, 6, 0x3f000000u};
    fire.rotation_set = {1, 2};
    fire.translation_set = {0};
    fire.scale_set = {2};
    fire.visibility_set = {0};
    // An empty set, one that reaches into a third word and one that fits in a single word.
    fire.spare_sets = {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{33, 64},
                       std::vector<std::uint32_t>{1}};
    // Covers a missing name, written as -1, and sets of size 0.
    ShapeSequence unnamed;
    unnamed.keyframe_count = 1;
    unnamed.duration = 1.0f;
    s.sequences = {fire, unnamed};

    s.materials = {
        {"textures\\tank\\hull.png", 0x1u, {std::nullopt, 0u, 0xfffffffeu}, {1.0f, 0.5f}},
        {"flag.ifl", 0x80000000u, {std::nullopt, std::nullopt, std::nullopt}, {0.0f, 0.0f}},
        {"gr\xc3\xbcn.png", 0u, {3u, 4u, 5u}, {-1.0f, 2.0f}},
    };
    s.bounds = {{-1, -1, 0}, {1, 1, 2}};
    s.radius = 1.5f;
    s.second_radius = 2.5f;
    s.center = {0, 0, 1};
    return s;
}

}  // namespace kr::test
