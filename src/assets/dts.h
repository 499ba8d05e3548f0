#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/result.h"

// The .dts shape file of the earlier game (versions 23 to 25), read whole from
// memory into plain data. The world, the renderer and the shape queries work
// on a Shape, never on the file's bytes.
namespace kr::assets {

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point2&) const = default;
};

struct Point3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const Point3&) const = default;
};

struct Box3 {
    Point3 min;
    Point3 max;
    bool operator==(const Box3&) const = default;
};

// Stored as read: the file's 16-bit components divided by 32767, never
// normalised.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
    bool operator==(const Quat&) const = default;
};

// One node pose: three rows of four, the rotation in columns 0 to 2 and the
// translation in column 3 (as quat_to_matrix makes it). A node's world
// transform is its parent's times its own.
using NodeTransform = std::array<std::array<float, 4>, 3>;

// A 4 x 4 matrix of the file, sixteen floats in file order (word 0-3 is the
// first row).
using Matrix44 = std::array<float, 16>;

// Three vertex indices.
using Triangle = std::array<std::uint32_t, 3>;

struct ShapeNode {
    std::string name;
    std::optional<std::uint32_t> parent;
    Quat rotation;
    Point3 translation;
    bool operator==(const ShapeNode&) const = default;
};

struct ShapeObject {
    std::string name;
    std::optional<std::uint32_t> node;
    std::uint32_t first_mesh = 0;
    std::uint32_t mesh_count = 0;
    float visibility = 1.0f;
    bool operator==(const ShapeObject&) const = default;
};

struct SubShape {
    std::uint32_t first_node = 0;
    std::uint32_t node_count = 0;
    std::uint32_t first_object = 0;
    std::uint32_t object_count = 0;
    bool operator==(const SubShape&) const = default;
};

// A material whose texture is an animated image list.
struct IflMaterial {
    std::string name;
    std::uint32_t material_slot = 0;
    std::int32_t first_frame = 0;
    std::uint32_t frame_time = 0;  // the file's 32 bits, unchanged
    std::int32_t frame_count = 0;
    bool operator==(const IflMaterial&) const = default;
};

struct DetailLevel {
    std::string name;
    std::int32_t sub_shape = 0;
    std::int32_t object_detail = 0;
    float size = 0.0f;
    // The record's last three words in file order, kept only to be shown.
    std::tuple<std::uint32_t, float, std::int32_t> stats{0, 0.0f, 0};
    bool operator==(const DetailLevel&) const = default;
};

// The kind word of a mesh record, with the file's numbers.
enum class MeshKind : std::uint32_t {
    Standard = 0,
    Skin = 1,
    Decal = 2,
    Sorted = 3,
    Null = 4,
};

enum class PrimitiveKind {
    Triangles,
    Strip,
    Fan,
};

struct MeshPrimitive {
    // The low 28 bits of material_word; none when bit 28 is set.
    std::optional<std::uint32_t> material;
    std::uint32_t start = 0;  // first entry of the mesh's indices
    std::uint32_t count = 0;  // number of indices used
    std::uint32_t material_word = 0;
    PrimitiveKind kind = PrimitiveKind::Triangles;
    bool operator==(const MeshPrimitive&) const = default;
};

// Entry i of vertex_indices, bone_indices and weights is one weight: that
// vertex follows that bone by that much. Bone i has transform i and node i.
struct MeshSkin {
    std::vector<Matrix44> transforms;
    std::vector<std::uint32_t> vertex_indices;
    std::vector<std::uint32_t> bone_indices;
    std::vector<float> weights;
    std::vector<std::uint32_t> nodes;
    bool operator==(const MeshSkin&) const = default;
};

// A default-constructed mesh is the empty mesh of its kind (what decal and
// null records give): no lists, inverted bounds, zero in every number.
struct ShapeMesh {
    MeshKind kind = MeshKind::Standard;
    std::optional<std::uint32_t> parent;  // index of the mesh whose arrays it shares
    std::vector<Point3> vertices;
    std::vector<Point3> normals;
    std::vector<std::uint8_t> encoded_normals;
    std::vector<Point2> tverts;
    std::vector<MeshPrimitive> primitives;
    std::vector<std::uint32_t> indices;
    std::optional<MeshSkin> skin;  // only on Skin meshes
    Box3 bounds{{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()},
                {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()}};
    std::int32_t frame_count = 0;
    std::int32_t material_frame_count = 0;
    Point3 center;
    float radius = 0.0f;
    std::int32_t verts_per_frame = 0;  // vertices of one frame; 0 means all
    std::uint32_t flags = 0;
    bool operator==(const ShapeMesh&) const = default;
};

