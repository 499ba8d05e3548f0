/*
 * Reduces a loaded shape to the named points, box and node list the simulation needs, and composes
 * turret and gun turns onto them. find_death_sequences stores the layout from
 * build_tank_node_layout in the tank's params; node_world_transform follows a layout's parent
 * links, and muzzle_transform chooses the node it starts from or builds a transform from the box.
 * For map objects, find_direction_nodes takes the default pose and has collect_direction_nodes
 * compare it with the start of each sequence. Two index orders meet here: asset transforms are
 * read row first and Mat4 column first, with pack_transform_columns converting between them.
 */
#include "game/shape_layout.h"

#include <cmath>
#include <string_view>

#include "assets/shape.h"
#include "game/angles.h"
#include "game/params.h"
#include "game/tank_params.h"
#include "platform/ascii.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

using assets::NodeTransform;
using assets::Point3;
using assets::Shape;

// The order is that of the layout's suspension arrays, right front, right rear, left rear, left
// front: one index picks both the name and the slot it fills.
constexpr std::array<std::string_view, 4> kInnerNames{"inner_RF", "inner_RR", "inner_LR",
                                                      "inner_LF"};
constexpr std::array<std::string_view, 4> kOuterNames{"outer_RF", "outer_RR", "outer_LR",
                                                      "outer_LF"};

Point3 position_of(const NodeTransform& t) {
    return {t[0][3], t[1][3], t[2][3]};
}

// Gives a · b, which applies b first and then a. The outer index is the column, so out[c] is the
// image under a of column c of b.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 4; ++r) {
            out[c][r] =
                a[0][r] * b[c][0] + a[1][r] * b[c][1] + a[2][r] * b[c][2] + a[3][r] * b[c][3];
        }
    }
    return out;
}

Mat4 local_transform(const ShapeNodeTransform& node) {
    Mat4 m = kIdentityMat4;
    for (std::size_t c = 0; c < 3; ++c) {
        m[c] = {node.rotation[c].x, node.rotation[c].y, node.rotation[c].z, 0.0f};
    }
    m[3] = {node.translation.x, node.translation.y, node.translation.z, 1.0f};
    return m;
}

// Columns (cos θ, sin θ, 0), (−sin θ, cos θ, 0), (0, 0, 1).
Mat4 rotation_z(float theta) {
    const float c = platform::cos(theta);
    const float s = platform::sin(theta);
    Mat4 m = kIdentityMat4;
    m[0] = {c, s, 0.0f, 0.0f};
    m[1] = {-s, c, 0.0f, 0.0f};
    return m;
}

// Columns (1, 0, 0), (0, cos φ, sin φ), (0, −sin φ, cos φ).
Mat4 rotation_x(float phi) {
    const float c = platform::cos(phi);
    const float s = platform::sin(phi);
    Mat4 m = kIdentityMat4;
    m[1] = {0.0f, c, s, 0.0f};
    m[2] = {0.0f, -s, c, 0.0f};
    return m;
}

// A positive yaw turns the turret clockwise seen from above and a positive
// pitch lowers the gun; the pitch centre raises it at pitch 0.
float turret_angle(float yaw, const TankParams& params) {
    // With a range of 180 degrees, yaw 0.5 gives -90 degrees, and rotation_z then carries the
    // forward axis (0, 1, 0) to (1, 0, 0), the tank's right.
    return -yaw * params.turret_yaw_range * kDegToRad;
}

float gun_angle(float pitch, const TankParams& params) {
    // With a range of 40 and a centre of 10 degrees, pitch 0 gives +10 (raised), 0.25 gives 0
    // (level) and 1 gives -30 (lowered).
    return -(pitch * params.turret_pitch_range - params.turret_pitch_center) * kDegToRad;
}

