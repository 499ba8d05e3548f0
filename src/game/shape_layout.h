#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/dts.h"

// The few named points of a tank's or map object's shape that the simulation
// works with (mount nodes, suspension points, muzzle, direction node), taken
// out of a loaded shape into plain records, and the turret/gun transforms
// built on them. Coordinates are the shape's model space: x right, y forward,
// z up, metres.
namespace kr::game {

struct TankParams;
struct ProjectileParams;
// The world's shared collision triangles of a shape; the world builds it.
struct CollisionMesh;

// A 3 × 3 rotation held as its three columns.
using Mat3 = std::array<assets::Point3, 3>;

// A 4 × 4 affine transform held as four columns of four: the images of the
// x, y and z axes and the position; every column's fourth entry is 0 except
// the position's, which is 1.
using Mat4 = std::array<std::array<float, 4>, 4>;

inline constexpr Mat3 kIdentityMat3{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
inline constexpr Mat4 kIdentityMat4{{{1.0f, 0.0f, 0.0f, 0.0f},
                                     {0.0f, 1.0f, 0.0f, 0.0f},
                                     {0.0f, 0.0f, 1.0f, 0.0f},
                                     {0.0f, 0.0f, 0.0f, 1.0f}}};

// The first three entries of column i: an axis for 0 to 2, the position for 3.
inline assets::Point3 mat4_column(const Mat4& m, std::size_t i) {
    return {m[i][0], m[i][1], m[i][2]};
}

// One node of a layout, relative to its parent.
struct ShapeNodeTransform {
    std::optional<std::uint32_t> parent;  // index into the same list
    Mat3 rotation = kIdentityMat3;
    assets::Point3 translation;
    std::string name;
    bool operator==(const ShapeNodeTransform&) const = default;
};

struct TankNodeLayout {
    std::optional<std::uint32_t> turret_node;  // "codeTurret"
    std::optional<std::uint32_t> weapon_node;  // "codeWeapon"
    std::optional<std::uint32_t> muzzle_node;  // "codeMuzzle"
    std::optional<std::uint32_t> seat_node;    // "codeSeat"
    std::optional<std::uint32_t> scrum_node;   // "codeScrum"
    std::vector<ShapeNodeTransform> nodes;
    assets::Point3 bounds_min;
    assets::Point3 bounds_max;
    // Right front, right rear, left rear, left front.
    std::array<assets::Point3, 4> inner_nodes{};
    std::array<assets::Point3, 4> outer_nodes{};
    bool operator==(const TankNodeLayout&) const = default;
};

struct MapObjectShapeInfo {
    std::optional<Mat4> direction;  // the "direction" node in the default pose
    // The "direction" node at keyframe 0 of each sequence that moves it.
    std::vector<std::pair<std::string, Mat4>> direction_by_sequence;
    bool has_muzzle_node = false;
    assets::Point3 muzzle_node_position;
    assets::Point3 bounds_min;
    assets::Point3 bounds_max;
    assets::Point3 half_bounds_min;
    assets::Point3 half_bounds_max;
    // Shared with the object's static collider; none without triangles.
    std::shared_ptr<const CollisionMesh> collision_mesh;
};

// The layout of a tank whose shape is not (yet) loaded; its suspension
// points and box also stand in for those a loaded shape lacks.
// A box whose minimum lies above its maximum on some axis holds nothing.
bool box_is_empty(const assets::Box3& box);

TankNodeLayout default_tank_node_layout();

TankNodeLayout build_tank_node_layout(const assets::Shape& shape);

// Applies a loaded tank shape: the layout, the death sequence times and the
// suspension rows derived from them.
void find_death_sequences(TankParams& params, const assets::Shape& shape);

// The transform of a mount node in the tank's model space with the turret
// turned by `yaw` and the gun pitched by `pitch` (control units: ±1 is the
// full range of the tank's turret).
Mat4 node_world_transform(const TankNodeLayout& layout, std::uint32_t node, float yaw, float pitch,
                          const TankParams& params);

// Where shots leave the tank, in its model space: the muzzle node, else the
// weapon node, else the top front centre of the box.
Mat4 muzzle_transform(const TankNodeLayout& layout, float yaw, float pitch,
                      const TankParams& params);

MapObjectShapeInfo find_direction_nodes(const assets::Shape& shape);

// Whether the weapon's resource names a .dts shape.
bool shape_is_dts(const ProjectileParams& params);

// A shape pose (three rows of rotation and translation) as four columns.
Mat4 pack_transform_columns(const assets::NodeTransform& transform);

// One shape node's default rotation, as read and as a matrix.
struct NodeRotation {
    assets::Quat rotation;
    Mat3 matrix = kIdentityMat3;
    std::string name;
    bool operator==(const NodeRotation&) const = default;
};

// Every node's rotation, in node order.
std::vector<NodeRotation> collect_node_transforms(const std::vector<assets::ShapeNode>& nodes);

// Node `node` at keyframe 0 of each of the shape's sequences, in sequence
// order, where it differs in any x, y or z entry from `rest` (its default
// pose) and from that pose composed as sequence poses are, from the node up:
// rounding alone never counts as a move.
std::vector<std::pair<std::string, Mat4>> collect_direction_nodes(const assets::Shape& shape,
                                                                  std::uint32_t node,
                                                                  const Mat4& rest);

}  // namespace kr::game
