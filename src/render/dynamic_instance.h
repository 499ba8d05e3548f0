#pragma once

#include <string>
#include <vector>

#include "render/mat4.h"
#include "render/pose.h"

// What the engine hands the renderer once per frame for everything that
// moves or animates: one record per drawn shape, and an optional parallel
// list of states (an instance past the end of the state list uses the
// default state).
namespace kr::render {

struct DynamicInstance {
    // The shape's file name, the key of the renderer's shape map.
    std::string shape;
    // Shape space to world.
    Mat4 model = kIdentity;
    std::vector<NodeOverride> overrides;
    std::vector<std::string> hidden;
    // Shown although hidden by default.
    std::vector<std::string> shown;
    // Sun diffuse scale (1 for full sun); also scales its shadow's opacity.
    float light = 1.0f;
    bool operator==(const DynamicInstance&) const = default;
};

struct InstanceState {
    std::vector<IflState> ifl_states;
    bool casts_shadow = false;
    bool operator==(const InstanceState&) const = default;
};

}  // namespace kr::render
