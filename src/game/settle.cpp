#include "game/settle.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "game/world.h"

namespace kr::game {

namespace {

// Seconds of one world step, by which the corner speeds move the corners.
constexpr float kSettleStep = 0.032f;
// Below this share of the inner wheel's travel an outer corner counts as
// touching the ground.
constexpr float kContactShare = 0.75f;
// A support height below anything a real tank reaches, so a tank is never
// lifted from infinitely far below.
constexpr float kLowestCorner = -100.0f;

static_assert(std::is_trivially_copyable_v<SettleMemo>);

template <typename T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the memo was made from these inputs, bit for bit. The place comes
// first: it is what differs for a tank on the move.
bool memo_fits(const SettleMemo& memo, const Tank& tank, const Vec3& position,
               const Heightfield* terrain, float gravity) {
    const SettleKey& key = memo.key;
    return memo.valid && same_bits(key.position, position) && same_bits(key.z, tank.position.z) &&
           same_bits(key.rotation, tank.rotation) &&
           same_bits(key.suspension_speed, tank.suspension_speed) &&
           same_bits(key.gravity, gravity) && key.params == tank.params.get() &&
           key.terrain == terrain && key.heights == (terrain ? terrain->heights.data() : nullptr);
}

// A wheel's or a corner's height above the ground: the four inner wheels,
// then the four outer corners.
using WheelHeights = std::array<float, 8>;

// The outer corners at the box bottom, each lifted out of the ground and
// moved by its own vertical speed for one step, relative to the tank's
// place; with the ground under each as the tank was turned.
struct LiftedCorners {
    std::array<Vec3, 4> corners{};
    std::array<float, 4> ground{};
};

void take_memo(Tank& tank) {
    const SettleMemo& memo = tank.settle_memo;
    // The turn and the corner speeds come out as they went in.
    tank.position.z = memo.settled_z;
    tank.suspension_offset = memo.suspension_offset;
    tank.wheels_down = memo.wheels_down;
    tank.all_wheels_down = memo.all_wheels_down;
}

LiftedCorners lift_corners(const Tank& tank, const Vec3& p, const Heightfield* terrain) {
    const TankNodeLayout& layout = tank.params->layout;
    const float z0 = layout.bounds_min.z;
    LiftedCorners out;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3 q =
            rotate(tank.rotation, Vec3{layout.outer_nodes[i].x, layout.outer_nodes[i].y, z0});
        float sink = 0.0f;
        if (terrain) {
            out.ground[i] = terrain_height(*terrain, p.x + q.x, p.y + q.y);
            const float below = out.ground[i] - (p.z + q.z);
            sink = below > 0.0f ? below : 0.0f;
        }
        out.corners[i] = {q.x, q.y, q.z + tank.suspension_speed[i] * kSettleStep + sink};
    }
    return out;
}

// The up vector as the mean of the four corner triangles' normals; a
// triangle folded flat says nothing about the slope. The heading stays the
// old turn's as far as the new up allows.
RotationMatrix turn_to_corners(const std::array<Vec3, 4>& corners, const RotationMatrix& r) {
    Vec3 normal_sum{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Vec3& a = corners[k];
        const Vec3 n = cross(corners[(k + 2) % 4] - a, corners[(k + 1) % 4] - a);
        float inverse = 0.0f;
        if (usable_inverse_length(n, inverse)) {
            normal_sum += n * inverse;
        }
    }
    const Vec3 up = normalised_or(normal_sum, r[2]);
    const Vec3 right = normalised_or(cross(r[1], up), r[0]);
    const Vec3 forward = cross(up, right);
    return RotationMatrix{right, forward, up};
}

// A tank at rest keeps its turn to the bit; its outer corners then stand
// where they stood when lifted, over the ground found there. Without
// terrain every height is 0.
WheelHeights wheel_heights(const TankNodeLayout& layout, const RotationMatrix& settled,
                           const Vec3& p, const Heightfield* terrain,
                           const std::array<float, 4>& outer_ground, bool same_turn) {
    WheelHeights d{};
    if (!terrain) {
        return d;
    }
    const float z0 = layout.bounds_min.z;
    for (std::size_t j = 0; j < 8; ++j) {
        const Vec3& node = j < 4 ? layout.inner_nodes[j] : layout.outer_nodes[j - 4];
        const Vec3 w = rotate(settled, Vec3{node.x, node.y, z0});
        const float ground = j >= 4 && same_turn ? outer_ground[j - 4]
                                                 : terrain_height(*terrain, p.x + w.x, p.y + w.y);
        d[j] = (p.z + w.z) - ground;
    }
    return d;
}

void lift_by(Tank& tank, WheelHeights& d, float by) {
    tank.position.z -= by;
    for (float& height : d) {
        height -= by;
    }
}

// No wheel may sink deeper than its suspension gives; each lift counts for
// the wheels tested after it. Then, with every outer corner under ground,
// the highest one carries the tank.
void lift_out_of_ground(Tank& tank, const TankParams& params, WheelHeights& d) {
    for (std::size_t j = 0; j < 8; ++j) {
        const float limit = j < 4 ? params.inner_travel[j] : params.outer_rise[j - 4];
        if (d[j] < -limit) {
            lift_by(tank, d, d[j] + limit);
        }
    }
    float support = kLowestCorner;
    for (std::size_t j = 4; j < 8; ++j) {
        if (d[j] > support) {
            support = d[j];
        }
    }
    if (support < 0.0f) {
        lift_by(tank, d, support);
    }
}

void hang_inner_wheels(Tank& tank, const TankParams& params, const WheelHeights& d) {
    for (std::size_t i = 0; i < 4; ++i) {
        const float travel = params.inner_travel[i];
        tank.suspension_offset[i] = travel < d[i] ? travel : d[i];
    }
}

// The contact flags from the outer corners, and the corner speeds: stopped
// on the ground, falling in the air.
void touch_ground(Tank& tank, const TankParams& params, const WheelHeights& d, float gravity) {
    std::array<bool, 4> touching{};
    int touching_count = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        touching[i] = d[4 + i] < kContactShare * params.inner_travel[i];
        touching_count += touching[i] ? 1 : 0;
    }
    if (touching_count == 4) {
        tank.wheels_down = true;
        tank.all_wheels_down = true;
        tank.suspension_speed = {};
    } else if (touching_count == 0) {
        tank.wheels_down = false;
        tank.all_wheels_down = false;
    } else {
        tank.wheels_down = true;
        tank.all_wheels_down = false;
        // A corner in the air falls; blending it with the corner across the
        // same end tips the tank over an edge gradually rather than at once.
        const float fall = gravity * 10.0f * kSettleStep;
        std::array<float, 4> v{};
        for (std::size_t i = 0; i < 4; ++i) {
            v[i] = touching[i] ? 0.0f : tank.suspension_speed[i] - fall;
        }
        tank.suspension_speed = {0.9f * v[0] + 0.1f * v[3], 0.9f * v[1] + 0.1f * v[2],
                                 0.9f * v[2] + 0.1f * v[1], 0.9f * v[3] + 0.1f * v[0]};
    }
}

