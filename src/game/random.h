#pragma once

#include <cstdint>

#include "assets/dts.h"

// The simulation's only sources of randomness: small generator states that
// the world and the match rules own and step explicitly, so that the server
// and every client draw the same numbers in the same order.
namespace kr::game {

// The seeds of a new world's two generator states.
inline constexpr std::uint32_t kWorldRngSeed = 29377u;
inline constexpr std::uint32_t kKickRngSeed = 0xDEADBEEFu;

// One step of the world generator (the minimal standard generator, the state
// read as a signed 32-bit integer): the new state, which is also stored.
std::uint32_t world_random_step(std::uint32_t& state);

// Steps the state once and gives its scrambled output (the new state XOR
// 0x75bd924), always below 2^31. The draws below are all built on it.
std::uint32_t world_random_output(std::uint32_t& state);

// output × 2^-31 before rounding to 32 bits: for the one caller that compares
// the draw at double precision.
double random_unit_f64(std::uint32_t& state);

// output × 2^-31 rounded to the nearest 32-bit float. The rounding lifts the
// top 64 outputs to exactly 1.0f, so callers see [0, 1].
float random_unit(std::uint32_t& state);

// A whole number in [a, b] for a <= b. A span below 65536 draws from the
// output's upper 15 bits only, so a span from 32768 to 65535 never reaches its
// highest values.
std::int32_t random_int(std::uint32_t& state, std::int32_t a, std::int32_t b);

// A unit vector at a tilt from min_tilt to max_tilt (degrees) off the
// normalised axis ((0, 0, 1) when it has no direction) and at an azimuth from
// min_azimuth to max_azimuth (degrees) around it, counted from the plane
// through the axis and axis × (0, 0, 1), or through the x axis when the axis
// is vertical. Steps the state twice: tilt first, then azimuth.
assets::Point3 random_cone_direction(std::uint32_t& state, const assets::Point3& axis,
                                     float min_tilt, float max_tilt, float min_azimuth,
                                     float max_azimuth);

// The match rules' generator: steps the state and gives a number in [0, n];
// 0 when n <= 0, the state still stepped.
std::uint32_t gameplay_random(std::uint32_t& state, std::int32_t n);

// Brings any seed into the generator's range 1 .. 2^31 - 2 and stores it.
// Takes 64 bits so that a time in milliseconds can seed it as it is.
void seed_gameplay_random(std::uint32_t& state, std::int64_t seed);

}  // namespace kr::game
