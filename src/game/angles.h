#pragma once

#include <numbers>

// The circle's constants of the simulation and the drawing. Each is the
// nearest value of its width, so a degree count times the float factor gives
// the same bits on every build (the factor was long written 0.017453292f,
// which rounds to the same float).
namespace kr::game {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr double kDegToRadDouble = std::numbers::pi / 180.0;

static_assert(kDegToRad == 0.017453292f);
static_assert(kDegToRadDouble == 0.017453292519943295);

}  // namespace kr::game
