/*
 * Turns a shape into a rig once and then, for each instance, into the block of matrices the shader
 * reads. build_pose_rig gathers lower-cased names, parents, default locals, inverse defaults and a
 * node order; pose_nodes swaps in the caller's local matrices, multiplies down that order and
 * writes objects, bones and IFL times in turn. The rig's per-node and per-object vectors share the
 * shape's own indices, so they must be filled in step. The two functions at the end answer for one
 * named node straight from the shape, without a rig.
 */
#include "render/pose.h"

#include <cmath>

#include "assets/shape.h"
#include "platform/ascii.h"

namespace kr::render {

namespace {

// Expects lower-cased input, and makes "flame" and "flame.ifl" the same key. The result points
// into the caller's string, which must outlive it.
std::string_view without_ifl_suffix(std::string_view lower) {
    constexpr std::string_view kSuffix = ".ifl";
    if (lower.size() >= kSuffix.size() && lower.substr(lower.size() - kSuffix.size()) == kSuffix) {
        lower.remove_suffix(kSuffix.size());
    }
    return lower;
}

bool names_any(std::span<const std::string> names, std::string_view name) {
    for (const std::string& n : names) {
        if (equals_ignore_ascii_case(n, name)) {
            return true;
        }
    }
    return false;
}

// A missing, out-of-range or self-pointing parent makes the node a root. Longer loops, such as 0
// to 1 to 0, pass here and are left to traversal_order.
RigParent parent_of(const assets::Shape& shape, std::size_t node) {
    const auto& p = shape.nodes[node].parent;
    if (!p || *p == node || *p >= shape.nodes.size()) {
        return {};
    }
    return {true, *p};
}

std::optional<std::size_t> find_node(const assets::Shape& shape, std::string_view name) {
    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        if (equals_ignore_ascii_case(shape.nodes[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

bool is_billboard_object(const assets::Shape& shape, const assets::ShapeObject& object) {
    if (shape.details.empty()) {
        return false;
    }
    // Only the first detail level decides; an object without a mesh at that level is no billboard.
    const std::int32_t d = shape.details[0].object_detail;
    if (d < 0 || static_cast<std::uint32_t>(d) >= object.mesh_count) {
        return false;
    }
    // Summed in 64 bits so that a large first_mesh cannot wrap round to a valid index. With
    // first_mesh 4 and object_detail 1 the mesh tested is 5.
    const std::uint64_t mesh = std::uint64_t{object.first_mesh} + static_cast<std::uint32_t>(d);
    return mesh < shape.meshes.size() &&
           (shape.meshes[static_cast<std::size_t>(mesh)].flags & 0x80000000u) != 0;
}

// Depth-first pre-order from the roots, lowest root first and children in
// index order; nodes whose parent chain never reaches a root come last.
std::vector<std::uint32_t> traversal_order(const std::vector<RigParent>& parents) {
    const std::size_t n = parents.size();
    std::vector<std::vector<std::uint32_t>> children(n);
    std::vector<std::uint32_t> stack;
    for (std::size_t i = 0; i < n; ++i) {
        if (parents[i].has_parent) {
            children[parents[i].index].push_back(static_cast<std::uint32_t>(i));
        }
    }
    // Pushed highest first, because the stack hands back the last one pushed; the children below
    // are pushed in reverse for the same reason.
    for (std::size_t i = n; i-- > 0;) {
        if (!parents[i].has_parent) {
            stack.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<bool> visited(n, false);
    std::vector<std::uint32_t> order;
    order.reserve(n);
    while (!stack.empty()) {
        const std::uint32_t node = stack.back();
        stack.pop_back();
        if (visited[node]) {
            continue;
        }
        visited[node] = true;
        order.push_back(node);
        for (auto it = children[node].rbegin(); it != children[node].rend(); ++it) {
            stack.push_back(*it);
        }
    }
    // Nodes in a loop, or hanging from one, were not reached from any root; adding them here keeps
    // every node in the order once.
    for (std::size_t i = 0; i < n; ++i) {
        if (!visited[i]) {
            order.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return order;
}

}  // namespace

PoseRig build_pose_rig(const assets::Shape& shape) {
    PoseRig rig;
    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        const auto& node = shape.nodes[i];
        rig.node_names.push_back(to_ascii_lower(node.name));
        rig.parents.push_back(parent_of(shape, i));
        rig.default_locals.push_back(node_matrix(node.rotation, node.translation));
    }
    rig.order = traversal_order(rig.parents);
    for (const auto& t : assets::shape_default_node_transforms(shape)) {
        rig.inverse_defaults.push_back(inverse(from_node_transform(t)));
    }
    for (const auto& object : shape.objects) {
        RigObject o;
        o.has_node = object.node && *object.node < shape.nodes.size();
        // The 0 is only a filler: has_node must be tested before the index is used.
        o.node = o.has_node ? *object.node : 0;
        o.visible = object.visibility > 0.0f;
        o.name = to_ascii_lower(object.name);
        rig.objects.push_back(std::move(o));
        rig.billboard.push_back(is_billboard_object(shape, object));
    }
    for (const auto& m : shape.materials) {
        rig.material_names.push_back(to_ascii_lower(m.name));
    }
    // Has to come last, since pose_nodes reads the fields filled above. Without inputs it gives
    // the default pose, the default visibility and no running IFL clock.
    rig.rest_pose = pose_nodes(rig, {}, {}, {}, {});
    return rig;
}

// With 3 objects and 5 nodes that have inverse defaults, the block holds 9 matrices: objects at 0
// to 2, bones at 3 to 7 and the IFL times at 8.
PoseBlock pose_nodes(const PoseRig& rig, std::span<const NodeOverride> overrides,
                     std::span<const std::string> hidden, std::span<const std::string> shown,
                     std::span<const IflState> ifl_states) {
    const std::size_t nodes = rig.default_locals.size();
    std::vector<Mat4> locals = rig.default_locals;
    // Applied in list order, so a later override of a name replaces an earlier one; a name the rig
    // lacks changes nothing.
    for (const NodeOverride& o : overrides) {
        for (std::size_t i = 0; i < rig.node_names.size() && i < nodes; ++i) {
            if (equals_ignore_ascii_case(rig.node_names[i], o.node)) {
                locals[i] = o.local;
                break;
            }
        }
    }
    // The identity start matters for loops: the first node of a loop to be posed finds its parent
    // still at identity and so acts as a root.
    std::vector<Mat4> world(nodes, kIdentity);
    for (std::uint32_t n : rig.order) {
        if (n >= nodes) {
            continue;
        }
        const RigParent& p = rig.parents[n];
        world[n] =
            p.has_parent && p.index < nodes ? multiply(world[p.index], locals[n]) : locals[n];
    }

    PoseBlock out;
    const std::size_t objects = std::min(rig.objects.size(), rig.billboard.size());
    const std::size_t bones = std::min(nodes, rig.inverse_defaults.size());
    out.reserve(objects + bones + 1);
    for (std::size_t i = 0; i < objects; ++i) {
        const RigObject& o = rig.objects[i];
        const bool is_hidden =
            names_any(hidden, o.name) || (!o.visible && !names_any(shown, o.name));
        // A hidden object still takes its slot; skipping it would shift the objects after it and
        // all the bones.
        if (is_hidden) {
            out.push_back(kZero);
        } else if (!o.has_node || o.node >= nodes) {
            out.push_back(kIdentity);
        } else if (rig.billboard[i] || o.node >= rig.inverse_defaults.size()) {
            out.push_back(world[o.node]);
        } else {
            // The inverse default cancels the default pose, leaving only the node's movement away
            // from it.
            out.push_back(multiply(world[o.node], rig.inverse_defaults[o.node]));
        }
    }
    for (std::size_t n = 0; n < bones; ++n) {
        out.push_back(multiply(world[n], rig.inverse_defaults[n]));
    }

    Mat4 ifl;
    ifl.fill(-1.0f);
    for (const IflState& s : ifl_states) {
        const std::string lower = to_ascii_lower(s.material);
        const std::string_view key = without_ifl_suffix(lower);
        // Negative times count as 0, so that a given clock never reads as the -1 of a material
        // without one. A time of 0.55 s is 16.5 ticks and is stored as 16.
        const float ticks = std::floor(std::max(s.time, 0.0f) * kIflTicksPerSecond);
        for (std::size_t i = 0; i < rig.material_names.size() && i < kIflTimeSlots; ++i) {
            if (without_ifl_suffix(rig.material_names[i]) == key) {
                ifl[i] = ticks;
            }
        }
    }
    out.push_back(ifl);
    return out;
}

std::optional<Mat4> node_rest_transform(const assets::Shape& shape, std::string_view node) {
    const auto i = find_node(shape, node);
    if (!i) {
        return std::nullopt;
    }
    return node_matrix(shape.nodes[*i].rotation, shape.nodes[*i].translation);
}

std::optional<Mat4> node_chain_transform(const assets::Shape& shape,
                                         std::span<const NodeOverride> overrides,
                                         std::string_view node) {
    const auto found = find_node(shape, node);
    if (!found) {
        return std::nullopt;
    }
    const std::size_t count = shape.nodes.size();
    Mat4 result = kIdentity;
    std::size_t steps = 0;
    std::size_t n = *found;
    while (true) {
        const auto& sn = shape.nodes[n];
        std::optional<Mat4> local;
        // Searched from the back so that the last override of a name wins, as it does in
        // pose_nodes.
        for (auto it = overrides.rbegin(); it != overrides.rend(); ++it) {
            if (equals_ignore_ascii_case(it->node, sn.name)) {
                local = it->local;
                break;
            }
        }
        // Each parent goes on the left: for c under b under a, the result grows from c to b * c to
        // a * b * c.
        result = multiply(local ? *local : node_matrix(sn.rotation, sn.translation), result);
        ++steps;
        // The step count ends a chain that loops: in a shape of 3 nodes at most 3 locals are
        // multiplied.
        if (!sn.parent || *sn.parent >= count || *sn.parent == n || steps >= count) {
            break;
        }
        n = *sn.parent;
    }
    return result;
}

}  // namespace kr::render
