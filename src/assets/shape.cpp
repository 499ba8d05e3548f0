/*
 * Finds nodes and sequences by name, composes parent-relative node transforms into whole-shape
 * ones, and turns a detail level into a range of object indices. A node's rotation and translation
 * become a local matrix, and world matrices are products of these along the parent links, ancestor
 * on the left. The default pose shares a cache between nodes, so an ancestor worked out for one
 * serves the next. The pose at a keyframe first replaces the animated rotations and translations,
 * then climbs the links afresh for each node. Parent links may lead out of range or round in a
 * cycle, so both climbs are bounded by the node count.
 */
#include "assets/shape.h"

#include <algorithm>

#include "platform/ascii.h"

namespace kr::assets {

std::optional<std::uint32_t> find_shape_node(const Shape& shape, std::string_view name) {
    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        if (equals_ignore_ascii_case(shape.nodes[i].name, name)) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return std::nullopt;
}

// The pointer leads into shape.sequences, so it holds only while the shape lives and that vector
// is left unchanged.
const ShapeSequence* find_shape_sequence(const Shape& shape, std::string_view name) {
    for (const ShapeSequence& sequence : shape.sequences) {
        if (equals_ignore_ascii_case(sequence.name, name)) {
            return &sequence;
        }
    }
    return nullptr;
}

// These sums run x, y, z, then the translation, unlike those of transform_vector, so the two can
// round differently even when the translation is zero.
Point3 transform_point(const NodeTransform& m, const Point3& p) {
    return {
        m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
        m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
        m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3],
    };
}

Point3 transform_vector(const NodeTransform& m, const Point3& d) {
    // The sums run z first, then (y + x): callers on both sides of the
    // network must round alike, so the order is part of the contract.
    return {
        m[0][2] * d.z + (m[0][1] * d.y + m[0][0] * d.x),
        m[1][2] * d.z + (m[1][1] * d.y + m[1][0] * d.x),
        m[2][2] * d.z + (m[2][1] * d.y + m[2][0] * d.x),
    };
}

NodeTransform multiply_transforms(const NodeTransform& parent, const NodeTransform& local) {
    NodeTransform out;
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            float v = parent[r][0] * local[0][c] + parent[r][1] * local[1][c] +
                      parent[r][2] * local[2][c];
            // The implied last row of `local` is (0, 0, 0, 1), so only the last column picks up
            // the parent's translation. With no rotation, a parent at x = 5 and a local x = 2 give
            // 7.
            if (c == 3) {
                v += parent[r][3];
            }
            out[r][c] = v;
        }
    }
    return out;
}

namespace {

NodeTransform local_transform(const ShapeNode& node) {
    return quat_to_matrix(node.rotation, node.translation);
}

// The recursion of node_world_transform unrolled: first walk up the parent
// links it would descend, then compose on the way back down, so that a deep
// hierarchy listed child before parent costs no stack. `chain` is scratch
// space the caller may reuse between calls.
NodeTransform world_transform(const Shape& shape, std::size_t node,
                              std::span<CachedNodeTransform> cache, std::size_t depth,
                              std::vector<std::size_t>& chain) {
    const std::size_t count = shape.nodes.size();
    // The climb indexes the cache by any node number, so a cache shorter than the node list is
    // turned away before any slot is touched.
    if (node >= count || cache.size() < count) {
        return kIdentityTransform;
    }
    chain.clear();
    std::size_t i = node;
    NodeTransform w;
    for (;;) {
        // A filled slot already includes everything above that node, so the climb can stop here;
        // if it is the node asked for, the chain is empty and the slot is returned as it is.
        if (cache[i].computed) {
            w = cache[i].transform;
            break;
        }
        const auto& parent = shape.nodes[i].parent;
        if (parent && depth < count && *parent < count && *parent != i) {
            chain.push_back(i);
            i = *parent;
            ++depth;
            continue;
        }
        w = local_transform(shape.nodes[i]);
        cache[i] = {true, w};
        break;
    }
    // In a cycle a node can sit twice in the chain; its outer visit comes
    // last here and overwrites the inner one, as the recursion would.
    while (!chain.empty()) {
        // With nodes 0 and 1 each the other's parent, asking for 0 at depth 0 chains 0, 1 and then
        // takes 0 as the root. Slot 0 is first L0, slot 1 becomes L0 × L1, and slot 0 ends as L0 ×
        // L1 × L0.
        const std::size_t c = chain.back();
        chain.pop_back();
        w = multiply_transforms(w, local_transform(shape.nodes[c]));
        cache[c] = {true, w};
    }
    return w;
}

bool is_node(const Shape& shape, std::uint32_t index) {
    return index < shape.nodes.size();
}

}  // namespace

