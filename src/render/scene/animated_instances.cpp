/*
 * Poses shapes for one frame and packs the result into instances to draw. pose_with_threads
 * samples a base sequence and lays further sequences over it by name, giving node overrides, shown
 * and hidden object names and material clocks. append_posed_instance turns such a pose into an
 * instance and has build_overlay_instance derive the overlay from it; build_animated_instances
 * repeats that for a list of objects. Instances and lighting grow in step, so lists that start
 * equally long keep matching indices. Nothing is kept between calls here; shapes are asked of
 * effect_shape each time.
 */
#include "render/scene/animated_instances.h"

#include <algorithm>
#include <memory>

#include "assets/layout.h"
#include "assets/shape.h"
#include "platform/ascii.h"
#include "render/effect_shape_cache.h"

namespace kr::render::scene {

namespace {

// These overloads give the three entry types one way to be compared by name, so the templates
// below serve all of them.
const std::string& entry_name(const NodeOverride& e) {
    return e.node;
}
const std::string& entry_name(const IflState& e) {
    return e.material;
}
const std::string& entry_name(const std::pair<std::string, float>& e) {
    return e.first;
}

template <typename T>
void retain_unlisted(std::vector<T>& list, std::span<const T> listed) {
    // Each entry is compared with `listed` until a name matches, so the cost grows with the
    // product of both lengths; an empty `listed` removes nothing.
    std::erase_if(list, [&](const T& entry) {
        return std::any_of(listed.begin(), listed.end(), [&](const T& other) {
            return equals_ignore_ascii_case(entry_name(entry), entry_name(other));
        });
    });
}

// The listed entries take the place of the list's entries of their names and
// go to its end.
template <typename T>
void replace_and_append(std::vector<T>& list, std::vector<T> listed) {
    // The removal comes first because it reads the names that the move below takes away. With {a,
    // b, c} in the list and {B, d} listed, the result is {a, c, B, d}. Entries sharing a name
    // within `listed` are not merged.
    retain_unlisted(list, std::span<const T>(listed));
    list.insert(list.end(), std::make_move_iterator(listed.begin()),
                std::make_move_iterator(listed.end()));
}

bool in_set(const std::vector<std::uint32_t>& set, std::uint32_t node) {
    return std::find(set.begin(), set.end(), node) != set.end();
}

// A thread's pose of a node its sequence leaves unrotated and untranslated
// is relative to the rest pose; carried over onto what the base sequence
// made of that node, so that a thread that only scales (or only hides) a
// part does not snap it back to its rest transform.
void correct_rest_relative(const assets::Shape& shape, const assets::ShapeSequence& sequence,
                           const std::vector<NodeOverride>& current,
                           std::vector<NodeOverride>& thread) {
    for (NodeOverride& e : thread) {
        const auto node =
            std::find_if(shape.nodes.begin(), shape.nodes.end(),
                         [&](const assets::ShapeNode& n) { return n.name == e.node; });
        if (node == shape.nodes.end()) {
            continue;
        }
        // The sequence's sets hold positions in shape.nodes, so the name is turned into its index
        // before they are searched.
        const auto index = static_cast<std::uint32_t>(node - shape.nodes.begin());
        if (in_set(sequence.rotation_set, index) || in_set(sequence.translation_set, index)) {
            continue;
        }
        const auto a = std::find_if(current.begin(), current.end(), [&](const NodeOverride& o) {
            return equals_ignore_ascii_case(o.node, e.node);
        });
        // Nothing below the thread has posed this node, so there is no change to carry over and
        // the thread's pose stands.
        if (a == current.end()) {
            continue;
        }
        const std::optional<Mat4> rest = node_rest_transform(shape, e.node);
        if (!rest) {
            continue;
        }
        // The inverse cancels the rest transform contained in the thread's pose. If that pose is
        // rest * S, the product (a * inverse(rest)) * (rest * S) leaves a * S: the node stays
        // where the layers below put it and takes on the thread's scale.
        e.local = multiply(multiply(a->local, inverse(*rest)), e.local);
    }
}

}  // namespace

Mat4 object_matrix(const game::Transform& transform) {
    Mat4 m = kIdentity;
    for (int column = 0; column < 4; ++column) {
        const assets::Point3& p = transform[static_cast<std::size_t>(column)];
        at(m, column, 0) = p.x;
        at(m, column, 1) = p.y;
        at(m, column, 2) = p.z;
        at(m, column, 3) = column == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// The three functions from here on open the file-local template to other code, one for each entry
// type.
void retain_unlisted_entries(std::vector<NodeOverride>& list,
                             std::span<const NodeOverride> listed) {
    retain_unlisted(list, listed);
}

void retain_unlisted_names(std::vector<IflState>& list, std::span<const IflState> listed) {
    retain_unlisted(list, listed);
}

void retain_unlisted_names(std::vector<std::pair<std::string, float>>& list,
                           std::span<const std::pair<std::string, float>> listed) {
    retain_unlisted(list, listed);
}

InstancePose pose_with_threads(const std::filesystem::path& shape_path, std::string_view base,
                               float t, std::span<const AnimationThread> threads) {
    const std::shared_ptr<const assets::Shape> shape = effect_shape(shape_path);
    InstancePose pose;
    if (!shape) {
        return pose;
    }
    pose.overrides = pose_shape_sequence(*shape, base, t);
    pose.material_times = sequence_state_by_name(*shape, "ambient", t);
    std::vector<std::pair<std::string, float>> visibility =
        sequence_visibility_by_name(*shape, "ambient", t);
    // Each thread replaces entries of the same name, so where two threads pose one node or set one
    // object's visibility, the later one wins.
    for (const AnimationThread& thread : threads) {
        std::vector<NodeOverride> layer = pose_shape_sequence(*shape, thread.sequence, thread.time);
        if (const assets::ShapeSequence* sequence =
                assets::find_shape_sequence(*shape, thread.sequence)) {
            // This must run before the layer is merged, because merging removes the very entries
            // it reads. `pose.overrides` already holds the earlier threads here, so the correction
            // is relative to the base and those threads together.
            correct_rest_relative(*shape, *sequence, pose.overrides, layer);
        }
        replace_and_append(pose.overrides, std::move(layer));
        replace_and_append(pose.material_times,
                           sequence_state_by_name(*shape, thread.sequence, thread.time));
        replace_and_append(visibility,
                           sequence_visibility_by_name(*shape, thread.sequence, thread.time));
    }
    // The split waits until all threads are merged; sorting names into shown and hidden earlier
    // would leave a name in one list after a later thread had moved it to the other.
    for (auto& [name, value] : visibility) {
        (value >= 0.5f ? pose.shown : pose.hidden).push_back(std::move(name));
    }
    return pose;
}

std::vector<IflState> pose_first_sequence(DynamicInstance& instance, float t) {
    const std::shared_ptr<const assets::Shape> shape =
        effect_shape(assets::text_to_path(instance.shape));
    if (!shape || shape->sequences.empty()) {
        return {};
    }
    // The name is a reference into the shape, which the shared pointer above keeps alive until the
    // function returns.
    const std::string& sequence = shape->sequences.front().name;
    // The overrides are assigned while the names below are appended, so posing the same instance
    // again adds its names a second time.
    instance.overrides = pose_shape_sequence(*shape, sequence, t);
    for (auto& [name, shown] : sequence_visible_objects(*shape, sequence, t)) {
        (shown ? instance.shown : instance.hidden).push_back(std::move(name));
    }
    return sequence_state_by_name(*shape, sequence, t);
}

std::optional<std::filesystem::path> overlay_shape_path(const std::filesystem::path& shape_path) {
    const std::filesystem::path file = shape_path.filename();
    // A path that ends in a separator has an empty filename, and the dot names stand for
    // directories; neither has a stem to build an overlay name from.
    if (file.empty() || file == "." || file == "..") {
        return std::nullopt;
    }
    std::filesystem::path name = shape_path.stem();
    if (name.empty()) {
        return std::nullopt;
    }
    // The name stays a path: a narrow string would pass it through the
    // Windows code page.
    name += ".overlay.dts";
    std::filesystem::path candidate = shape_path;
    // Just the last extension is dropped: "props/crate.dts" becomes "props/crate.overlay.dts", and
    // "a.b.dts" becomes "a.b.overlay.dts".
    candidate.replace_filename(name);
    if (!effect_shape(candidate)) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<std::pair<DynamicInstance, std::vector<IflState>>> build_overlay_instance(
    const DynamicInstance& base, float t) {
    const std::optional<std::filesystem::path> path =
        overlay_shape_path(assets::text_to_path(base.shape));
    if (!path) {
        return std::nullopt;
    }
    InstancePose pose = pose_with_threads(*path, "ambient", t, {});
    DynamicInstance overlay;
    overlay.shape = assets::path_to_text(*path);
    overlay.model = base.model;
    // Starting from the base's overrides makes the overlay follow nodes the base has moved. The
    // overlay's own pose then takes the place of entries with the same node names, so a node posed
    // by both ends up as the overlay poses it.
    overlay.overrides = base.overrides;
    retain_unlisted_entries(overlay.overrides, pose.overrides);
    overlay.overrides.insert(overlay.overrides.end(), pose.overrides.begin(), pose.overrides.end());
    overlay.hidden = std::move(pose.hidden);
    overlay.shown = std::move(pose.shown);
    overlay.light = 1.0f;
    return std::pair{std::move(overlay), std::move(pose.material_times)};
}

void append_posed_instance(const std::filesystem::path& shape_path, const Mat4& transform,
                           InstancePose pose, std::uint8_t light_kind, float t,
                           std::vector<DynamicInstance>& instances,
                           std::vector<InstanceLighting>& lighting) {
    DynamicInstance instance;
    instance.shape = assets::path_to_text(shape_path);
    instance.model = transform;
    instance.overrides = std::move(pose.overrides);
    instance.hidden = std::move(pose.hidden);
    instance.shown = std::move(pose.shown);
    instance.light = 1.0f;
    // The overlay is built before the instance is moved into the list, since it reads the
    // instance's shape, transform and overrides.
    auto overlay = build_overlay_instance(instance, t);
    instances.push_back(std::move(instance));
    // Every push to `instances` is matched by one to `lighting`; update_effects in fire_lights.cpp
    // pairs the two by index.
    lighting.push_back({std::move(pose.material_times), light_kind});
    if (overlay) {
        instances.push_back(std::move(overlay->first));
        lighting.push_back({std::move(overlay->second), 0});
    }
}

std::pair<std::vector<DynamicInstance>, std::vector<InstanceLighting>> build_animated_instances(
    std::span<const AnimatedObject> objects, float t) {
    std::pair<std::vector<DynamicInstance>, std::vector<InstanceLighting>> out;
    for (const AnimatedObject& object : objects) {
        // The same `t` drives the object's sequence and its overlay, and no threads are layered
        // here.
        append_posed_instance(object.shape_path, object.transform,
                              pose_with_threads(object.shape_path, object.sequence, t, {}),
                              object.light_kind, t, out.first, out.second);
    }
    return out;
}

}  // namespace kr::render::scene