// Bits of ShapeSequence::flags.
inline constexpr std::uint32_t kSequenceUniformScale = 0x1;
inline constexpr std::uint32_t kSequenceAlignedScale = 0x2;
inline constexpr std::uint32_t kSequenceArbitraryScale = 0x4;
inline constexpr std::uint32_t kSequenceCyclic = 0x10;

// One animation. Entry k of rotation_set takes its keys from node_rotations
// at base_rotation + k * keyframe_count on, one key per frame; the other sets
// index their own lists the same way with their own base.
struct ShapeSequence {
    std::string name;
    std::uint32_t flags = 0;
    std::int32_t keyframe_count = 0;
    float duration = 0.0f;
    std::int32_t base_rotation = 0;
    std::int32_t base_translation = 0;
    std::int32_t base_scale = 0;
    std::int32_t base_object_state = 0;
    std::array<std::uint32_t, 7> spare_values{};  // the record's other words, in file order
    std::vector<std::uint32_t> rotation_set;      // ascending node indices
    std::vector<std::uint32_t> translation_set;
    std::vector<std::uint32_t> scale_set;
    std::vector<std::uint32_t> visibility_set;  // ascending object indices
    std::array<std::vector<std::uint32_t>, 3> spare_sets;
    bool operator==(const ShapeSequence&) const = default;
};

struct ShapeMaterial {
    std::string name;  // a texture file name, possibly with a directory part
    std::uint32_t flags = 0;
    std::array<std::optional<std::uint32_t>, 3> extra_indices;  // none where the file has -1
    std::array<float, 2> extra_factors{};
    bool operator==(const ShapeMaterial&) const = default;
};

struct Shape {
    std::vector<ShapeNode> nodes;
    std::vector<ShapeObject> objects;
    std::vector<SubShape> sub_shapes;
    std::vector<IflMaterial> ifl_materials;
    std::vector<DetailLevel> details;
    std::vector<ShapeMesh> meshes;
    std::vector<std::string> names;
    std::vector<ShapeSequence> sequences;
    std::vector<Quat> node_rotations;  // rotation keys of every sequence
    std::vector<Point3> node_translations;
    std::vector<float> uniform_scales;
    std::vector<Point3> aligned_scales;
    // Entry i of both lists is one key.
    std::vector<Point3> arbitrary_scale_factors;
    std::vector<Quat> arbitrary_scale_rotations;
    std::vector<Point3> ground_translations;  // empty for version 23
    // Entry i of the three lists is one object state.
    std::vector<float> object_state_visibility;
    std::vector<std::int32_t> object_state_frames;
    std::vector<std::int32_t> object_state_material_frames;
    std::vector<ShapeMaterial> materials;
    Box3 bounds;
    float radius = 0.0f;
    float second_radius = 0.0f;
    Point3 center;
    // Below this projected size the renderer keeps the shape at its lowest
    // visible detail level instead of letting it vanish, and never draws a
    // level past that one.
    float smallest_visible_size = 0.0f;
    std::int32_t smallest_visible_detail = 0;
    bool operator==(const Shape&) const = default;
};

// The whole parse of one .dts file: the shape, or one line of error text.
// Nothing of the input is borrowed by the result.
Result<Shape> read_dts(std::span<const std::uint8_t> bytes);
inline Result<Shape> read_dts(std::string_view bytes) {
    return read_dts(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

struct ShapeStreams;
// The part of a shape held in the three streams; sequences and materials
// stay empty and nothing is validated yet. Only read_dts calls it.
Result<Shape> read_dts_shape(ShapeStreams& streams, std::uint16_t version);

// The pose of one node as a matrix. The rotation block is the transpose of
// the usual column-vector rotation of q; a rotation with no axis part is the
// identity.
NodeTransform quat_to_matrix(const Quat& q, const Point3& t);

// quat_to_matrix of the entries taken side by side, as many as the shorter
// list holds.
std::vector<NodeTransform> quat_to_matrices(std::span<const Quat> rotations,
                                            std::span<const Point3> translations);

}  // namespace kr::assets
