/*
 * Advances one tank by one fixed step. tank_control_step takes the input frame, pushes the tank
 * out of overlapping tanks and saves its pose, then adds boost and unstick impulses, drives, and
 * resolves the move against that saved pose. Zones, flags, turret and weapons follow and work from
 * the moved position. Damage comes after them, so a tank destroyed here starts its wreck clock,
 * time_dead, in the same step; that clock then gates the brain's ejection and the removal. Damage,
 * wreck time, the random kick and removal need world.authority, while driving and moving run
 * without it too.
 */
#include "game/tank_step.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/bot.h"
#include "game/flags.h"
#include "game/random.h"
#include "game/saturating.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/tank_drive.h"
#include "game/tank_move.h"
#include "game/tank_params.h"
#include "game/tank_weapons.h"
#include "game/tank_zones.h"
#include "platform/ascii.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

// The golden angle in radians: coincident tanks part along directions that
// never line up for neighbouring ids.
constexpr float kGoldenAngle = 2.399963f;
// 65536 / 2π and 2π / 65536 as the wire's 32-bit floats.
constexpr double kTurnsPerRadian = 10430.3779296875;
constexpr float kRadiansPerTurn = 9.58738e-5f;

// tank_control_step knows this frame by comparing the whole button value for equality, so one more
// bit set here would turn it into ordinary input.
TankInput no_control_frame() {
    TankInput frame;
    frame.buttons = kNoControlButtons;
    return frame;
}

float quantize_axis(float a) {
    if (a < -1.0f) {
        return -1.0f;
    }
    if (a > 1.0f) {
        return 1.0f;
    }
    // The wire's byte of the axis; a value that is not a number reads 0.
    const float scaled = std::trunc((a + 1.0f) * 16.0f);
    // The range checks above let a value that is not a number through, and casting that to int is
    // undefined, so it is caught before the cast.
    const int b = std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
    // Truncation makes 16 stand for 0 up to just below 0.0625: 0.05 gives 16.8, so 16 and a
    // neutral axis, 0.1 gives 17 and a full 1, and -0.01 gives 15 and a full -1.
    if (b == 16) {
        return 0.0f;
    }
    return b > 16 ? 1.0f : -1.0f;
}

// The brain is looked at before the freeze, so controls_frozen does not hold a bot here. Without
// authority a bot gets the no-control frame, which also keeps its turret and weapons idle.
TankInput control_frame(World& world, Tank& tank) {
    if (tank.brain) {
        return world.authority ? bot_control(world, tank) : no_control_frame();
    }
    if (world.controls_frozen) {
        return no_control_frame();
    }
    return world.quantize_input ? quantize_tank_input(tank.input) : tank.input;
}

Vec3 box_centre_in_world(const Tank& tank) {
    return rotate(tank.rotation, tank.params->box_figures.centre) + tank.position;
}

float horizontal_half_size(const Tank& tank) {
    return tank.params->box_figures.horizontal_half_size;
}

}  // namespace

// Each tank moves only in its own step, so a pair parts by half the overlap
// each.
Vec3 tank_separation_push(const World& world, const Tank& tank) {
    std::vector<std::uint32_t> near;
    return tank_separation_push(world, tank, near);
}

// Each tank counts as a sphere of its horizontal half size around its box centre. The distance is
// taken in three dimensions, so a tank far enough above or below is left alone, but the push
// itself is horizontal.
Vec3 tank_separation_push(const World& world, const Tank& tank, std::vector<std::uint32_t>& near) {
    const Vec3 c = box_centre_in_world(tank);
    const float h = horizontal_half_size(tank);
    // Another tank's box centre lies in its world box, and its horizontal
    // half size is at most the largest reach, so a tank whose box stays off
    // this column (widened by a margin for rounding) cannot overlap.
    const float inf = std::numeric_limits<float>::infinity();
    // The last term grows with the coordinates because float spacing does: at x = 10000 it adds
    // 0.1 to the fixed 1.
    const float side = h + world.tank_index.largest_reach + 1.0f +
                       1e-5f * std::max(std::fabs(c.x), std::fabs(c.y));
    const Bounds column{{c.x - side, c.y - side, -inf}, {c.x + side, c.y + side, inf}};
    tanks_near(world, column, near);
    Vec3 push{};
    for (const std::uint32_t slot : near) {
        const Tank& other = world.tanks[slot];
        // The fade limit is the one that gates the tank's own push in tank_control_step, so a
        // faded wreck neither pushes nor is pushed.
        if (other.removed || other.id == tank.id ||
            other.time_dead > other.params->fx.corpse_fade_time) {
            continue;
        }
        const Vec3 c_other = box_centre_in_world(other);
        const float overlap = h + horizontal_half_size(other) - length(c - c_other);
        // Also skips an overlap that is not a number.
        if (!(overlap > 0.01f)) {
            continue;
        }
        Vec3 d{c.x - c_other.x, c.y - c_other.y, 0.0f};
        if (d.x * d.x + d.y * d.y < 0.000001f) {
            // Under 1 mm apart there is no usable direction to divide by. Both tanks take the
            // angle from the smaller id and differ in sign: of ids 3 and 5, both use 3 times the
            // golden angle, and 3 goes forward along it while 5 goes back.
            const float theta = static_cast<float>(std::min(tank.id, other.id)) * kGoldenAngle;
            const float s = tank.id < other.id ? 1.0f : -1.0f;
            d = {s * platform::cos(theta), s * platform::sin(theta), 0.0f};
        }
        // An overlap of 0.3 moves this tank 0.15; an overlap of 2 moves it 0.25 and leaves the
        // rest to later steps. The cap holds per neighbour, not for the sum.
        push += d / length(d) * std::min(0.5f * overlap, 0.25f);
    }
    return push;
}

