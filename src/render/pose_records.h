#pragma once

#include <array>
#include <string>

// The pose inputs a dynamic instance carries: local node matrices by node
// name and the clocks of animated materials. Plain records, so that the
// effects and the instance lists can be built and tested without posing
// anything.
namespace kr::render {

// Sixteen floats, four columns, column 0 first (element i is column i / 4,
// row i % 4): the layout the instance and pose buffers take as it is.
using Mat4 = std::array<float, 16>;

// Replaces the local matrix of the node of that name (ASCII case ignored).
struct NodeOverride {
    std::string node;
    Mat4 local{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
               0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    bool operator==(const NodeOverride&) const = default;
};

// A per-instance clock of the animated materials of that name.
struct IflState {
    std::string material;
    float time = 0.0f;  // seconds
    bool operator==(const IflState&) const = default;
};

}  // namespace kr::render
