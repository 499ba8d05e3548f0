#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/dts.h"

// Questions the world, the collision builder, the tread code and the renderer
// ask of a parsed shape about its node hierarchy and detail levels. None of
// them changes the shape, keeps state or fails: bad indices inside a shape
// are skipped, never reported.
namespace kr::assets {

inline constexpr NodeTransform kIdentityTransform{{
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
}};

// The first node, and the first sequence, whose name equals `name` ignoring
// ASCII case; none (null) when the shape has no such one.
std::optional<std::uint32_t> find_shape_node(const Shape& shape, std::string_view name);
const ShapeSequence* find_shape_sequence(const Shape& shape, std::string_view name);

// A point through the whole transform, translation included.
Point3 transform_point(const NodeTransform& m, const Point3& p);

// A direction through the rotation block only.
Point3 transform_vector(const NodeTransform& m, const Point3& d);

// parent × local, both read as 4 × 4 matrices whose last row is (0, 0, 0, 1).
NodeTransform multiply_transforms(const NodeTransform& parent, const NodeTransform& local);

// One node's slot in the cache of shape_default_node_transforms.
struct CachedNodeTransform {
    bool computed = false;
    NodeTransform transform = kIdentityTransform;
};

// The world transform of node `node` in the default pose, filling `cache`
// (one entry per node) for it and for every ancestor it passes. A parent
// link to the node itself or out of range makes the node a root; a node
// reached at a depth equal to the node count is taken as a root too, which
// ends a cycle of parent links.
NodeTransform node_world_transform(const Shape& shape, std::size_t node,
                                   std::span<CachedNodeTransform> cache, std::size_t depth);

// The world transform of every node in the default pose, in node order.
std::vector<NodeTransform> shape_default_node_transforms(const Shape& shape);

// The world transform of every node at keyframe `frame` of the first sequence
// whose name equals `sequence_name` ignoring ASCII case; none when the shape
// has no such sequence. A frame past the end is clamped to the last keyframe.
// Only rotations and translations are animated.
std::optional<std::vector<NodeTransform>> pose_shape_at_sequence_frame(
    const Shape& shape, std::string_view sequence_name, std::uint32_t frame);

// The half-open range of object indices a detail level draws.
struct ObjectRange {
    std::size_t first = 0;
    std::size_t end = 0;
    bool operator==(const ObjectRange&) const = default;
};

// (0, 0) when the detail level or its sub-shape does not exist; the end is
// cut at the number of objects.
ObjectRange detail_object_range(const Shape& shape, std::size_t detail);

}  // namespace kr::assets
