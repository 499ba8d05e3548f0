#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/dts.h"

// The renderable meshes of a shape: per object and per material, vertex and
// triangle lists with their own numbering, in shape space and the default
// pose, skinned meshes already skinned and broken normals rebuilt from the
// faces.
namespace kr::assets {

// The triangles of one material of one object's mesh at one detail level.
// The vertex lists are parallel: entry i of each describes the same vertex.
// A part always holds at least one triangle.
struct ShapeMeshPart {
    std::uint32_t object = 0;               // index into the shape's objects
    std::uint32_t mesh = 0;                 // index into the shape's meshes
    std::optional<std::uint32_t> material;  // none for primitives without one
    std::vector<Point3> positions;          // shape space
    std::vector<Point3> normals;
    std::vector<Point2> tex_coords;
    std::vector<std::uint32_t> source_vertices;  // index in the mesh's own vertex list
    std::vector<Triangle> triangles;             // indices into positions, the file's winding
    bool operator==(const ShapeMeshPart&) const = default;
};

// The parts of detail level `detail`, leaving out objects hidden in the
// default state.
std::vector<ShapeMeshPart> shape_detail_meshes(const Shape& shape, std::size_t detail);

// The same, keeping the hidden objects (the caller applies visibility).
std::vector<ShapeMeshPart> shape_detail_meshes_all(const Shape& shape, std::size_t detail);

// The builder behind both: objects in range order, and within one object the
// parts in the order their material first occurs among the mesh's primitives.
std::vector<ShapeMeshPart> build_shape_meshes_cpu(const Shape& shape, std::size_t detail,
                                                  bool include_hidden);

}  // namespace kr::assets
