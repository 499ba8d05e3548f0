// A shape's sequences sampled at a time: node overrides, material clocks and
// object visibility.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "assets/shape.h"
#include "platform/ascii.h"
#include "render/pose.h"

namespace kr::render {

namespace {

// floor(p) as a key index no greater than `last`; a negative or undefined
// position is key 0.
std::uint32_t key_floor(float p, std::uint32_t last) {
    // Written as a negation so that NaN, for which every comparison is false, also ends up here
    // and never reaches the cast.
    if (!(p >= 0.0f)) {
        return 0;
    }
    // The limit is compared as a float before the cast, because converting a float too large for
    // the integer type is undefined.
    const float f = std::floor(p);
    return f >= static_cast<float>(last) ? last : static_cast<std::uint32_t>(f);
}

// Entry j of a track list reads its keys from base + j * stride on.
struct TrackKeys {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
};

// Each entry owns a run of keyframe_count keys: base 10, 5 keyframes and j = 2 start at 20, so k0
// = 3 and k1 = 4 give 23 and 24. A negative base or count is taken as 0. The indices are not
// checked against a list here; callers must do that.
TrackKeys track_keys(std::int32_t base, const assets::ShapeSequence& seq, std::size_t j,
                     const SequenceKeys& k) {
    const std::uint64_t first = static_cast<std::uint64_t>(std::max(base, 0)) +
                                j * static_cast<std::uint64_t>(std::max(seq.keyframe_count, 0));
    return {first + k.k0, first + k.k1};
}

float lerp(float a, float b, float f) {
    return a * (1.0f - f) + b * f;
}

assets::Point3 lerp(const assets::Point3& a, const assets::Point3& b, float f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f)};
}

// Normalised linear blend along the shorter arc.
assets::Quat blend(const assets::Quat& qa, assets::Quat qb, float f) {
    // q and -q are the same rotation. A negative dot product means the blend would go the long way
    // round, so one end is negated first.
    if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
    }
    assets::Quat q{lerp(qa.x, qb.x, f), lerp(qa.y, qb.y, f), lerp(qa.z, qb.z, f),
                   lerp(qa.w, qb.w, f)};
    // The lower bound avoids a division by zero when the blended quaternion vanishes.
    const float len = std::max(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-9f);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Mat4 diagonal(float x, float y, float z) {
    Mat4 m = kIdentity;
    at(m, 0, 0) = x;
    at(m, 1, 1) = y;
    at(m, 2, 2) = z;
    return m;
}

// Starts from the node's own rotation and translation with no scaling; a track then replaces only
// the part it animates.
struct NodeEntry {
    assets::Quat rotation;
    assets::Point3 translation;
    Mat4 scale = kIdentity;
};

}  // namespace

// The spare value holds the bit pattern of a float, so it is reinterpreted, not converted as a
// number.
float sequence_tool_begin(const assets::ShapeSequence& sequence) {
    return std::bit_cast<float>(sequence.spare_values[6]);
}

const std::vector<std::uint32_t>& sequence_ifl_materials(const assets::ShapeSequence& sequence) {
    return sequence.spare_sets[0];
}

// A cyclic sequence blends its last key back into key 0 and so has `count` intervals; any other
// has count - 1. With 4 keys, duration 2 and time 1.75, the cyclic position is 4 * 0.875 = 3.5,
// keys 3 and 0 at 0.5; otherwise it is 3 * 0.875 = 2.625, keys 2 and 3 at 0.625.
SequenceKeys sequence_keys_at(const assets::ShapeSequence& seq, float time) {
    // At least one key keeps count - 1 from wrapping and the modulo below from dividing by zero;
    // the floor on the duration does the same for the division by d.
    const auto count = static_cast<std::uint32_t>(std::max(seq.keyframe_count, 1));
    const float d = std::max(seq.duration, 0.000001f);
    const float u = time / d;
    SequenceKeys k;
    float p = 0.0f;
    if ((seq.flags & assets::kSequenceCyclic) != 0) {
        float f = std::fmod(u, 1.0f);
        // fmod keeps the sign of its input, so u = -0.25 stays -0.25 and becomes 0.75 here.
        if (f < 0.0f) {
            f += 1.0f;
        }
        p = static_cast<float>(count) * f;
        if (!std::isfinite(p)) {
            p = 0.0f;
        }
        // Adding 1 to a tiny negative remainder can round to exactly 1, making p equal to `count`.
        // The limit then picks the last key, and `frac` becomes 1, which lands on key 0.
        k.k0 = key_floor(p, count - 1);
        k.k1 = (k.k0 + 1) % count;
    } else {
        p = static_cast<float>(count - 1) * std::clamp(u, 0.0f, 1.0f);
        if (!std::isfinite(p)) {
            p = 0.0f;
        }
        k.k0 = key_floor(p, count - 1);
        // At the end both keys are the last one and `frac` is 0, so the pose holds there.
        k.k1 = std::min(k.k0 + 1, count - 1);
    }
    k.frac = p - static_cast<float>(k.k0);
    return k;
}