NodeTransform node_world_transform(const Shape& shape, std::size_t node,
                                   std::span<CachedNodeTransform> cache, std::size_t depth) {
    std::vector<std::size_t> chain;
    return world_transform(shape, node, cache, depth, chain);
}

std::vector<NodeTransform> shape_default_node_transforms(const Shape& shape) {
    std::vector<CachedNodeTransform> cache(shape.nodes.size());
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        world_transform(shape, i, cache, 0, chain);
    }
    std::vector<NodeTransform> out;
    out.reserve(cache.size());
    for (const auto& entry : cache) {
        out.push_back(entry.transform);
    }
    return out;
}

std::optional<std::vector<NodeTransform>> pose_shape_at_sequence_frame(
    const Shape& shape, std::string_view sequence_name, std::uint32_t frame) {
    const auto seq = std::find_if(
        shape.sequences.begin(), shape.sequences.end(),
        [&](const ShapeSequence& s) { return equals_ignore_ascii_case(s.name, sequence_name); });
    if (seq == shape.sequences.end()) {
        return std::nullopt;
    }
    // Fewer than two keyframes count as one, which also keeps keys - 1 from wrapping below zero.
    // With 5 keys, frame 9 becomes 4.
    const std::uint64_t keys =
        seq->keyframe_count >= 2 ? static_cast<std::uint64_t>(seq->keyframe_count) : 1;
    const std::uint64_t f = std::min<std::uint64_t>(frame, keys - 1);

    const std::size_t count = shape.nodes.size();
    // Starting from the default pose lets a node without a track, or whose key lies past the end
    // of the list, keep its resting values.
    std::vector<Quat> rotations;
    std::vector<Point3> translations;
    rotations.reserve(count);
    translations.reserve(count);
    for (const auto& node : shape.nodes) {
        rotations.push_back(node.rotation);
        translations.push_back(node.translation);
    }
    // Track k of a set reads key base + f + k × keys. Entries that are not
    // nodes still take their track, so the tracks after them stay aligned.
    const auto apply = [&](const std::vector<std::uint32_t>& set, std::int32_t base,
                           const auto& keys_list, auto& pose) {
        const std::uint64_t first = static_cast<std::uint64_t>(std::max<std::int32_t>(base, 0));
        for (std::size_t k = 0; k < set.size(); ++k) {
            if (!is_node(shape, set[k])) {
                continue;
            }
            // With base 10, frame 2 and 5 keys, track 0 reads key 12 and track 1 reads key 17.
            const std::uint64_t j = first + f + k * keys;
            if (j < keys_list.size()) {
                pose[set[k]] = keys_list[j];
            }
        }
    };
    apply(seq->rotation_set, seq->base_rotation, shape.node_rotations, rotations);
    apply(seq->translation_set, seq->base_translation, shape.node_translations, translations);

    const std::vector<NodeTransform> local = quat_to_matrices(rotations, translations);
    std::vector<NodeTransform> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        NodeTransform t = local[i];
        std::optional<std::uint32_t> a = shape.nodes[i].parent;
        // Ancestors are multiplied on from the left, nearest first, while world_transform works
        // from the root down; the grouping differs, so the last bits of the floats may too. The
        // step count ends a climb caught in a cycle.
        for (std::size_t steps = 0; a && is_node(shape, *a) && steps < count; ++steps) {
            t = multiply_transforms(local[*a], t);
            a = shape.nodes[*a].parent;
        }
        out.push_back(t);
    }
    return out;
}

ObjectRange detail_object_range(const Shape& shape, std::size_t detail) {
    if (detail >= shape.details.size()) {
        return {};
    }
    const std::int32_t sub_shape = shape.details[detail].sub_shape;
    if (sub_shape < 0 || static_cast<std::size_t>(sub_shape) >= shape.sub_shapes.size()) {
        return {};
    }
    const SubShape& s = shape.sub_shapes[static_cast<std::size_t>(sub_shape)];
    // Added in 64 bits so that a large start and count cannot wrap to a small end. A start beyond
    // the object list gives first > end, such as (12, 10) for 10 objects, so callers must test
    // first >= end for emptiness, not equality.
    const std::uint64_t end = std::uint64_t{s.first_object} + s.object_count;
    return {s.first_object,
            static_cast<std::size_t>(std::min<std::uint64_t>(shape.objects.size(), end))};
}

}  // namespace kr::assets
