#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/dts.h"
#include "platform/result.h"
#include "render/mat4.h"
#include "render/textures/shared_pixels.h"

// Parsed shapes turned into what the GPU draws: one vertex and one index
// list for every shape of a request, the texture layers and their animation
// timeline, one instance per placement, and one instanced draw per shape,
// detail level and surface kind. Everything here is CPU data; the records
// are laid out byte for byte as the vertex and instance buffers hold them,
// so the upload step copies the lists as they are.
namespace kr::render {

// How a surface is blended, from its material's flags.
enum class SurfaceKind : std::uint8_t {
    Opaque = 0,
    Blended = 1,
    BlendedVariant = 2,  // blended, with material flag 0x200
    Additive = 3,
};

inline constexpr std::size_t kSurfaceKindCount = 4;

// Material flags the renderer reads.
inline constexpr std::uint32_t kMaterialSelfIlluminated = 0x20;
inline constexpr std::uint32_t kMaterialAdditive = 0x08;
inline constexpr std::uint32_t kMaterialTranslucent = 0x04;
inline constexpr std::uint32_t kMaterialTranslucentToo = 0x10;
inline constexpr std::uint32_t kMaterialBlendVariant = 0x200;
inline constexpr std::uint32_t kMaterialAnimated = 0x08000000;

SurfaceKind surface_kind_of(std::uint32_t material_flags);

// Bits of ShapeVertex::flags; bits 8 to 15 hold the IFL slot.
inline constexpr std::uint32_t kVertexSelfIlluminated = 1;
inline constexpr std::uint32_t kVertexBillboard = 2;
inline constexpr std::uint32_t kVertexBillboardVertical = 4;
inline constexpr std::uint32_t kVertexSkinned = 8;
inline constexpr std::uint32_t kVertexGlass = 16;
inline constexpr std::uint32_t kNoIflSlot = 255;
inline constexpr std::uint32_t kNoMaterialFlags = kNoIflSlot << 8;

// Mesh flags.
inline constexpr std::uint32_t kMeshBillboard = 0x80000000u;
inline constexpr std::uint32_t kMeshBillboardVertical = 0x20000000u;

// pose.x of an instance that is drawn with its model matrix only.
inline constexpr std::uint32_t kNotPosed = 0xFFFFFFFFu;

// One placed shape of a request.
struct ShapePlacement {
    std::string shape;  // the file name as the mission or definition gives it
    Mat4 transform = kIdentity;
};

struct ShapeVertex {
    std::array<float, 3> position{};  // shape space; posed billboards: relative to the node
    std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
    std::array<float, 2> uv{};
    std::uint32_t timeline_start = 0;
    std::uint32_t timeline_length = 1;
    std::uint32_t flags = kNoMaterialFlags;
    std::uint32_t object = 0;
    std::array<std::uint8_t, 4> bones{};    // node indices, clamped to 255
    std::array<std::uint8_t, 4> weights{};  // 0..255 over the kept influences
    bool operator==(const ShapeVertex&) const = default;
};
static_assert(sizeof(ShapeVertex) == 56);
static_assert(offsetof(ShapeVertex, timeline_start) == 32);
static_assert(offsetof(ShapeVertex, bones) == 48);

struct ShapeInstance {
    Mat4 model = kIdentity;
    std::array<float, 4> light{1.0f, 0.0f, 0.0f, 0.0f};  // x: sun diffuse scale
    // x: first object matrix in the pose buffer (kNotPosed: none), y: shadow
    // caster, z: first bone matrix, w: the IFL-time matrix.
    std::array<std::uint32_t, 4> pose{kNotPosed, 0, 0, 0};
    std::array<float, 4> shadow{};
    bool operator==(const ShapeInstance&) const = default;
};
static_assert(sizeof(ShapeInstance) == 112);
static_assert(offsetof(ShapeInstance, pose) == 80);

// One material of a shape as its vertices use it.
struct ShapeMaterialSlot {
    std::uint32_t timeline_start = 0;
    std::uint32_t timeline_length = 1;
    std::uint32_t flags = kNoMaterialFlags;  // vertex bits 0 and 4, IFL slot in 8..15
    SurfaceKind kind = SurfaceKind::Opaque;
    bool operator==(const ShapeMaterialSlot&) const = default;
};

struct KindRange {
    SurfaceKind kind = SurfaceKind::Opaque;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    bool operator==(const KindRange&) const = default;
};

// One instanced draw: an index range over an instance range.
struct ShapeDraw {
    std::uint32_t first_index = 0;
    std::uint32_t end_index = 0;
    std::uint32_t first_instance = 0;
    std::uint32_t end_instance = 0;
    std::uint32_t shape = 0;
    std::uint32_t level = 0;
    SurfaceKind kind = SurfaceKind::Opaque;
    std::uint8_t has_glass = 0;
    bool operator==(const ShapeDraw&) const = default;
};

// What the detail-level choice needs of one shape.
struct ShapeLodInfo {
    std::vector<float> detail_sizes;  // file order, negative sizes included
    float radius = 0.0f;
    float smallest_visible_size = 0.0f;
    std::int32_t smallest_visible_level = 0;
    std::uint32_t first_instance = 0;
    std::uint32_t end_instance = 0;
    // The distance from the shape's origin of its farthest vertex at any
    // level, so that an instance that cannot reach the view is left out;
    // negative when not known, and the instances are always drawn.
    float reach = -1.0f;
    bool operator==(const ShapeLodInfo&) const = default;
};

using Triangle3 = std::array<std::array<float, 3>, 3>;

// The occluders of one shape for the light bake.
struct ShapeShadowInfo {
    std::vector<Triangle3> triangles;  // shape space
    std::array<float, 3> min{};        // of the level-0 vertices; zeros when none
    std::array<float, 3> max{};
    bool operator==(const ShapeShadowInfo&) const = default;
};

struct PlacementRef {
    std::uint32_t shape = 0;
    std::uint32_t instance = 0;
    bool operator==(const PlacementRef&) const = default;
};

struct ShapeMeshSet {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint32_t> indices;  // already offset: draws use base vertex 0
    std::vector<SharedPixels> textures;  // index = texture layer; 0 is the default texture
    std::vector<std::optional<std::filesystem::path>> texture_paths;  // none for layer 0
    std::vector<std::uint32_t> timeline;  // texture layers; entry 0 is layer 0
    std::vector<ShapeInstance> instances;
    std::vector<ShapeDraw> draws;
    std::vector<ShapeLodInfo> lod;                        // by shape index
    std::vector<ShapeShadowInfo> shadows;                 // by shape index
    std::vector<std::optional<PlacementRef>> placements;  // by input placement
    std::uint32_t shadow_first_index = 0;                 // posed sets only
    std::uint32_t shadow_end_index = 0;
    float radius = 0.0f;  // posed sets only
    std::array<float, 3> centre{};
    float half_diagonal = 0.0f;
};

// Whether none of the vertices the draw's indices reach is skinned or a
// billboard, so that the vertex program without those paths draws it.
bool draw_is_rigid(const ShapeMeshSet& set, const ShapeDraw& draw);

// What the mesh build asks of the texture registry, and where it reports.
struct ShapeLoadHost {
    virtual ~ShapeLoadHost() = default;
    // The image file a texture name stands for in a directory (with or
    // without a known image extension), or none.
    virtual std::optional<std::filesystem::path> texture_file(const std::filesystem::path& dir,
                                                              std::string_view name) = 0;
    // Decodes the files into the registry ahead of use, in parallel.
    virtual void preload_textures(const std::vector<std::filesystem::path>& files) = 0;
    // The registry's decoded layer of an image file, or none when it cannot
    // be decoded.
    virtual std::optional<SharedPixels> decoded_texture(const std::filesystem::path& file) = 0;
    virtual SharedPixels default_texture() = 0;
    // One warning line, newline included.
    virtual void warn(std::string_view line) = 0;
};

// A set while it is built: layers are shared among every shape and material
// of the set through the key map, which ends with the build.
struct ShapeSetBuild {
    ShapeMeshSet set;
    std::map<std::string, std::uint32_t> layer_by_key;
};

// The set every build starts from: layer 0 the default texture, timeline
// entry 0 that layer, one empty placement per input.
ShapeSetBuild start_shape_set(ShapeLoadHost& host, std::size_t placement_count);

// One frame of an animated material's frame list.
struct IflFrame {
    std::string name;
    std::uint32_t ticks = 1;
    bool operator==(const IflFrame&) const = default;
};

// The longest a frame list may last, in timeline ticks (30 a second): over
// half an hour of one animation, which no list of the game comes near. Every
// tick becomes a timeline entry, so a list claiming more (one line may say
// 4,000,000,000) is refused rather than allocated.
inline constexpr std::uint64_t kMaxIflTicks = 65536;

// The frames of a frame list's bytes: Latin-1 lines of a texture name and an
// optional tick count (missing, malformed or 0: 1); blank lines are skipped.
// None when no line names a frame; an error naming the line when the frames
// last more than `kMaxIflTicks` ticks.
Result<std::optional<std::vector<IflFrame>>> parse_ifl_frames(std::string_view bytes);

// The frame list directory/file_name (or directory/file_name.ifl): Latin-1
// lines of a texture name and an optional tick count. None when the file is
// missing, unreadable or lists no frame; an error naming the file when it
// lasts too long.
Result<std::optional<std::vector<IflFrame>>> read_ifl_frames(const std::filesystem::path& dir,
                                                             std::string_view file_name);

// The registry's layer for a texture name in a directory, or none.
std::optional<SharedPixels> find_registered_texture(ShapeLoadHost& host,
                                                    const std::filesystem::path& dir,
                                                    std::string_view name);

// The set's layer of a texture, added on first use; none when the texture
// cannot be found or decoded.
std::optional<std::uint32_t> shape_texture_layer(ShapeSetBuild& build, ShapeLoadHost& host,
                                                 const std::filesystem::path& dir,
                                                 std::string_view name);

// The slot of material `index`, appending its timeline entries (and any new
// layers) to the set.
ShapeMaterialSlot resolve_shape_texture(ShapeSetBuild& build, ShapeLoadHost& host,
                                        const std::filesystem::path& dir,
                                        const std::filesystem::path& shape_path,
                                        std::uint32_t index, const assets::ShapeMaterial& material);

// The image files the shape's materials need, in material order.
std::vector<std::filesystem::path> collect_shape_texture_paths(
    ShapeLoadHost& host, const std::filesystem::path& shape_path, const assets::Shape& shape);

// The set of the placements. Posed: every object (hidden ones too),
// billboards relative to their node, skin weights, the shadow-draw range and
// the bounds; each shape built is moved into `shapes_out`.
ShapeMeshSet build_shape_meshes(std::span<const ShapePlacement> placements, bool posed,
                                std::vector<assets::Shape>& shapes_out, ShapeLoadHost& host);

// The static shapes of a mission: unposed.
ShapeMeshSet build_scene_shape_meshes(std::span<const ShapePlacement> placements,
                                      ShapeLoadHost& host);

struct PosedShapeMeshSet {
    ShapeMeshSet set;
    assets::Shape shape;
};

// One shape for posing, placed once at the identity; none when its file does
// not resolve, does not parse or gives no draw.
std::optional<PosedShapeMeshSet> build_shape_mesh_set(std::string_view shape_name,
                                                      ShapeLoadHost& host);

}  // namespace kr::render
