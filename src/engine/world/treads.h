#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "assets/dts.h"
#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world.h"

// A tank's treads and wheels move with the distance each side has rolled,
// not with a clock: the shape is measured once into a rig, and each step
// adds how far each side's contact point moved along the tank's forward
// axis.
namespace kr::engine {

// A tank's pose at the start of the last step, for drawing between steps and
// for the treads.
struct TankPose {
    game::Vec3 position;
    game::RotationMatrix rotation = game::kIdentityRotation;
};

// What a tank's shape tells of its treads and wheels. The wheels run inner
// RF, RR, LR, LF, then outer RF, RR, LR, LF (R right, L left, F front, R
// rear); `left_x` and `right_x` are the box's x extremes in the tank's own
// space.
struct TreadRig {
    std::optional<float> left_tread, right_tread;
    float left_rate = 1, right_rate = 1;
    std::array<float, 8> wheel_radius{};
    float wrap_distance = 0;
    float left_x = 0, right_x = 0;
};

// One tank's tread animation. The scrolls are each side's whole rolled
// distance, never wrapped: as doubles they keep far below a millimetre after
// any length of play, so a tread frame or a wheel angle drawn from them never
// jumps. A delta is the side's previous scroll less its current one.
struct TreadState {
    game::EntityId tank = 0;
    TreadRig rig;
    double scroll_left = 0, scroll_right = 0;
    float delta_left = 0, delta_right = 0;
};

// The rig of a parsed shape: the "LTread" and "RTread" sequences with their
// rates, the eight wheel radii from the "inner_RF" ... "outer_LF" nodes, the
// treads' sides and the wrap distance of the wheels and treads together.
TreadRig measure_tread_rig(const assets::Shape& shape);

// The height of the node of that name (ASCII case ignored) in shape space and
// half the height of its mesh (its own object's, or the first one down its
// chain of first children): (base, 0) when the shape has no such node.
// `transforms` are the shape's default-pose node transforms.
std::pair<float, float> measure_wheel_node(const assets::Shape& shape, float base,
                                           std::span<const assets::NodeTransform> transforms,
                                           std::string_view name);

// Tread cycles per unit of rolled distance: 1 over the forward (y) ground
// translation of the sequence's last ground frame; 1 when there is no such
// sequence, no ground frame, or the quotient is not finite.
float tread_sequence_rate(const assets::Shape& shape, std::string_view sequence);

// The distance a side has rolled at a frame lying α of the way from the
// previous step to the last: scroll + (1 − clamp(α, 0, 1)) × delta.
double rolled_distance(double scroll, float delta, float alpha);

// Where in its sequence a tread is drawn after rolling `distance`: the
// fractional part of 1 − rate × distance, in 0 ≤ phase < 1. Taken in double
// before it narrows, so a long drive keeps the phase exact.
float tread_phase(double distance, float rate);

// A wheel's turn after rolling `distance`: distance / radius, reduced to
// −2π..2π before it narrows. A wheel without a measured radius (0 or not
// finite) does not turn.
float wheel_angle(double distance, float radius);

// How far each side's contact point (the tank's position moved sideways by
// the side's x along its right axis) moved between the two poses, as (left,
// right): the start less the now, along the forward axis now. Driving
// forward gives a negative advance.
std::pair<float, float> tread_advance(const TreadRig& rig, const TankPose& start,
                                      const TankPose& now);

// A tank's treads after one step: a tank dead at the step's start keeps its
// scrolls and stops (zero deltas); otherwise each side rolls by its advance.
void advance_tread_state(TreadState& state, bool dead_at_start, const TankPose& start,
                         const TankPose& now);

}  // namespace kr::engine
