/*
 * Works out how far each tread of a tank has rolled and turns that distance into tread phases and
 * wheel angles. measure_tread_rig takes rates, wheel radii and side offsets from the shape;
 * advance_tread_state uses the offsets to add a step's travel to two scroll values.
 * rolled_distance gives the distance at a point between two steps, which tread_phase and
 * wheel_angle convert. Scrolls are doubles that grow unwrapped, and wrapping happens only in the
 * conversion. Missing sequences or nodes lead to neutral values, not errors.
 */
#include "engine/world/treads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "assets/shape.h"
#include "platform/ascii.h"

namespace kr::engine {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The sequence record keeps its ground frames among its other words: the
// first ground frame, then their count.
constexpr std::size_t kFirstGroundFrameWord = 1;
constexpr std::size_t kGroundFrameCountWord = 2;

std::optional<std::size_t> object_on_node(const assets::Shape& shape, std::size_t node) {
    for (std::size_t i = 0; i < shape.objects.size(); ++i) {
        if (shape.objects[i].node == node) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> first_child(const assets::Shape& shape, std::size_t node) {
    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        // The index test keeps a node that is its own parent from being returned as its own child.
        if (i != node && shape.nodes[i].parent == node) {
            return i;
        }
    }
    return std::nullopt;
}

// Half the height of the object's first mesh; 0 when the object has no mesh
// in range or the mesh's box holds nothing.
float object_half_height(const assets::Shape& shape, const assets::ShapeObject& object) {
    if (object.mesh_count == 0 || object.first_mesh >= shape.meshes.size()) {
        return 0.0f;
    }
    const assets::Box3& box = shape.meshes[object.first_mesh].bounds;
    const float extent = (box.max.z - box.min.z) * 0.5f;
    return std::isfinite(extent) && extent > 0.0f ? extent : 0.0f;
}

}  // namespace

// The rate is the inverse of the y translation at the sequence's last ground frame. With first
// frame 4 and count 3 the last is 6; a y of 2 there gives 0.5. A missing sequence, a count below 1
// or a frame out of range gives 1.
float tread_sequence_rate(const assets::Shape& shape, std::string_view sequence_name) {
    const assets::ShapeSequence* sequence = assets::find_shape_sequence(shape, sequence_name);
    if (sequence == nullptr) {
        return 1.0f;
    }
    const auto first = static_cast<std::int32_t>(sequence->spare_values[kFirstGroundFrameWord]);
    const auto count = static_cast<std::int32_t>(sequence->spare_values[kGroundFrameCountWord]);
    if (count < 1) {
        return 1.0f;
    }
    // The sum is made in 64 bits so that two large words cannot overflow it. A negative result is
    // held at 0: first -5 with count 3 gives -3 and so frame 0.
    const std::int64_t last = std::max<std::int64_t>(std::int64_t{first} + count - 1, 0);
    if (static_cast<std::uint64_t>(last) >= shape.ground_translations.size()) {
        return 1.0f;
    }
    // A y of 0 divides to infinity, which the next line replaces with 1; a negative y passes
    // through as a negative rate.
    const float rate = 1.0f / shape.ground_translations[static_cast<std::size_t>(last)].y;
    return std::isfinite(rate) ? rate : 1.0f;
}

std::pair<float, float> measure_wheel_node(const assets::Shape& shape, float base,
                                           std::span<const assets::NodeTransform> transforms,
                                           std::string_view name) {
    const std::optional<std::uint32_t> found = assets::find_shape_node(shape, name);
    if (!found) {
        return {base, 0.0f};
    }
    const std::size_t node = *found;
    // A node without a transform is placed at the base, which makes its height above the base 0.
    const float height = node < transforms.size() ? transforms[node][2][3] : base;
    // The first object down the chain of first children; the chain is at
    // most as long as the node list, which also ends a cycle of parents.
    std::optional<std::size_t> at = node;
    for (std::size_t depth = 0; at && depth <= shape.nodes.size(); ++depth) {
        if (const std::optional<std::size_t> object = object_on_node(shape, *at)) {
            return {height, object_half_height(shape, shape.objects[*object])};
        }
        at = first_child(shape, *at);
    }
    return {height, 0.0f};
}

TreadRig measure_tread_rig(const assets::Shape& shape) {
    TreadRig rig;
    rig.left_rate = tread_sequence_rate(shape, "LTread");
    rig.right_rate = tread_sequence_rate(shape, "RTread");
    if (const assets::ShapeSequence* left = assets::find_shape_sequence(shape, "LTread")) {
        rig.left_tread = left->duration;
    }
    if (const assets::ShapeSequence* right = assets::find_shape_sequence(shape, "RTread")) {
        rig.right_tread = right->duration;
    }
    const float base = shape.bounds.min.z;
    const std::vector<assets::NodeTransform> transforms =
        assets::shape_default_node_transforms(shape);
    static constexpr std::string_view kInner[] = {"inner_RF", "inner_RR", "inner_LR", "inner_LF"};
    static constexpr std::string_view kOuter[] = {"outer_RF", "outer_RR", "outer_LR", "outer_LF"};
    float sum = 0.0f;
    // An inner wheel's radius is its node's height above the shape's lowest point. The sum gathers
    // the mean gap left below the wheel meshes: height 0.9, base 0.1 and half height 0.7 give
    // radius 0.8 and a gap of 0.1, of which a quarter is added. A missing node adds nothing.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [h, e] = measure_wheel_node(shape, base, transforms, kInner[i]);
        rig.wheel_radius[i] = h - base;
        sum += (h - base - e) * 0.25f;
    }
    // Outer wheels ignore their node's height and use the mesh's half height plus the mean inner
    // gap, so the inner loop has to finish first. They fill slots 4 to 7 in the same corner order.
    for (std::size_t i = 0; i < 4; ++i) {
        const float half_height = measure_wheel_node(shape, base, transforms, kOuter[i]).second;
        rig.wheel_radius[4 + i] = half_height + sum;
    }
    // The distance after which every wheel and both treads stand as they
    // started. Kept as the shape's measure; the scrolls are not wrapped by
    // it (see TreadState).
    float wrap = 0.5f * (1.0f / rig.left_rate) * (1.0f / rig.right_rate);
    for (const float radius : rig.wheel_radius) {
        wrap *= radius * kTwoPi;
    }
    rig.wrap_distance = wrap;
    rig.left_x = shape.bounds.min.x;
    rig.right_x = shape.bounds.max.x;
    return rig;
}

