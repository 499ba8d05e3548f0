/*
 * Turns the fire button into shots. While the button is up tank_weapons_stage arms the trigger;
 * while it is down pull_trigger checks the volley count and the reload time, then spends a round
 * and launches pellets, or counts a dry fire. fall_back runs after either case, so a weapon
 * emptied by this very shot is replaced before the stage ends. Waits are measured on the world's
 * millisecond clock, and tank_fire_rate stretches both the volley delay and the reload.
 */
#include "game/tank_weapons.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/aim.h"
#include "game/bot.h"
#include "game/muzzle.h"
#include "game/params.h"
#include "game/saturating.h"
#include "game/tank_params.h"

namespace kr::game {

namespace {

// A sum can overflow only when both terms have the same sign, so the sign of b tells which end to
// hold at.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

void launch_shot(World& world, const Tank& tank, const SharedProjectileParams& weapon) {
    const Mat4 muzzle = tank_muzzle_matrix(tank);
    const float speed = launch_speed_for_aim(*weapon, tank.gun_pitch, world.gravity);
    // pull_trigger has already raised shots_fired, so the count passed here includes this shot.
    const auto directions = pellet_directions(*weapon, muzzle, tank.gun_pitch,
                                              static_cast<std::uint32_t>(tank.shots_fired));
    launch_pellets(world, tank, weapon, muzzle, speed, directions);
}

// The volley and reload timers, and the shot they allow.
void pull_trigger(World& world, Tank& tank) {
    const std::int64_t now = world.clock_ms;
    const float rate = tank_fire_rate(world, tank);
    const SharedProjectileParams weapon =
        tank.rounds > 0 ? tank.weapon : tank.params->default_projectile;
    // Rounds without a weapon do not fall back to the default here.
    if (!weapon) {
        return;
    }

    const float volley_wait = static_cast<float>(weapon->volley_delay_ms) * rate;
    // A volley is refilled only after the button has been released, since a shot clears
    // trigger_armed. With a volley size of 3, holding the button fires three shots spaced by the
    // reload and then stops.
    if (tank.trigger_armed &&
        static_cast<float>(now) > static_cast<float>(tank.last_shot_ms) + volley_wait) {
        tank.volley_left = weapon->volley_size;
    }
    const std::int64_t reload = saturating_trunc(rate * static_cast<float>(weapon->reload_ms));
    if (tank.volley_left < 1 || !(add_saturating(tank.last_shot_ms, reload) < now)) {
        return;
    }

    tank.trigger_armed = false;
    tank.volley_left -= 1;
    tank.last_shot_ms = now;
    // A replayed input of the client's prediction counts its shots like the
    // server but leaves the projectiles and the clicks to the server's word.
    const bool effects = world.authority || !world.prediction_pass;
    // A dry fire has by now used up a volley slot and restarted the reload, so clicks are paced
    // like shots.
    if (tank.rounds == 0) {
        tank.dry_fires += 1;
        if (effects) {
            world.events.push_back(DryFired{tank.id});
        }
        return;
    }
    tank.rounds -= 1;
    tank.shots_fired += 1;
    if (effects) {
        launch_shot(world, tank, weapon);
    }
}

// An empty weapon gives way to the kept one, then to the default one; a
// bot's default weapon never runs dry.
void fall_back(Tank& tank) {
    if (tank.rounds == 0) {
        tank.weapon = std::move(tank.kept_weapon);
        tank.kept_weapon.reset();
        tank.rounds = tank.kept_rounds;
        tank.kept_rounds = 0;
    }
    // Still 0 when nothing was kept or the kept weapon was empty. A player gets the default weapon
    // with 0 rounds, so the next pull fires dry unless rounds are added first.
    if (tank.rounds == 0) {
        tank.weapon = tank.params->default_projectile;
        if (tank.brain) {
            tank.rounds = tank.weapon ? tank.weapon->rounds : 0;
        }
    }
}

}  // namespace

float tank_fire_rate(const World& world, const Tank& tank) {
    float rate = tank.params->fire_scale;
    if (!tank.brain || !tank.brain->target) {
        return rate;
    }
    const BotTarget& target = *tank.brain->target;
    const auto info = bot_target_info(world, target.kind, target.id);
    if (!info) {
        return rate;
    }
    const float d = std::fabs(info->position.x - tank.position.x) +
                    std::fabs(info->position.y - tank.position.y) +
                    std::fabs(info->position.z - tank.position.z);
    // At 200 m the factor is 1 + 3 * 200 / 400 = 2.5 and at 400 m it is 4; just past that it jumps
    // to 10.
    rate *= d > 400.0f ? 10.0f : 1.0f + 3.0f * d / 400.0f;
    return rate;
}

std::optional<EntityId> launch_pellets(World& world, const Tank& tank,
                                       const SharedProjectileParams& weapon, const Mat4& muzzle,
                                       float speed, const std::vector<assets::Point3>& directions) {
    const Vec3 from = mat4_column(muzzle, 3);
    const Vec3 inherited = tank.velocity * weapon->inherit_velocity;
    std::optional<EntityId> first;
    for (const auto& e : directions) {
        // The direction is scaled as it comes, so a pellet gets the given speed only if its
        // direction has unit length.
        const EntityId id = spawn_projectile(world, weapon, from, e * speed + inherited, tank.id,
                                             tank.params->damage_scale);
        if (!first) {
            first = id;
        }
    }
    if (first) {
        world.events.push_back(Fired{weapon->name, tank.id, *first});
    }
    return first;
}

void tank_weapons_stage(World& world, Tank& tank, const TankInput& frame) {
    if ((frame.buttons & kFireButton) == 0) {
        tank.trigger_armed = true;
    } else {
        pull_trigger(world, tank);
    }
    fall_back(tank);
}

}  // namespace kr::game