// Gathers the rotation, translation and scale tracks by node, then builds one matrix for each node
// a track reached. Other nodes get no override, and an unknown sequence gives an empty list.
std::vector<NodeOverride> pose_shape_sequence(const assets::Shape& shape, std::string_view sequence,
                                              float time) {
    const assets::ShapeSequence* seq = assets::find_shape_sequence(shape, sequence);
    if (seq == nullptr) {
        return {};
    }
    const SequenceKeys keys = sequence_keys_at(*seq, time);
    const std::size_t nodes = shape.nodes.size();
    std::map<std::uint32_t, NodeEntry> entries;
    // Creates the node's entry on first use. It indexes shape.nodes directly, so n must be checked
    // before the call.
    const auto entry = [&](std::uint32_t n) -> NodeEntry& {
        auto it = entries.find(n);
        if (it == entries.end()) {
            it = entries.emplace(n, NodeEntry{shape.nodes[n].rotation, shape.nodes[n].translation})
                     .first;
        }
        return it->second;
    };

    for (std::size_t j = 0; j < seq->rotation_set.size(); ++j) {
        const std::uint32_t n = seq->rotation_set[j];
        const auto [a, b] = track_keys(seq->base_rotation, *seq, j, keys);
        const auto& list = shape.node_rotations;
        // A track entry with a bad index is skipped before `entry` is called, so it does not
        // create an override by itself.
        if (n >= nodes || a >= list.size() || b >= list.size()) {
            continue;
        }
        entry(n).rotation = blend(list[a], list[b], keys.frac);
    }
    for (std::size_t j = 0; j < seq->translation_set.size(); ++j) {
        const std::uint32_t n = seq->translation_set[j];
        const auto [a, b] = track_keys(seq->base_translation, *seq, j, keys);
        const auto& list = shape.node_translations;
        if (n >= nodes || a >= list.size() || b >= list.size()) {
            continue;
        }
        entry(n).translation = lerp(list[a], list[b], keys.frac);
    }
    for (std::size_t j = 0; j < seq->scale_set.size(); ++j) {
        const std::uint32_t n = seq->scale_set[j];
        const auto [a, b] = track_keys(seq->base_scale, *seq, j, keys);
        // Stays empty when no scale flag is set or a key lies outside its list; the entry is then
        // skipped. The flags are tested in a fixed order, so uniform wins over aligned and aligned
        // over arbitrary.
        std::optional<Mat4> scale;
        if ((seq->flags & assets::kSequenceUniformScale) != 0) {
            const auto& list = shape.uniform_scales;
            if (a < list.size() && b < list.size()) {
                const float s = list[a] + (list[b] - list[a]) * keys.frac;
                scale = diagonal(s, s, s);
            }
        } else if ((seq->flags & assets::kSequenceAlignedScale) != 0) {
            const auto& list = shape.aligned_scales;
            if (a < list.size() && b < list.size()) {
                const auto s = lerp(list[a], list[b], keys.frac);
                scale = diagonal(s.x, s.y, s.z);
            }
        } else if ((seq->flags & assets::kSequenceArbitraryScale) != 0) {
            // Factors and rotations are parallel lists read with the same index, so the shorter
            // one sets the limit.
            const std::size_t limit = std::min(shape.arbitrary_scale_factors.size(),
                                               shape.arbitrary_scale_rotations.size());
            if (a < limit && b < limit) {
                const auto f = lerp(shape.arbitrary_scale_factors[a],
                                    shape.arbitrary_scale_factors[b], keys.frac);
                const Mat4 q =
                    rotation_matrix(blend(shape.arbitrary_scale_rotations[a],
                                          shape.arbitrary_scale_rotations[b], keys.frac));
                // Scales along the axes given by q instead of the node's own: the transpose of a
                // rotation undoes it, so only the stretch remains.
                scale = multiply(multiply(q, diagonal(f.x, f.y, f.z)), transpose(q));
            }
        }
        if (!scale || n >= nodes) {
            continue;
        }
        entry(n).scale = *scale;
    }

    std::vector<NodeOverride> out;
    out.reserve(entries.size());
    for (const auto& [n, e] : entries) {
        out.push_back(
            {shape.nodes[n].name, multiply(node_matrix(e.rotation, e.translation), e.scale)});
    }
    // The map yields nodes by index; the result is ordered by name, and the stable sort keeps
    // nodes of equal name in index order.
    std::stable_sort(out.begin(), out.end(),
                     [](const NodeOverride& a, const NodeOverride& b) { return a.node < b.node; });
    return out;
}

