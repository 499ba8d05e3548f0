// Feeds arbitrary bytes to the .dts reader: every input must give a whole
// shape that keeps the reader's promises, or one non-empty line of error text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "assets/dts.h"
#include "assets/dts_mesh.h"
#include "fuzz_require.h"

namespace {

using kr::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kr::assets;
    const auto shape = read_dts(std::span<const std::uint8_t>(data, size));
    if (!shape.ok()) {
        const auto& error = shape.error();
        require(!error.empty());
        require(error.find('\n') == std::string::npos && error.find('\r') == std::string::npos);
        return 0;
    }
    // A parsed shape has been validated: every index between records holds.
    for (const auto& node : shape->nodes) {
        require(!node.parent || *node.parent < shape->nodes.size());
    }
    for (const auto& object : shape->objects) {
        require(std::uint64_t{object.first_mesh} + object.mesh_count <= shape->meshes.size());
        require(!object.node || *object.node < shape->nodes.size());
    }
    // The mesh operations take whatever a file held without failing.
    std::vector<NodeTransform> nodes;
    for (const auto& node : shape->nodes) {
        nodes.push_back(quat_to_matrix(node.rotation, node.translation));
    }
    for (const auto& mesh : shape->meshes) {
        require(!mesh.parent || *mesh.parent < shape->meshes.size());
        require(frame_vertex_count(mesh) <= mesh.vertices.size());
        for (const auto& t : collect_collision_triangles(mesh)) {
            (void)t;
        }
        if (mesh.skin) {
            require(skin_bone_matrices(*mesh.skin, nodes).size() == mesh.skin->transforms.size());
        }
    }
    return 0;
}
