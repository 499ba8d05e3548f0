#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/dts.h"
#include "render/mat4.h"

// Poses of shapes: node matrices from the default pose, from local matrices
// a caller supplies by node name, and from the shape's sequences. Nothing
// here keeps state; a rig is built once per shape and read by every
// instance (from any thread).
namespace kr::render {

// Replaces the local matrix of the node of that name (ASCII case ignored).
struct NodeOverride {
    std::string node;
    Mat4 local = kIdentity;
    bool operator==(const NodeOverride&) const = default;
};

// A per-instance clock of the animated materials of that name.
struct IflState {
    std::string material;
    float time = 0.0f;  // seconds
    bool operator==(const IflState&) const = default;
};

struct RigParent {
    bool has_parent = false;
    std::uint32_t index = 0;
};

struct RigObject {
    bool has_node = false;
    std::uint32_t node = 0;
    bool visible = true;
    std::string name;  // lower-cased
};

// The matrices the shader reads of one instance: object matrices, then bone
// matrices, then one matrix of sixteen IFL times (in ticks, -1 for none).
using PoseBlock = std::vector<Mat4>;

inline constexpr std::size_t kIflTimeSlots = 16;
inline constexpr float kIflTicksPerSecond = 30.0f;

struct PoseRig {
    std::vector<std::string> node_names;  // lower-cased
    std::vector<RigParent> parents;
    std::vector<Mat4> default_locals;
    std::vector<std::uint32_t> order;  // each node after its parent
    std::vector<Mat4> inverse_defaults;
    std::vector<RigObject> objects;
    std::vector<bool> billboard;
    PoseBlock rest_pose;
    std::vector<std::string> material_names;  // lower-cased
};

PoseRig build_pose_rig(const assets::Shape& shape);

// One instance's block of the pose buffer. Hidden names win over shown
// ones; objects hidden by default show only when named in `shown`.
PoseBlock pose_nodes(const PoseRig& rig, std::span<const NodeOverride> overrides,
                     std::span<const std::string> hidden, std::span<const std::string> shown,
                     std::span<const IflState> ifl_states);

// The node's own default local matrix, not combined with its parents.
std::optional<Mat4> node_rest_transform(const assets::Shape& shape, std::string_view node);

// The node's transform in shape space: its chain of locals from the root,
// the overrides (the last one of a name) taking the place of defaults.
std::optional<Mat4> node_chain_transform(const assets::Shape& shape,
                                         std::span<const NodeOverride> overrides,
                                         std::string_view node);

// Where a time falls among a sequence's keys.
struct SequenceKeys {
    std::uint32_t k0 = 0;
    std::uint32_t k1 = 0;
    float frac = 0.0f;
    bool operator==(const SequenceKeys&) const = default;
};

SequenceKeys sequence_keys_at(const assets::ShapeSequence& sequence, float time);

// The local matrices of the nodes the sequence animates at `time`, sorted by
// node name; empty when the shape has no such sequence.
std::vector<NodeOverride> pose_shape_sequence(const assets::Shape& shape, std::string_view sequence,
                                              float time);

// The clocks of the animated materials the sequence drives.
std::vector<IflState> sequence_state_by_name(const assets::Shape& shape, std::string_view sequence,
                                             float time);

// The visibility of the objects the sequence animates.
std::vector<std::pair<std::string, float>> sequence_visibility_by_name(const assets::Shape& shape,
                                                                       std::string_view sequence,
                                                                       float time);
std::vector<std::pair<std::string, bool>> sequence_visible_objects(const assets::Shape& shape,
                                                                   std::string_view sequence,
                                                                   float time);

// The sequence's tool begin (seconds) and the animated materials it drives,
// which the shape file keeps among the record's other words and sets.
float sequence_tool_begin(const assets::ShapeSequence& sequence);
const std::vector<std::uint32_t>& sequence_ifl_materials(const assets::ShapeSequence& sequence);

}  // namespace kr::render