// The node's default pose composed the way a sequence pose is, from the
// node up through its ancestors. The default pose proper is composed from
// the root down, and below two levels the two orders round differently, so
// a sequence that leaves the node alone may match this one and not that.
NodeTransform default_pose_from_leaf(const Shape& shape, std::uint32_t node) {
    const auto local = [&](std::uint32_t i) {
        return assets::quat_to_matrix(shape.nodes[i].rotation, shape.nodes[i].translation);
    };
    NodeTransform t = local(node);
    std::optional<std::uint32_t> a = shape.nodes[node].parent;
    // The step limit ends the walk when parents form a cycle, and a parent index outside the list
    // ends it like a root.
    for (std::size_t steps = 0; a && *a < shape.nodes.size() && steps < shape.nodes.size();
         ++steps) {
        t = assets::multiply_transforms(local(*a), t);
        a = shape.nodes[*a].parent;
    }
    return t;
}

// Compares exactly, with no tolerance, so a difference in the last bit counts;
// collect_direction_nodes allows for rounding by testing against two reference poses. The fourth
// entries are constants and are skipped.
bool differs_in_xyz(const Mat4& a, const Mat4& b) {
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 3; ++r) {
            if (a[c][r] != b[c][r]) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The comparisons are strict: a flat box, or one shrunk to a point, is not empty and is used as it
// stands.
bool box_is_empty(const assets::Box3& b) {
    return b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z;
}

TankNodeLayout default_tank_node_layout() {
    TankNodeLayout layout;
    const auto node = [](std::optional<std::uint32_t> parent, Point3 t, const char* name) {
        return ShapeNodeTransform{parent, kIdentityMat3, t, name};
    };
    // Parents are positions in this list, and so are the node indices set below, so the order
    // matters. Translations add up along the chain: at rest the muzzle lies 0.2 + 0.4 + 0.5 = 1.1
    // forward and 1.47 + 0.28 = 1.75 up.
    layout.nodes = {
        node(std::nullopt, {0.0f, 0.2f, 1.47f}, "codeTurret"),
        node(0, {0.0f, 0.4f, 0.28f}, "codeWeapon"),
        node(1, {0.0f, 0.5f, 0.0f}, "codeMuzzle"),
        node(0, {-0.2f, 0.0f, 0.58f}, "codeSeat"),
        node(std::nullopt, {0.0f, 0.0f, 3.0f}, "codeScrum"),
    };
    layout.turret_node = 0;
    layout.weapon_node = 1;
    layout.muzzle_node = 2;
    layout.seat_node = 3;
    layout.scrum_node = 4;
    layout.bounds_min = {-1.3f, -1.3f, 0.0f};
    layout.bounds_max = {1.3f, 1.3f, 2.6f};
    layout.inner_nodes = {
        {{0.6f, 0.1f, 0.25f}, {0.6f, -0.3f, 0.25f}, {-0.6f, -0.3f, 0.25f}, {-0.6f, 0.1f, 0.25f}}};
    layout.outer_nodes = {
        {{0.6f, 0.7f, 0.65f}, {0.6f, -0.8f, 0.5f}, {-0.6f, -0.8f, 0.5f}, {-0.6f, 0.7f, 0.65f}}};
    return layout;
}

// The fallback works point by point: a shape with only some of the suspension nodes keeps the
// default place for the rest. Mount nodes have no such fallback; their indices stay unset when the
// shape lacks them, which muzzle_transform relies on to choose its next candidate.
TankNodeLayout build_tank_node_layout(const Shape& shape) {
    const TankNodeLayout fallback = default_tank_node_layout();
    TankNodeLayout layout;
    layout.inner_nodes = fallback.inner_nodes;
    layout.outer_nodes = fallback.outer_nodes;
    layout.bounds_min = fallback.bounds_min;
    layout.bounds_max = fallback.bounds_max;

    const std::vector<NodeTransform> pose = assets::shape_default_node_transforms(shape);
    const auto place = [&](std::string_view name, Point3& point) {
        const auto i = assets::find_shape_node(shape, name);
        if (i && *i < pose.size()) {
            // Suspension points come from the composed pose, so they are in model space, unlike
            // the node list below, whose entries stay relative to their parents.
            point = position_of(pose[*i]);
        }
    };
    for (std::size_t k = 0; k < 4; ++k) {
        place(kInnerNames[k], layout.inner_nodes[k]);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        place(kOuterNames[k], layout.outer_nodes[k]);
    }

    if (!box_is_empty(shape.bounds)) {
        layout.bounds_min = shape.bounds.min;
        layout.bounds_max = shape.bounds.max;
    }

    // Holds one entry per shape node in the same order, so index i pairs a rotation with its
    // parent and translation, and the copied parent indices remain valid. The names are moved out,
    // as the list is not used again.
    std::vector<NodeRotation> rotations = collect_node_transforms(shape.nodes);
    layout.nodes.reserve(rotations.size());
    for (std::size_t i = 0; i < rotations.size(); ++i) {
        layout.nodes.push_back({shape.nodes[i].parent, rotations[i].matrix,
                                shape.nodes[i].translation, std::move(rotations[i].name)});
    }

    layout.turret_node = assets::find_shape_node(shape, "codeTurret");
    layout.weapon_node = assets::find_shape_node(shape, "codeWeapon");
    layout.muzzle_node = assets::find_shape_node(shape, "codeMuzzle");
    layout.seat_node = assets::find_shape_node(shape, "codeSeat");
    layout.scrum_node = assets::find_shape_node(shape, "codeScrum");
    return layout;
}

void find_death_sequences(TankParams& params, const Shape& shape) {
    params.layout = build_tank_node_layout(shape);
    // Cleared first, so that applying a shape again replaces the times instead of adding to them.
    params.death_times.clear();
    // Numbered from 1 without gaps: a missing one ends the list.
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "death" + std::to_string(k);
        const assets::ShapeSequence* found = nullptr;
        for (const auto& seq : shape.sequences) {
            // The first sequence with a matching name wins. A shape with death1, death2 and death4
            // yields two times, and entry 0 belongs to death1.
            if (equals_ignore_ascii_case(seq.name, name)) {
                found = &seq;
                break;
            }
        }
        if (found == nullptr) {
            break;
        }
        params.death_times.push_back(found->duration);
    }
    // Comes last because the suspension rows are derived from the layout set above.
    update_suspension_rows(params);
}

