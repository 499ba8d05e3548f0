// Arbitrary bytes as a shape file whose meshes are built for drawing, at
// every detail level, hidden objects kept and left out: each part holds a
// triangle or more, its vertex lists run parallel, every index stays inside
// its lists, and the visible parts are among the parts of the whole. (A
// material index is the file's own: the drawing checks it against its
// slots.)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/dts.h"
#include "assets/shape_mesh.h"
#include "fuzz_require.h"

namespace {

using kr::fuzz::require;

void check_parts(const kr::assets::Shape& shape,
                 const std::vector<kr::assets::ShapeMeshPart>& parts) {
    for (const auto& part : parts) {
        require(!part.triangles.empty());
        const std::size_t n = part.positions.size();
        require(part.normals.size() == n && part.tex_coords.size() == n &&
                part.source_vertices.size() == n);
        require(part.object < shape.objects.size() && part.mesh < shape.meshes.size());
        for (const auto& triangle : part.triangles) {
            for (const auto index : triangle) {
                require(index < n);
            }
        }
        for (const auto source : part.source_vertices) {
            require(source < shape.meshes[part.mesh].vertices.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto shape = kr::assets::read_dts(std::span<const std::uint8_t>(data, size));
    if (!shape) {
        return 0;
    }
    for (std::size_t detail = 0; detail < shape->details.size(); ++detail) {
        const auto all = kr::assets::build_shape_meshes_cpu(*shape, detail, true);
        const auto shown = kr::assets::shape_detail_meshes(*shape, detail);
        check_parts(*shape, all);
        check_parts(*shape, shown);
        require(shown.size() <= all.size());
        // Compared by what it draws from, since a NaN position equals nothing.
        for (const auto& part : shown) {
            require(std::any_of(all.begin(), all.end(), [&](const auto& other) {
                return other.object == part.object && other.mesh == part.mesh &&
                       other.material == part.material && other.triangles == part.triangles &&
                       other.source_vertices == part.source_vertices;
            }));
        }
    }
    return 0;
}
