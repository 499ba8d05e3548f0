#pragma once

#include "assets/dts.h"
#include "game/transform_text.h"
#include "game/vec.h"

// Unit quaternions (x, y, z, w) of the rotations the simulation and the
// replication turn, blend and compose. The same code runs on the server and
// on a predicting client, so each operation is written out in a fixed order.
namespace kr::game {

// (x, y, z, w), the identity by default: the shape files' record.
using Quaternion = assets::Quat;

// q / |q|, or the identity when q has no usable length.
Quaternion quaternion_normalise(const Quaternion& q);

// The rotation of a matrix whose entries are the frame's x, y and z axes,
// normalised.
Quaternion quaternion_from_matrix(const RotationMatrix& rotation);

// The matrix of a unit quaternion: its entries are the local x, y and z
// axes.
RotationMatrix quaternion_to_matrix(const Quaternion& q);

// From a toward b along the shorter arc, normalised; nearly equal rotations
// (a dot product above 1 - 2^-23) blend linearly.
Quaternion quaternion_slerp(const Quaternion& a, Quaternion b, float t);

// The Hamilton product a ⊗ b: b's rotation first, then a's.
Quaternion quaternion_multiply(const Quaternion& a, const Quaternion& b);

Quaternion quaternion_conjugate(const Quaternion& q);

// v turned by `radians` about the unit `axis` (right-handed) through the unit
// quaternion q = (axis sin(a/2), w = cos(a/2)): v + w t + q × t with
// t = 2 q × v.
Vec3 rotate_about_axis(const Vec3& v, const Vec3& axis, float radians);

// The rotation of least angle that turns the unit vector `from` onto the
// unit vector `to`: the identity when their dot product exceeds 0.99999976,
// and when it is below -0.99999976, where no one axis is the shortest, the
// half turn about `half_turn_axis` (a unit vector square to `from`). A zero
// `to` gives the identity.
RotationMatrix rotation_onto(const Vec3& from, const Vec3& to, const Vec3& half_turn_axis);

}  // namespace kr::game