// Collects the path from the node up to its root, then multiplies the local transforms from the
// root down. An index outside the layout gives the identity.
Mat4 node_world_transform(const TankNodeLayout& layout, std::uint32_t node, float yaw, float pitch,
                          const TankParams& params) {
    const std::size_t count = layout.nodes.size();
    if (node >= count) {
        return kIdentityMat4;
    }
    const float theta = turret_angle(yaw, params);
    const float phi = gun_angle(pitch, params);

    // Bad data may link parents in a cycle; a chain longer than the list
    // has gone round one.
    std::vector<std::uint32_t> chain{node};
    std::optional<std::uint32_t> up = layout.nodes[node].parent;
    while (up && *up < count && chain.size() < count + 1) {
        chain.push_back(*up);
        up = layout.nodes[*up].parent;
    }

    Mat4 m = kIdentityMat4;
    // The chain was gathered leaf first, so it is read backwards: each parent has to stand to the
    // left of its child in the product.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Mat4 local = local_transform(layout.nodes[*it]);
        if (layout.turret_node == *it) {
            // Multiplying on the right turns the node about its own origin, and whatever hangs
            // below it follows. In the default layout a quarter turn clockwise takes the muzzle
            // from (0, 1.1, 1.75) to (0.9, 0.2, 1.75), while codeScrum, which has no parent, stays
            // put. An unset turret_node equals no index, so nothing is turned.
            local = multiply(local, rotation_z(theta));
        }
        if (layout.weapon_node == *it) {
            local = multiply(local, rotation_x(phi));
        }
        m = multiply(m, local);
    }
    return m;
}

Mat4 muzzle_transform(const TankNodeLayout& layout, float yaw, float pitch,
                      const TankParams& params) {
    if (layout.muzzle_node) {
        return node_world_transform(layout, *layout.muzzle_node, yaw, pitch, params);
    }
    if (layout.weapon_node) {
        return node_world_transform(layout, *layout.weapon_node, yaw, pitch, params);
    }
    // No gun in the shape: fire from the top front centre of the box.
    Mat4 m = multiply(rotation_z(turret_angle(yaw, params)), rotation_x(gun_angle(pitch, params)));
    // The position is written after the turns, so only the axes follow the turret and gun. For the
    // default box the point stays at (0, 1.3, 2.6) at every yaw and pitch.
    m[3] = {(layout.bounds_min.x + layout.bounds_max.x) * 0.5f, layout.bounds_max.y,
            layout.bounds_max.z, 1.0f};
    return m;
}

