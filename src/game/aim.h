#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/dts.h"
#include "game/shape_layout.h"

// Launch values of a shot: the speed of a lobbed weapon for an aim value, the
// aim value that lands a lob on a target, and the flight direction of every
// pellet. The world (when a tank fires) and the reticle (when it predicts
// shots) must get the same answers for the same inputs, so everything here is
// pure and draws its randomness from the shot's seed alone.
namespace kr::game {

struct ProjectileParams;

// One world step in seconds; the lob formulas correct for the world's
// stepwise integration with half of it.
inline constexpr float kLaunchStepSeconds = 0.032f;

// Whether the weapon has a launch table (its pitch follows the aim).
bool is_lobbed(const ProjectileParams& params);

// The launch pitch in degrees for an aim value in -1..1 (clamped): +1 fires
// at launch_pitch_max, -1 at launch_pitch_min.
float launch_pitch_for_aim(const ProjectileParams& params, float aim);

// The launch speed (m/s) for an aim value: the speed that carries a
// drag-free shot the aim's range on flat ground. `velocity` for weapons
// without a launch table, and also where gravity (10 × gravity_scale ×
// `gravity`) is not positive, since then no lob comes down.
float launch_speed_for_aim(const ProjectileParams& params, float aim, float gravity);

// The horizontal distance a shot at that aim travels before it comes back
// down to `height` above the muzzle; none when it never gets there or
// gravity is not positive.
std::optional<float> launch_reach(const ProjectileParams& params, float aim, float height,
                                  float gravity);

// The aim value whose lob lands `distance` metres away horizontally and
// `height` metres above the muzzle: -1 when the target is out of reach, +1
// when even the highest aim carries past it.
float solve_launch_aim(const ProjectileParams& params, float distance, float height, float gravity);

// What the pellets of a ring shot are laid out around.
struct PelletRing {
    assets::Point3 aim;    // the centre direction
    assets::Point3 right;  // unit, across aim
    assets::Point3 side;   // unit, across aim and right
    float step = 0.0f;     // radians between neighbours on the ring
    float start = 0.0f;    // radians, the shot's turn of the whole ring
    float half_spread = 0.0f;
    float jitter = 0.0f;  // 0..1
    float inner = 1.0f;   // the cone scale of every odd pellet
    std::uint32_t seed = 0;
};

// Appends the directions of pellets 0 .. count - 1 on the ring.
void pellet_ring_offsets(std::uint32_t count, const PelletRing& ring,
                         std::vector<assets::Point3>& out);

// What the pellets of a fan shot are turned about.
struct PelletFan {
    std::uint32_t count = 0;  // at least 2
    float half_spread = 0.0f;
    float exponent = 1.0f;  // above 0.1
    assets::Point3 axis;    // unit
    assets::Point3 aim;
};

// Appends the directions of pellets 0 .. count - 1 of the fan, from -half to
// +half spread.
void pellet_fan_directions(const PelletFan& fan, std::vector<assets::Point3>& out);

// The 24-bit jitter hash of the pellet spread.
std::uint32_t pellet_hash(std::uint32_t x);

// The unit flight direction of every pellet of one shot (pellet_count of
// them, at least one), including the pitch of a lobbed weapon. `muzzle` is
// the muzzle transform: its y axis is the firing direction and its z axis
// the muzzle's up. `seed` identifies the shot (the firing tank's count of
// shots).
std::vector<assets::Point3> pellet_directions(const ProjectileParams& params, const Mat4& muzzle,
                                              float aim, std::uint32_t seed);

}  // namespace kr::game