void tank_stuck_stage(World& world, Tank& tank) {
    if (tank.wheels_down || length_squared(tank.velocity) >= 0.1f || tank.destroyed) {
        tank.stuck_ticks = 0;
        return;
    }
    tank.stuck_ticks += 1;
    // Widened to 64 bits so the product cannot overflow. A kick does not reset the count; landing,
    // a squared speed of 0.1 or more (about 0.32 m/s) or destruction does.
    if (static_cast<std::int64_t>(tank.stuck_ticks) * kStepMs > tank.params->unstuck_time) {
        tank.suspension_speed = {};
        if (world.authority) {
            const Vec3 kick = random_cone_direction(world.kick_rng, Vec3{0.0f, 0.0f, 1.0f}, 0.0f,
                                                    90.0f, 0.0f, 360.0f);
            tank.velocity += kick * tank.params->unstuck_boost;
        }
    }
}

namespace {

// If the second try fails too, the speeds are cleared so the blocked motion is not carried into
// the next step.
void move(World& world, Tank& tank, const Vec3& saved_position,
          const RotationMatrix& saved_rotation) {
    if (move_tank(world, tank, saved_position, saved_rotation)) {
        return;
    }
    // Blocked at once: try the plain velocity step instead of the driven pose.
    tank.position = saved_position + tank.velocity * kStepSeconds;
    if (!move_tank(world, tank, saved_position, saved_rotation)) {
        tank.velocity = {};
        tank.suspension_speed = {};
    }
}

}  // namespace

bool tank_out_of_bounds(const World& world, const Tank& tank) {
    if (equals_ignore_ascii_case(tank.params->name, "BossTank")) {
        return false;
    }
    const Vec3& p = tank.position;
    if (world.mission_area) {
        const AreaRect& area = *world.mission_area;
        // The area's x and y are its low corner: with x 0 and width 100 a tank is out below -5 or
        // above 105, and at exactly 105 still in.
        if (p.x < area.x - 5.0f || p.x > area.x + area.width + 5.0f || p.y < area.y - 5.0f ||
            p.y > area.y + area.height + 5.0f) {
            return true;
        }
    }
    return world.floor_z >= p.z;
}

void tank_damage_stage(World& world, Tank& tank) {
    const TankParams& params = *tank.params;
    // Judged on the damage the tank brings into this stage. Damage added below for being out of
    // bounds can kill in the next step at the earliest, and the repair below cannot undo a kill
    // already found.
    const bool killed = tank.damage > params.damage_amount - 0.01f;
    if (killed) {
        world.events.push_back(KilledTank{tank.last_attacker, tank.id});
    }
    if (tank_out_of_bounds(world, tank)) {
        const float sum = tank.damage + 0.1f;
        tank.damage = std::isnan(params.damage_amount) ? sum : std::min(sum, params.damage_amount);
    }
    if (tank.damage > 0.0f) {
        tank.damage = std::max(0.0f, tank.damage - params.repair_rate * kStepSeconds);
    }
    if (killed) {
        tank.destroyed = true;
        drop_tank_flag(world, tank);
    }
}