MapObjectShapeInfo find_direction_nodes(const Shape& shape) {
    MapObjectShapeInfo info;
    if (box_is_empty(shape.bounds)) {
        info.bounds_min = {-1.0f, -1.0f, 0.0f};
        info.bounds_max = {1.0f, 1.0f, 2.0f};
    } else {
        info.bounds_min = shape.bounds.min;
        info.bounds_max = shape.bounds.max;
    }
    info.half_bounds_min = {info.bounds_min.x / 2.0f, info.bounds_min.y / 2.0f, info.bounds_min.z};
    info.half_bounds_max = {info.bounds_max.x / 2.0f, info.bounds_max.y / 2.0f, info.bounds_max.z};

    const std::vector<NodeTransform> pose = assets::shape_default_node_transforms(shape);
    const auto direction = assets::find_shape_node(shape, "direction");
    if (direction && *direction < pose.size()) {
        info.direction = pack_transform_columns(pose[*direction]);
        // Needs info.direction set first, since that is the rest pose the sequences are compared
        // with. Without a direction node both stay empty.
        info.direction_by_sequence = collect_direction_nodes(shape, *direction, *info.direction);
    }
    const auto muzzle = assets::find_shape_node(shape, "muzzlenode");
    if (muzzle && *muzzle < pose.size()) {
        info.has_muzzle_node = true;
        info.muzzle_node_position = position_of(pose[*muzzle]);
    }
    // The collision mesh is the world's to build and share; it stays none
    // here until the world's static colliders exist.
    return info;
}

bool shape_is_dts(const ProjectileParams& params) {
    return ends_with_ignore_ascii_case(params.resource, ".dts");
}

// Swaps the index order: the x translation t[0][3] lands in m[3][0]. The input has no fourth row,
// so its constants are filled in here, 1 for the position and 0 for the axes.
Mat4 pack_transform_columns(const NodeTransform& t) {
    Mat4 m{};
    for (std::size_t c = 0; c < 4; ++c) {
        m[c] = {t[0][c], t[1][c], t[2][c], c == 3 ? 1.0f : 0.0f};
    }
    return m;
}

std::vector<NodeRotation> collect_node_transforms(const std::vector<assets::ShapeNode>& nodes) {
    std::vector<NodeRotation> out;
    out.reserve(nodes.size());
    for (const auto& node : nodes) {
        // The translation is left at zero because only the three rotation columns are read; the
        // caller takes translations from the shape's nodes.
        const NodeTransform t = assets::quat_to_matrix(node.rotation, {});
        Mat3 matrix;
        for (std::size_t c = 0; c < 3; ++c) {
            matrix[c] = {t[0][c], t[1][c], t[2][c]};
        }
        out.push_back({node.rotation, matrix, node.name});
    }
    return out;
}

std::vector<std::pair<std::string, Mat4>> collect_direction_nodes(const Shape& shape,
                                                                  std::uint32_t node,
                                                                  const Mat4& rest) {
    std::vector<std::pair<std::string, Mat4>> out;
    if (node >= shape.nodes.size()) {
        return out;
    }
    const Mat4 rest_from_leaf = pack_transform_columns(default_pose_from_leaf(shape, node));
    for (const auto& seq : shape.sequences) {
        const auto pose = assets::pose_shape_at_sequence_frame(shape, seq.name, 0);
        // A sequence that gives no pose, or one too short to hold this node, is passed over
        // without ending the search.
        if (!pose || node >= pose->size()) {
            continue;
        }
        const Mat4 t = pack_transform_columns((*pose)[node]);
        // Matching either reference means the node has not moved, so both must differ. A pose one
        // rounding step away from rest but equal to rest_from_leaf is left out. What is stored is
        // the node's whole transform in the sequence, not its change from rest.
        if (differs_in_xyz(t, rest) && differs_in_xyz(t, rest_from_leaf)) {
            out.emplace_back(seq.name, t);
        }
    }
    return out;
}

}  // namespace kr::game
