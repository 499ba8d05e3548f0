#pragma once

// What a renderer keeps for the moving part of its scene: the shapes it has
// loaded for dynamic instances, the two dynamic sets with their GPU buffers,
// the sprite state and the sprites pending for the next frame. Everything
// here but the sets' per-frame contents survives a compatible rebuild.

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "render/dynamic_set.h"
#include "render/effects_gpu/sprite_gpu.h"
#include "render/gpu/gpu.h"
#include "render/pose.h"
#include "render/shape_gpu_meshes.h"

namespace kr::render {

// A loaded dynamic shape: its uploaded meshes and its rig.
struct DynamicShapeGpu {
    ShapeGpuMeshes meshes;
    PoseRig rig;
};

struct DynamicGpuSet {
    DynamicSet set;
    gpu::Buffer instance_buffer;  // "dynamic instances"
    std::size_t instance_capacity = 0;
    gpu::Buffer pose_buffer;    // "dynamic poses"
    gpu::BindGroup pose_group;  // "poses"
    std::size_t pose_capacity = 0;
};

struct SceneDynamics {
    std::shared_ptr<ShapeLoadHost> host;
    SpriteState sprites;
    // The shape map: every path ever named, failed ones as none; the loaded
    // ones also have their GPU entry.
    DynamicShapeMap shape_info;
    std::map<std::filesystem::path, std::shared_ptr<const DynamicShapeGpu>> shape_gpu;
    // 0 the world's shapes, 1 the shapes of shape explosions.
    std::array<DynamicGpuSet, 2> sets;
    std::vector<std::vector<SpriteInstance>> pending_sprites;
};

}  // namespace kr::render