namespace {

void eject_brain(World& world, Tank& tank) {
    const TankParams& params = *tank.params;
    if (!tank.death) {
        // Without a death sequence the wreck has nothing to throw the brain
        // with; it keeps trying in case the shape is applied later.
        if (params.death_times.empty()) {
            return;
        }
        // The size minus one cannot wrap, because an empty list has returned above.
        const auto last = static_cast<std::int32_t>(std::min<std::size_t>(
            params.death_times.size() - 1,
            static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
        const std::int32_t i = random_int(world.rng, 0, last);
        tank.death = TankDeath{static_cast<std::uint64_t>(i),
                               params.death_times[static_cast<std::size_t>(i)]};
    }
    tank.brain_ejected = true;

    // Straight up from the tank's origin, in the tank's own frame, unless the layout has a seat;
    // the tank's rotation is applied further down.
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 point{};
    if (params.layout.seat_node) {
        const Mat4 mount = node_world_transform(params.layout, *params.layout.seat_node,
                                                tank.turret_yaw, tank.gun_pitch, params);
        direction = mat4_column(mount, 2);
        point = mat4_column(mount, 3);
    }

    std::optional<EntityId> projectile;
    // Without a brain projectile the event below still goes out, with no projectile id.
    if (const SharedProjectileParams& brain = params.fx.brain_projectile) {
        const Vec3 at = rotate(tank.rotation, point) + tank.position;
        const Vec3 velocity = rotate(tank.rotation, direction) * brain->velocity +
                              tank.velocity * brain->inherit_velocity;
        // The brain does no damage.
        projectile = spawn_projectile(world, brain, at, velocity, tank.id, 0.0f);
        if (Projectile* spawned = find_projectile(world, *projectile)) {
            spawned->brain_since = world.clock_ms;
        }
    }
    world.events.push_back(BrainEjected{params.brain_shape, projectile, tank.id});
}

}  // namespace

float quantize_angle(float angle) {
    const std::int64_t k = saturating_trunc(static_cast<double>(angle) * kTurnsPerRadian);
    // The cast to 16 bits does the wrapping: an angle of 4 gives 41721, which reads as -23815 and
    // comes back as about -2.283, the same heading one turn lower.
    const auto n = static_cast<std::int16_t>(static_cast<std::uint16_t>(k & 0xFFFF));
    return static_cast<float>(n) * kRadiansPerTurn;
}

TankInput quantize_tank_input(const TankInput& input) {
    TankInput out;
    out.turn = quantize_axis(input.turn);
    out.throttle = quantize_axis(input.throttle);
    out.yaw_turn = quantize_angle(input.yaw_turn);
    out.pitch_turn = quantize_angle(input.pitch_turn);
    out.buttons = input.buttons;
    return out;
}

void tank_control_step(World& world, Tank& tank) {
    const TankParams& params = *tank.params;

    const TankInput frame = control_frame(world, tank);
    const bool no_control = frame.buttons == kNoControlButtons;

    tank.previous_velocity = tank.velocity;

    if (world.tank_separation && tank.time_dead <= params.fx.corpse_fade_time) {
        BorrowedSlots near(world);
        tank.position += tank_separation_push(world, tank, near.slots());
    }

    // Saved after the push, so a move that restarts from here keeps it.
    const Vec3 saved_position = tank.position;
    const RotationMatrix saved_rotation = tank.rotation;

    // A pad's boost counts down 2n steps and pushes in the last n.
    if (tank.boost_ticks != 0) {
        // With boost_ticks at 5 a pad sets the counter to 10: steps 10 to 6 only count, and steps
        // 5 to 1 each add a fifth of the impulse.
        if (tank.boost_ticks <= params.boost_ticks) {
            tank.velocity += tank.boost_velocity;
        }
        tank.boost_ticks -= 1;
    }

    tank_stuck_stage(world, tank);

    const Heightfield* terrain = world.terrain ? &*world.terrain : nullptr;
    // A wreck or uncontrolled tank gets an empty input, not a skipped call, so gravity and the
    // terrain still reach it.
    drive_tank(tank, tank.destroyed || no_control ? TankInput{} : frame, terrain, world.gravity);

    if (tank.time_dead <= params.fx.corpse_fade_time) {
        move(world, tank, saved_position, saved_rotation);
    }

    tank_zone_stage(world, tank);
    tank_ball_stage(world, tank);

    if (!tank.destroyed && !no_control) {
        update_turret(tank, frame, saved_rotation);
        if (world.authority || world.client_fire) {
            tank_weapons_stage(world, tank, frame);
        }
    }

    // Skipping a destroyed tank keeps a wreck from reporting its kill again or repairing itself.
    if (world.authority && !tank.destroyed) {
        tank_damage_stage(world, tank);
    }

    if (world.authority && tank.destroyed) {
        tank.time_dead += kStepSeconds;
    }

    if (world.brain_eject && tank.destroyed && !tank.brain_ejected &&
        params.fx.corpse_shake_time <= tank.time_dead) {
        eject_brain(world, tank);
    }

    // A player's wreck stays until the rules take it away.
    if (world.authority && !tank.player_controlled &&
        tank.time_dead > params.fx.corpse_fade_time + params.fx.corpse_fade_speed) {
        // With the default fade time of 30 and fade speed of 1 this comes once time_dead passes
        // 31.
        tank.removed = true;
        world.events.push_back(Removed{tank.id});
    }
}

}  // namespace kr::game