// The inputs as they came in and the outputs the settle wrote.
void remember_settle(Tank& tank, const Heightfield* terrain, const Vec3& sampled, float entry_z,
                     const std::array<float, 4>& entry_speed, float gravity) {
    SettleMemo& memo = tank.settle_memo;
    SettleKey& key = memo.key;
    key.params = tank.params.get();
    key.terrain = terrain;
    key.heights = terrain ? terrain->heights.data() : nullptr;
    key.rotation = tank.rotation;
    key.position = sampled;
    key.z = entry_z;
    key.suspension_speed = entry_speed;
    key.gravity = gravity;
    memo.settled_z = tank.position.z;
    memo.suspension_offset = tank.suspension_offset;
    memo.wheels_down = tank.wheels_down;
    memo.all_wheels_down = tank.all_wheels_down;
    memo.valid = true;
}

}  // namespace

void settle_tank_on_terrain(Tank& tank, const Vec3& position, const Heightfield* terrain,
                            float gravity) {
    // The place may be the tank's own, which the lift below changes; it is
    // read only before the lift.
    const Vec3 sampled = position;
    const float entry_z = tank.position.z;
    const std::array<float, 4> entry_speed = tank.suspension_speed;
    if (memo_fits(tank.settle_memo, tank, position, terrain, gravity)) {
        take_memo(tank);
        return;
    }

    const TankParams& params = *tank.params;
    const LiftedCorners lifted = lift_corners(tank, position, terrain);
    const RotationMatrix settled = turn_to_corners(lifted.corners, tank.rotation);
    const bool same_turn = std::memcmp(&settled, &tank.rotation, sizeof settled) == 0;
    WheelHeights d =
        wheel_heights(params.layout, settled, position, terrain, lifted.ground, same_turn);
    lift_out_of_ground(tank, params, d);
    hang_inner_wheels(tank, params, d);
    touch_ground(tank, params, d, gravity);

    tank.rotation = settled;
    // Only a settle whose turn and corner speeds come out as they went in is
    // kept: those are then its inputs too.
    if (same_turn && same_bits(tank.suspension_speed, entry_speed)) {
        remember_settle(tank, terrain, sampled, entry_z, entry_speed, gravity);
    }
}

}  // namespace kr::game
