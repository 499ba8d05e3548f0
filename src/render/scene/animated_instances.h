#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/transform_text.h"
#include "render/dynamic_instance.h"
#include "render/mat4.h"
#include "render/pose.h"

// The animated state of a shape instance for one frame: a base sequence with
// further sequences ("threads") played over it at their own times, the
// overlay shape a prop may carry beside its own file, and the one-sequence
// animation of small moving shapes. Every shape comes from the process-wide
// shape cache (effect_shape); a shape, sequence or node that is missing only
// leaves its part of the result empty.
namespace kr::render::scene {

struct InstancePose {
    std::vector<NodeOverride> overrides;
    std::vector<std::string> hidden, shown;
    std::vector<IflState> material_times;
};

// One sequence of the shape played at its own time over the base sequence.
struct AnimationThread {
    std::string sequence;
    float time = 0;
};

// What the dynamic lights read of a map object's instance: its material
// clocks and what kind of light it gives (1 an ammo power-up, 2 another
// power-up, 3 a boost pad, 0 an overlay).
struct InstanceLighting {
    std::vector<IflState> material_times;
    std::uint8_t light_kind = 0;
};

// A boost pad or power-up of a mission drawn without a running game.
struct AnimatedObject {
    std::filesystem::path shape_path;
    Mat4 transform = kIdentity;
    std::string sequence;
    std::uint8_t light_kind = 0;
};

// An object's stored transform (three axis columns, then the position) as
// an instance matrix: the axes' fourth component 0, the position's 1.
Mat4 object_matrix(const game::Transform& transform);

// Removes from `list`, keeping the order of the rest, every entry named
// (ASCII case ignored) like an entry of `listed`.
void retain_unlisted_entries(std::vector<NodeOverride>& list, std::span<const NodeOverride> listed);
void retain_unlisted_names(std::vector<IflState>& list, std::span<const IflState> listed);
void retain_unlisted_names(std::vector<std::pair<std::string, float>>& list,
                           std::span<const std::pair<std::string, float>> listed);

// Sequence `base` at `t` with the threads layered over it in order; the
// material clocks and visibility always come from "ambient" (then from the
// threads). A visibility of 0.5 or more shows an object, less hides it.
InstancePose pose_with_threads(const std::filesystem::path& shape_path, std::string_view base,
                               float t, std::span<const AnimationThread> threads);

// Replaces the instance's overrides with its shape's first sequence at `t`
// and appends that sequence's visibility (above 0 shown); the sequence's
// material clocks. A shape without sequences leaves the instance alone.
std::vector<IflState> pose_first_sequence(DynamicInstance& instance, float t);

// "{stem}.overlay.dts" beside the shape, when the shape cache loads it.
std::optional<std::filesystem::path> overlay_shape_path(const std::filesystem::path& shape_path);

// The overlay of a posed instance: its "ambient" pose at `t` over the base
// instance's overrides of the nodes that pose leaves alone, at the base's
// transform; and its material clocks.
std::optional<std::pair<DynamicInstance, std::vector<IflState>>> build_overlay_instance(
    const DynamicInstance& base, float t);

// Appends the instance of a shape at `transform` with that pose, light 1,
// and its lighting; then its overlay at `t`, if it has one, with light kind 0.
void append_posed_instance(const std::filesystem::path& shape_path, const Mat4& transform,
                           InstancePose pose, std::uint8_t light_kind, float t,
                           std::vector<DynamicInstance>& instances,
                           std::vector<InstanceLighting>& lighting);

// Each object posed with its sequence at `t` and followed by its overlay,
// with the lighting of each instance (light kind 0 for an overlay).
std::pair<std::vector<DynamicInstance>, std::vector<InstanceLighting>> build_animated_instances(
    std::span<const AnimatedObject> objects, float t);

}  // namespace kr::render::scene
