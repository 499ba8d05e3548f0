#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/params.h"
#include "game/vec.h"
#include "game/world.h"

// The aiming reticle: the predicted path, impact spot and blast ring of the
// local tank's next shot. The path is the closed form of the world's own
// projectile flight from the tank's muzzle, with the pellet directions and
// seed the next shot will use, so a spread weapon shows its real pattern.
// The world is only read; the view's smoothing state is the one thing
// written.
namespace kr::game {

// The bounds of the smoothing state: pellet rows and marks per row.
inline constexpr std::size_t kReticleRows = 9;
inline constexpr std::size_t kReticleMarks = 20;

// Kept between frames by the view that draws the reticle; fixed-size so a
// frame allocates nothing for it. Zeros with last_time_ms 0 make the first
// call jump straight to the predicted path.
struct ReticleState {
    // Smoothed mark positions relative to the tank's position.
    std::array<std::array<Vec3, kReticleMarks>, kReticleRows> mark_offsets{};
    // Smoothed directions back along the path; unit length or zero.
    std::array<std::array<Vec3, kReticleMarks>, kReticleRows> mark_directions{};
    std::int64_t last_time_ms = 0;
};

// One drawn element.
struct ReticleSprite {
    Vec3 position;
    // Marks: back along the path; spots: the path's direction where it ends;
    // rings: the surface normal at the hit.
    Vec3 direction;
    float size = 0.0f;
};

struct ReticleView {
    std::vector<ReticleSprite> marks;  // drawn with image
    std::vector<ReticleSprite> spots;  // drawn with spot_image
    std::vector<ReticleSprite> rings;  // drawn with ring_image
    std::string image;
    std::string spot_image;
    std::string ring_image;
};

// The reticle of `tank` (the local tank as drawn this frame) for the weapon it
// holds, or none when it has no weapon, is destroyed or has no rounds left (the
// state is then untouched). `time_ms` grows smoothly between world steps; a
// jump of more than 100 ms, or backwards, snaps the marks to the new path.
std::optional<ReticleView> compute_reticle(const World& world, const Tank& tank,
                                           const ReticleParams& reticle, ReticleState& state,
                                           std::int64_t time_ms);

// How far apart the pellets of the weapon's next shots land at `height`
// above the tank's position (relative, as `muzzle_offset` is): the largest
// distance from each shot's first pellet to another of its pellets, over
// max(volley_size, 1) shots. 0 without a downward pull.
float lob_spread_radius(const ProjectileParams& weapon, const Mat4& muzzle,
                        const Vec3& muzzle_offset, float aim, std::int32_t shots_fired, float speed,
                        float gravity, float height);

}  // namespace kr::game
