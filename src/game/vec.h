#pragma once

#include <array>
#include <cmath>

#include "assets/dts.h"

// The vector arithmetic of the simulation. Every operation is written out
// component by component in a fixed order, so that with contraction switched
// off the server and a predicting client compute the same bits.
namespace kr::game {

using Vec3 = assets::Point3;

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(const Vec3& a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, const Vec3& a) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator/(const Vec3& a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
inline Vec3& operator+=(Vec3& a, const Vec3& b) {
    a = a + b;
    return a;
}
inline Vec3& operator-=(Vec3& a, const Vec3& b) {
    a = a - b;
    return a;
}
inline Vec3& operator*=(Vec3& a, float s) {
    a = a * s;
    return a;
}

inline float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length_squared(const Vec3& a) {
    return dot(a, a);
}
inline float length(const Vec3& a) {
    return std::sqrt(length_squared(a));
}

// R · v for a rotation whose three entries are the frame's axes (right,
// forward, up) in the world: a vector of that frame in the world, summed in
// axis order.
inline Vec3 rotate(const std::array<Vec3, 3>& r, const Vec3& v) {
    return r[0] * v.x + r[1] * v.y + r[2] * v.z;
}

// Rᵀ · v: a world vector in the frame whose axes are R's entries.
inline Vec3 unrotate(const std::array<Vec3, 3>& r, const Vec3& v) {
    return {dot(r[0], v), dot(r[1], v), dot(r[2], v)};
}

// 1 / |a| when that is a finite number above zero (a normal float), else
// nothing to scale by: the one test every "normalise or fall back" of the
// simulation uses.
inline bool usable_inverse_length(const Vec3& a, float& inverse) {
    inverse = 1.0f / length(a);
    return std::isfinite(inverse) && inverse > 0.0f;
}

// a / |a|, or `fallback` when a has no usable length.
inline Vec3 normalised_or(const Vec3& a, const Vec3& fallback) {
    float inverse = 0.0f;
    return usable_inverse_length(a, inverse) ? a * inverse : fallback;
}

// a / |a|, or the zero vector when a has no usable length.
inline Vec3 normalised_or_zero(const Vec3& a) {
    return normalised_or(a, Vec3{});
}

}  // namespace kr::game

// Vec3 is the shapes' Point3, so argument-dependent lookup searches
// kr::assets, not kr::game: the operators are named there too, and code
// anywhere reaches them without declaring them itself.
namespace kr::assets {

using game::operator+;
using game::operator-;
using game::operator*;
using game::operator/;
using game::operator+=;
using game::operator-=;
using game::operator*=;

}  // namespace kr::assets
