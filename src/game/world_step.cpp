/*
 * Advances the world by one fixed step: tanks, then projectiles, flags and, on the authority, map
 * objects. step_projectile ends a projectile on age or hands it to fly, which traces its path and
 * either bounces it or calls explode to deal the damage. A removed projectile is only marked, so
 * the loops' indexes hold until the compaction at the end. Events collect in world.events and go
 * to the caller.
 */
#include "game/world_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/flags.h"
#include "game/lag.h"
#include "game/map_objects.h"
#include "game/trace.h"

namespace kr::game {

namespace {

constexpr std::int64_t kBrainLifeMs = 5000;
// The comparison is strict and the clock moves by 32 ms, so an explosion aged 992 ms stays and is
// removed at 1024 ms.
constexpr std::int64_t kExplosionLingerMs = 1000;
constexpr float kWorldLimit = 10000.0f;

void remove_projectile(World& world, Projectile& projectile) {
    projectile.removed = true;
    world.events.push_back(ProjectileRemoved{projectile.id});
}

// Whether some tank in play is close enough to the hit point for the blast
// to go off rather than the projectile bouncing.
bool near_a_tank(const World& world, const Vec3& point, float blast_radius) {
    for (const Tank& tank : world.tanks) {
        if (tank.removed) {
            continue;
        }
        const Bounds box = tank_box(*tank.params);
        const float half_diagonal = 0.5f * length(box.max - box.min);
        // With a blast radius of 5 and a half diagonal of 2, reach is 5 + 0.7 * 2.1 = 6.47.
        const float reach = blast_radius + 0.7f * (half_diagonal + 0.1f);
        if (length(tank.position - point) < reach) {
            return true;
        }
    }
    return false;
}

void explode(World& world, std::size_t index, const TraceHit& hit, float radius) {
    // Damage first, so that every Damaged comes before the explosion's event.
    const Projectile& flying = world.projectiles[index];
    const ProjectileParams& params = *flying.params;
    if (world.authority) {
        const float amount = params.damage * flying.damage_scale;
        const std::optional<EntityId> shooter = flying.shooter;
        // A blast deals the same amount to each tank whose box overlaps the cube, the shooter
        // included; below 0.1 only a tank hit directly is damaged.
        if (params.blast_radius >= 0.1f) {
            const Vec3 reach{params.blast_radius, params.blast_radius, params.blast_radius};
            const Bounds cube{hit.point - reach, hit.point + reach};
            std::vector<std::uint32_t> near;
            tanks_near(world, cube, near);
            for (const std::uint32_t slot : near) {
                Tank& tank = world.tanks[slot];
                if (!tank.removed && bounds_overlap(indexed_tank_box(world, slot), cube)) {
                    damage_tank(world, tank, amount, shooter);
                }
            }
        } else if (hit.kind == TraceKind::Tank) {
            if (Tank* tank = find_tank(world, hit.tank_id)) {
                damage_tank(world, *tank, amount, shooter);
            }
        }
    }
    // Looked up again by index, because a reference from before the damage calls would dangle if
    // they made world.projectiles grow.
    Projectile& projectile = world.projectiles[index];
    // fly traces the projectile's lowest point, so its centre belongs one radius above the hit.
    projectile.position = hit.point + Vec3{0.0f, 0.0f, radius};
    projectile.velocity = {};
    projectile.state = ProjectileExplodedAt{world.clock_ms};
    world.events.push_back(ProjectileExploded{projectile.params->name, projectile.shooter, hit.kind,
                                              hit.tank_id, hit.collider_index, projectile.id,
                                              hit.point, hit.normal});
}

void fly(World& world, std::size_t index) {
    Projectile& projectile = world.projectiles[index];
    const ProjectileParams& params = *projectile.params;
    const float radius = params.half_size;
    const float rewind = projectile_rewind_ms(world.lag, projectile.id, world.clock_ms);

    const Vec3 old = projectile.position;
    Vec3 velocity = projectile.velocity;
    const Vec3 start{old.x, old.y, old.z - radius};
    const Vec3 end{old.x + velocity.x * kStepSeconds, old.y + velocity.y * kStepSeconds,
                   old.z + velocity.z * kStepSeconds - radius};
    // The shooter is out of reach of its own shot until the first bounce.
    const bool exclude = projectile.bounces == 0 && projectile.shooter.has_value();
    const TraceHit hit =
        trace_segment(world, start, end, exclude, projectile.shooter.value_or(0), rewind);

    // The trace used the velocity from before gravity, so the height advances with the old
    // vertical speed to stay on the traced path.
    const float old_vz = velocity.z;
    velocity.z += -10.0f * params.gravity_scale * world.gravity * kStepSeconds;

    Vec3 next{old.x + velocity.x * kStepSeconds, old.y + velocity.y * kStepSeconds,
              old.z + old_vz * kStepSeconds};
    if (hit.kind != TraceKind::None) {
        // A brain projectile never explodes here, even on a tank. For others, bounces counts the
        // earlier hits: with params.bounces at 2, the first two hits can bounce and the third
        // explodes.
        const bool explodes =
            !projectile.brain_since &&
            (hit.kind == TraceKind::Tank ||
             (params.blast_radius >= 0.1f && near_a_tank(world, hit.point, params.blast_radius)) ||
             projectile.bounces == params.bounces);
        if (explodes) {
            explode(world, index, hit, radius);
            return;
        }
        Vec3 d = end - start;
        if (length_squared(d) > 0.01f) {
            d = d / length(d);
        }
        projectile.bounces += 1;
        world.events.push_back(ProjectileBounced{hit.kind, hit.tank_id, hit.collider_index,
                                                 projectile.id, hit.point, hit.normal});
        // Stops 0.05 short of the hit, so that the next trace does not start on the surface; the
        // rest of this step's travel is dropped.
        next = hit.point - d * 0.05f + Vec3{0.0f, 0.0f, radius};
        // Reverses the normal part of the velocity, scaled by the bounce factor: -10 along the
        // normal with a factor of 0.5 gets 15 added and becomes 5.
        velocity -= hit.normal * ((1.0f + params.bounce_factor) * dot(velocity, hit.normal));
    }
    projectile.previous_position = old;
    projectile.position = next;
    projectile.velocity = velocity;
    const float extent = std::max({std::fabs(next.x), std::fabs(next.y), std::fabs(next.z)});
    if (extent > kWorldLimit) {
        remove_projectile(world, projectile);
    }
}

void step_projectile(World& world, std::size_t index) {
    Projectile& projectile = world.projectiles[index];
    if (projectile.removed) {
        return;
    }
    const std::int64_t now = world.clock_ms;
    if (projectile.brain_since && now - *projectile.brain_since > kBrainLifeMs) {
        remove_projectile(world, projectile);
        return;
    }
    if (const auto* exploded = std::get_if<ProjectileExplodedAt>(&projectile.state)) {
        if (now - exploded->clock_ms > kExplosionLingerMs) {
            remove_projectile(world, projectile);
        }
        return;
    }
    const std::int32_t max_life = projectile.params->max_life_ms;
    // A max life of zero or less means no limit.
    if (max_life > 0 && now >= projectile.spawn_ms + max_life) {
        remove_projectile(world, projectile);
        return;
    }
    fly(world, index);
}

}  // namespace

std::vector<WorldEvent> step_world(World& world) {
    open_tank_index(world);
    // Each count is taken just before its loop: a projectile added while the tanks run still flies
    // in this step, one added during the projectile loop waits for the next.
    const std::size_t tank_count = world.tanks.size();
    for (std::size_t i = 0; i < tank_count; ++i) {
        if (!world.tanks[i].removed && !world.tanks[i].replicated) {
            run_tank_step(world, i);
        }
    }

    // Taken between the tanks' moves and the projectiles' flight; any earlier, it would store the
    // previous step's positions under this step's clock.
    record_lag_snapshot(world.lag, world.clock_ms, world.tanks);

    const std::size_t projectile_count = world.projectiles.size();
    for (std::size_t i = 0; i < projectile_count; ++i) {
        step_projectile(world, i);
    }

    const std::size_t flag_count = world.flags.size();
    for (std::size_t i = 0; i < flag_count; ++i) {
        step_flag(world, i);
    }

    if (world.authority) {
        const std::size_t object_count = world.map_objects.size();
        for (std::size_t i = 0; i < object_count; ++i) {
            step_map_object(world, i);
        }
    }

    // Compaction renumbers the slots.
    close_tank_index(world);
    // Survivors keep their order but move, so slot numbers and pointers taken during the step are
    // void from here on.
    std::erase_if(world.tanks, [](const Tank& tank) { return tank.removed; });
    std::erase_if(world.projectiles,
                  [](const Projectile& projectile) { return projectile.removed; });

    if (!world.lag.projectile_rewind.empty()) {
        prune_rewind_map(world.lag, world.projectiles);
    }

    // Moved on last, so that the whole step works with one clock_ms.
    world.clock_ms += kStepMs;
    std::vector<WorldEvent> events = std::move(world.events);
    world.events.clear();
    return events;
}

}  // namespace kr::game
