#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/dts.h"
#include "platform/result.h"

namespace kr::assets {

struct ShapeStreams;

// One mesh record whose kind word has just been read. Only meshes read
// earlier in the same shape can be its parent. The caller wraps a failure
// with the mesh's number.
Result<ShapeMesh> read_dts_mesh(ShapeStreams& streams, std::uint32_t kind,
                                std::span<const ShapeMesh> earlier);

// Appends the triangles of one primitive, in the file's winding. A primitive
// that reaches past the index list adds nothing; strips and fans leave out
// triangles with a repeated corner.
void primitive_triangles(const MeshPrimitive& primitive, std::span<const std::uint32_t> indices,
                         std::vector<Triangle>& out);

// The triangles of all primitives of the mesh, in primitive order.
std::vector<Triangle> collect_collision_triangles(const ShapeMesh& mesh);

// The number of vertices of the mesh's first frame.
std::size_t frame_vertex_count(const ShapeMesh& mesh);

// The matrix of every bone of the skin in the pose given by the node
// matrices: the node's matrix times the bone's own transform. A bone whose
// node is missing or out of range has none.
std::vector<std::optional<NodeTransform>> skin_bone_matrices(
    const MeshSkin& skin, std::span<const NodeTransform> node_matrices);

}  // namespace kr::assets