std::vector<IflState> sequence_state_by_name(const assets::Shape& shape, std::string_view sequence,
                                             float time) {
    const assets::ShapeSequence* seq = assets::find_shape_sequence(shape, sequence);
    if (seq == nullptr) {
        return {};
    }
    const float d = std::max(seq->duration, 0.000001f);
    float position = 0.0f;
    if ((seq->flags & assets::kSequenceCyclic) != 0) {
        position = std::fmod(time, d);
        if (position < 0.0f) {
            position += d;
        }
    } else {
        position = std::clamp(time, 0.0f, d);
    }
    const float t = std::max(sequence_tool_begin(*seq), 0.0f) + position;
    std::vector<IflState> out;
    for (std::uint32_t i : sequence_ifl_materials(*seq)) {
        // Two lookups lead to the name, from the sequence's index to a material slot and from
        // there to the material, and each is checked.
        if (i >= shape.ifl_materials.size()) {
            continue;
        }
        const std::uint32_t slot = shape.ifl_materials[i].material_slot;
        if (slot >= shape.materials.size()) {
            continue;
        }
        out.push_back({shape.materials[slot].name, t});
    }
    return out;
}

// Blends each listed object's visibility between two keys, in the order of the sequence's set;
// entries with a bad index are left out.
std::vector<std::pair<std::string, float>> sequence_visibility_by_name(const assets::Shape& shape,
                                                                       std::string_view sequence,
                                                                       float time) {
    const assets::ShapeSequence* seq = assets::find_shape_sequence(shape, sequence);
    if (seq == nullptr) {
        return {};
    }
    const SequenceKeys keys = sequence_keys_at(*seq, time);
    const auto& states = shape.object_state_visibility;
    std::vector<std::pair<std::string, float>> out;
    for (std::size_t j = 0; j < seq->visibility_set.size(); ++j) {
        const std::uint32_t o = seq->visibility_set[j];
        const auto [a, b] = track_keys(seq->base_object_state, *seq, j, keys);
        if (a >= states.size() || b >= states.size() || o >= shape.objects.size()) {
            continue;
        }
        out.emplace_back(shape.objects[o].name, lerp(states[a], states[b], keys.frac));
    }
    return out;
}

// Any value above 0 counts as visible, so an object fading from 1 to 0 stays visible until the
// blend reaches 0.
std::vector<std::pair<std::string, bool>> sequence_visible_objects(const assets::Shape& shape,
                                                                   std::string_view sequence,
                                                                   float time) {
    std::vector<std::pair<std::string, bool>> out;
    // The names can be moved out because the list is a temporary that lives until the loop ends.
    for (auto& [name, value] : sequence_visibility_by_name(shape, sequence, time)) {
        out.emplace_back(std::move(name), value > 0.0f);
    }
    return out;
}

}  // namespace kr::render
