#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/terrain.h"
#include "game/vec.h"
#include "render/dynamic_instance.h"
#include "render/effects_state.h"
#include "render/pose.h"
#include "render/shape_mesh_set.h"
#include "render/sprite_instance.h"

// The per-frame sets of moving and animated shapes, CPU side: instances
// grouped by shape into batches, their instance records and pose matrices
// laid out as the instance and pose buffers take them, and the dynamic
// shadow casters with the terrain index ranges under them. Set 0 holds the
// world's shapes and is the only one that casts shadows; set 1 the shapes
// of shape explosions.
namespace kr::render {

// What the sets read of a shape once its meshes are up and its rig built.
struct DynamicShapeInfo {
    std::uint32_t object_count = 0;
    std::uint32_t node_count = 0;
    // The index range of the shadow mesh; empty when the shape has none.
    std::uint32_t shadow_first_index = 0;
    std::uint32_t shadow_end_index = 0;
    float radius = 0.0f;
    Vec3 centre;
    float half_diagonal = 0.0f;
};

// Loads and poses the shapes the sets name. The renderer answers with its
// mesh builder, uploads and pose rigs; tests stand in with a fake.
struct DynamicShapes {
    virtual ~DynamicShapes() = default;
    // Builds and uploads the meshes and the rig of a shape seen for the
    // first time; none when it cannot be resolved, read, parsed or built.
    virtual std::optional<DynamicShapeInfo> load_shape(const std::filesystem::path& path) = 0;
    // The rig's precomputed rest pose (object, bone and IFL blocks).
    virtual std::vector<Mat4> rest_pose(const std::filesystem::path& path) = 0;
    // The rig posed with the instance's overrides, names and IFL states.
    virtual std::vector<Mat4> pose_nodes(const std::filesystem::path& path,
                                         const DynamicInstance& instance,
                                         const InstanceState& state) = 0;
};

// The real shapes: each shape's posed mesh set (built through the host, its
// textures from the host's registry) and its rig, kept for the upload step
// and for posing every later frame.
class MeshDynamicShapes final : public DynamicShapes {
public:
    explicit MeshDynamicShapes(ShapeLoadHost& host) : host_(host) {}
    std::optional<DynamicShapeInfo> load_shape(const std::filesystem::path& path) override;
    std::vector<Mat4> rest_pose(const std::filesystem::path& path) override;
    std::vector<Mat4> pose_nodes(const std::filesystem::path& path, const DynamicInstance& instance,
                                 const InstanceState& state) override;
    // The meshes of a loaded shape, for the upload; null when it is not.
    const ShapeMeshSet* meshes(const std::filesystem::path& path) const;

private:
    struct Loaded {
        PosedShapeMeshSet meshes;
        PoseRig rig;
    };
    ShapeLoadHost& host_;
    std::map<std::filesystem::path, Loaded> loaded_;
};

// The renderer's shape map: every path ever named, loaded or failed. A
// failed shape is not tried again while the map lives.
using DynamicShapeMap = std::map<std::filesystem::path, std::optional<DynamicShapeInfo>>;

// The shader's caster record: centre (xyz, w box radius), light direction
// (xyz, w shadow length), first cross axis (w opacity), second cross axis
// (w atlas tile).
struct ShadowCaster {
    std::array<float, 4> center{};
    std::array<float, 4> dir{};
    std::array<float, 4> u{};
    std::array<float, 4> v{};
    bool operator==(const ShadowCaster&) const = default;
};
static_assert(sizeof(ShadowCaster) == 64);

struct CasterRecord {
    std::uint32_t instance_index = 0;
    ShadowCaster caster;
};

// Six terrain indices per cell, cells in row order.
struct TerrainShadowSpan {
    std::uint32_t caster_index = 0;
    std::uint32_t first_index = 0;
    std::uint32_t end_index = 0;
    bool operator==(const TerrainShadowSpan&) const = default;
};

struct DynamicBatch {
    std::string shape_path;
    std::uint32_t first_instance = 0;
    std::uint32_t end_instance = 0;
    bool operator==(const DynamicBatch&) const = default;
};

inline constexpr std::size_t kMaxDynamicCasters = 64;

struct DynamicSet {
    std::vector<DynamicBatch> batches;
    std::vector<Vec3> positions;
    std::vector<Mat4> transforms;
    std::vector<CasterRecord> casters;
    std::vector<TerrainShadowSpan> terrain_spans;
    bool has_casters = false;
    // What the upload writes at offset 0 of the "dynamic instances" and
    // "dynamic poses" buffers; nothing is written while `instances` is empty.
    // Instances in the shape pipelines' layout, pose (object base, caster
    // index, bone base, IFL index) always set.
    std::vector<ShapeInstance> instances;
    std::vector<Mat4> poses;
};

// The renderer state a set's shadow casters read.
struct DynamicShadowInputs {
    // Shadow quality 0, 1 or 2, and the detail setting (casters need 0.2).
    std::uint32_t shadows = 0;
    float shadow_detail = 0.0f;
    Vec3 sun_dir;
    const assets::TerrainFile* terrain = nullptr;
    float terrain_origin = 0.0f;
    float square_size = 1.0f;
    // The terrain mesh's window of cells.
    std::int64_t first_column = 0;
    std::int64_t first_row = 0;
    std::int64_t cells_per_row = 0;
};

// Fills set `set_index` (0 or 1) from this frame's instances and their
// states, loading shapes it has not seen into the map.
void build_dynamic_instances(DynamicSet& set, std::uint32_t set_index,
                             std::span<const DynamicInstance> instances,
                             std::span<const InstanceState> states, DynamicShapeMap& shape_map,
                             DynamicShapes& shapes, const DynamicShadowInputs& shadow);

// The effects' part of a frame: their sprites (which replace the pending
// sprite list) and set 1 filled from the shape explosions, none of which
// casts a shadow.
std::vector<SpriteInstance> prepare_dynamic_frame(DynamicSet& effects_set,
                                                  const EffectsState& effects,
                                                  DynamicShapeMap& shape_map, DynamicShapes& shapes,
                                                  const DynamicShadowInputs& shadow,
                                                  SequencePoser& poser);

// The light direction of every dynamic shadow: a fixed diagonal at quality
// 0, else down the sun but never flatter than an elevation of z = 0.42.
Vec3 dynamic_shadow_direction(std::uint32_t shadows, const Vec3& sun_dir);

// Buffer capacities for these counts: powers of two of at least 64
// instances and 1024 matrices. The buffers only grow.
std::size_t dynamic_instance_capacity(std::size_t instance_count);
std::size_t dynamic_pose_capacity(std::size_t matrix_count);

}  // namespace kr::render
