#pragma once

#include <cmath>
#include <numbers>

// The circle's constants of the simulation and the drawing. Each is the
// nearest value of its width, so a degree count times the float factor gives
// the same bits on every build (the factor was long written 0.017453292f,
// which rounds to the same float).
namespace kr::game {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr double kDegToRadDouble = std::numbers::pi / 180.0;
inline constexpr float kRadToDeg = static_cast<float>(180.0 / std::numbers::pi);
inline constexpr double kRadToDegDouble = 180.0 / std::numbers::pi;

static_assert(kDegToRad == 0.017453292f);
static_assert(kDegToRadDouble == 0.017453292519943295);
static_assert(kRadToDeg == 57.29578f);
static_assert(kRadToDegDouble == 57.29577951308232);

// An angle in radians wrapped into -pi up to pi: ((a + pi) mod 2 pi, made
// positive) - pi.
inline float wrap_angle(float a) {
    float r = std::fmod(a + kPi, 2.0f * kPi);
    if (r < 0.0f) {
        r += 2.0f * kPi;
    }
    return r - kPi;
}

}  // namespace kr::game
