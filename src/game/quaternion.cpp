/*
 * Stateless rotation arithmetic in which results built from sums or divisions pass through one
 * normalising step that also absorbs unusable lengths. Matrices are read and written as three axis
 * vectors, so the conversions in both directions share one layout. The product, the conjugate and
 * the conversion to a matrix do not rescale, so their callers must supply unit quaternions.
 */
#include "game/quaternion.h"
#include "platform/step_math.h"

#include <cmath>

namespace kr::game {

Quaternion quaternion_normalise(const Quaternion& q) {
    const float inverse = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero q gives an infinite inverse, an overflowing length gives 0 and a NaN fails the finite
    // test, so all three end as the identity.
    if (!(std::isfinite(inverse) && inverse > 0.0f)) {
        return {};
    }
    return {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// Shepperd's method: the branch on the largest diagonal term keeps the
// square root away from zero.
Quaternion quaternion_from_matrix(const RotationMatrix& r) {
    // m_rc: row r of column c.
    const float m00 = r[0].x, m10 = r[0].y, m20 = r[0].z;
    const float m01 = r[1].x, m11 = r[1].y, m21 = r[1].z;
    const float m02 = r[2].x, m12 = r[2].y, m22 = r[2].z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // For a rotation the trace is 4w² - 1, so s is 4w here. The identity has trace 3, giving s = 4
    // and w = 1. In the other branches s is four times the largest of x, y and z.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return quaternion_normalise(q);
}

RotationMatrix quaternion_to_matrix(const Quaternion& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {Vec3{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)},
            Vec3{2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)},
            Vec3{2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)}};
}

Quaternion quaternion_slerp(const Quaternion& a, Quaternion b, float t) {
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so flipping b picks the shorter arc without changing its
    // meaning.
    if (cosine < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Nearly equal rotations: the sine below would divide by almost zero.
    if (!(cosine > 0.9999999f)) {
        const float angle = platform::acos(cosine);
        const float sine = platform::sin(angle);
        // The weights follow the arc: at cosine 0 and t = 0.5 both are sin 45° / 1, about 0.707.
        wa = platform::sin(wa * angle) / sine;
        wb = platform::sin(wb * angle) / sine;
    }
    // Linear weights cut across the arc and leave the sum slightly short, which this restores.
    return quaternion_normalise(
        {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion quaternion_multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// This is the inverse only for a unit q.
Quaternion quaternion_conjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

Vec3 rotate_about_axis(const Vec3& v, const Vec3& axis, float radians) {
    const float half = radians * 0.5f;
    const Vec3 q = axis * platform::sin(half);
    const float w = platform::cos(half);
    const Vec3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
}

RotationMatrix rotation_onto(const Vec3& from, const Vec3& to, const Vec3& half_turn_axis) {
    // Beyond this the two count as one direction, or as opposite ones.
    constexpr float kParallel = 0.99999976f;
    const float along = dot(from, to);
    if (along > kParallel) {
        return kIdentityRotation;
    }
    // Here the cross product and 1 + along both approach zero, leaving no reliable axis to
    // normalise.
    if (along < -kParallel) {
        return quaternion_to_matrix({half_turn_axis.x, half_turn_axis.y, half_turn_axis.z, 0.0f});
    }
    // Half the angle: the axis from × to and 1 + cos, normalised.
    const Vec3 axis = cross(from, to);
    // From x onto y this is (0, 0, 1, 1) before scaling, a quarter turn about z.
    return quaternion_to_matrix(quaternion_normalise({axis.x, axis.y, axis.z, 1.0f + along}));
}

}  // namespace kr::game