// The delta is the old scroll minus the new one, so alpha 0 gives the step's start and alpha 1 its
// end. A step from 8 to 10 has delta -2; alpha 0.25 gives 10 - 1.5 = 8.5.
double rolled_distance(double scroll, float delta, float alpha) {
    const float c = std::clamp(alpha, 0.0f, 1.0f);
    return scroll + static_cast<double>(1.0f - c) * static_cast<double>(delta);
}

// The phase falls as the distance grows. Rate 0.5 at distance 3 gives 1 - 1.5 = -0.5, and taking
// away its floor of -1 leaves 0.5.
float tread_phase(double distance, float rate) {
    const double value = 1.0 - static_cast<double>(rate) * distance;
    double phase = value - std::floor(value);
    if (!(phase >= 0.0 && phase < 1.0)) {
        phase = 0.0;  // not finite, or a rounding up to 1
    }
    return static_cast<float>(phase);
}

float wheel_angle(double distance, float radius) {
    // Written as a negated comparison so that a NaN radius is caught along with zero and negative
    // ones.
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        return 0.0f;
    }
    // Whole turns are taken off in double, before the narrowing, so a long distance does not cost
    // the angle its precision. Distance 10 on radius 0.5 is 20 radians, about 1.15 after three
    // full turns. The sign follows the distance.
    const double angle = std::fmod(distance / static_cast<double>(radius), 2.0 * std::numbers::pi);
    return std::isfinite(angle) ? static_cast<float>(angle) : 0.0f;
}

// Follows a point at each side of the tank and measures its move along the current forward axis,
// so turning on the spot gives sides of opposite x opposite signs. The difference is before minus
// after: driving 2 units straight ahead gives -2 on both sides.
std::pair<float, float> tread_advance(const TreadRig& rig, const TankPose& start,
                                      const TankPose& now) {
    const game::Vec3& forward = now.rotation[1];
    const auto along = [&](float side) {
        const game::Vec3 before = start.position + start.rotation[0] * side;
        const game::Vec3 after = now.position + now.rotation[0] * side;
        return game::dot(before - after, forward);
    };
    return {along(rig.left_x), along(rig.right_x)};
}

void advance_tread_state(TreadState& state, bool dead_at_start, const TankPose& start,
                         const TankPose& now) {
    // The scrolls stay where they are, and zero deltas make rolled_distance return the same value
    // at every alpha.
    if (dead_at_start) {
        state.delta_left = 0.0f;
        state.delta_right = 0.0f;
        return;
    }
    const auto [left, right] = tread_advance(state.rig, start, now);
    const double new_left = state.scroll_left + static_cast<double>(left);
    const double new_right = state.scroll_right + static_cast<double>(right);
    // Both deltas have to be taken before the scrolls are overwritten below. They come from the
    // stored totals, so adding a delta to its new scroll leads back to the old one, as
    // rolled_distance expects.
    state.delta_left = static_cast<float>(state.scroll_left - new_left);
    state.delta_right = static_cast<float>(state.scroll_right - new_right);
    state.scroll_left = new_left;
    state.scroll_right = new_right;
}

}  // namespace kr::engine
