/*
 * Turns one step's world events into the object events queued for remote clients, and announces
 * projectiles those clients have not been told of. The work runs in passes: collect shot counts
 * and ejected brains from the events, announce new live projectiles with the help of those lists,
 * then translate the events themselves. Lookups in the world see it as it stands after the step,
 * not at the moment of the event. The announced list carries over from step to step, so it has to
 * be cleared when the world is a different one, which translate_game_events does before it hands
 * over.
 */
#include "engine/world/object_event_translate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/world/game.h"
#include "game/params.h"

namespace kr::engine {

namespace {

// Static colliders are indexed by a 32-bit number on the wire.
std::uint32_t wire_index(std::uint64_t index) {
    // Saturates instead of wrapping: index 0x1'0000'0000 becomes 0xFFFFFFFF, where a plain cast
    // would give 0 and name a different collider.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, 0xFFFF'FFFFu));
}

// The id matters only for a tank and the index only for a static collider; any other kind gives a
// default HitTarget.
game::HitTarget hit_target_of(game::TraceKind kind, std::uint32_t id, std::uint64_t index) {
    switch (kind) {
        case game::TraceKind::Tank:
            return {game::HitKind::Tank, id};
        case game::TraceKind::Static:
            return {game::HitKind::Static, wire_index(index)};
        default:
            return {};
    }
}

game::HitTarget hit_target_of(const game::CollisionTarget& contact) {
    switch (contact.kind) {
        case game::CollisionKind::Tank:
            return {game::HitKind::Tank, contact.tank_id};
        case game::CollisionKind::Static:
            return {game::HitKind::Static, wire_index(contact.collider_index)};
        default:
            return {};
    }
}

struct StepTicks {
    std::uint32_t during = 0;  // S: what happened in the step
    std::uint32_t after = 0;   // S + 1: state at the end of the step
};

// A step is 32 ms. A clock of 320 gives q = 10, so the step that just ended is 9 and the state
// after it is 10. Below 32 ms q is 0, and the step is held at 0 because the unsigned q - 1 would
// wrap to the largest value.
StepTicks step_ticks(std::int64_t clock_ms) {
    const auto q = static_cast<std::uint32_t>(clock_ms / 32);
    const std::uint32_t s = q == 0 ? 0 : q - 1;
    return {s, s + 1};
}

// The event's own object event, when a client shows it.
std::optional<game::NetObjectEvent> object_event_of(const game::World& world,
                                                    const game::WorldEvent& event) {
    namespace ev = game::net_event;
    // An event kind without a branch of its own ends in the last else and is not sent. The
    // compiler does not point this out, so a new kind that clients should see needs a branch here.
    return std::visit(
        [&](const auto& e) -> std::optional<game::NetObjectEvent> {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, game::Fired>) {
                // Without a fire sound the client has no shot of its own to
                // play, so it is not told the weapon.
                const game::Projectile* first = game::find_projectile(world, e.projectile);
                // A projectile that cannot be found or has no params counts as soundless too. The
                // event still goes out, with the tank and an empty weapon name.
                const bool sounded = first != nullptr && first->params != nullptr &&
                                     !first->params->fire_sound.empty();
                return ev::Fired{e.tank, sounded ? e.weapon : std::string()};
            } else if constexpr (std::is_same_v<T, game::DryFired>) {
                return ev::DryFired{e.tank};
            } else if constexpr (std::is_same_v<T, game::ProjectileBounced>) {
                const game::Projectile* p = game::find_projectile(world, e.projectile);
                // Position and velocity come from the world and not from the event, so a bounce
                // whose projectile can no longer be found has nothing to report and is dropped.
                if (p == nullptr) {
                    return std::nullopt;
                }
                return ev::ProjectileBounced{e.projectile, p->position, p->velocity};
            } else if constexpr (std::is_same_v<T, game::ProjectileExploded>) {
                // Everything here comes from the event itself, so an explosion is reported even
                // when its projectile has left the world. A missing shooter goes out as 0.
                return ev::ProjectileExploded{e.projectile,
                                              e.definition,
                                              e.point,
                                              e.normal,
                                              hit_target_of(e.hit_kind, e.hit_id, e.hit_index),
                                              e.shooter.value_or(0)};
            } else if constexpr (std::is_same_v<T, game::Collided>) {
                // A NaN speed is not above the threshold either.
                if (!(e.speed > 0.5f)) {
                    return std::nullopt;
                }
                return ev::Collided{e.tank, hit_target_of(e.contact), e.speed};
            } else if constexpr (std::is_same_v<T, game::PowerUpSwitched>) {
                return ev::PowerUpSwitched{e.object, e.on};
            } else if constexpr (std::is_same_v<T, game::PadUsed>) {
                return ev::PadUsed{e.object, e.tank};
            } else if constexpr (std::is_same_v<T, game::VolcanoErupted>) {
                return ev::VolcanoErupted{e.volcano, e.rocks};
            } else if constexpr (std::is_same_v<T, game::UserThreadPlayed>) {
                return ev::UserThreadPlayed{e.object, e.thread, e.value};
            } else {
                return std::nullopt;
            }
        },
        event);
}

}  // namespace

void translate_world_events(ServerReplication& replication, const game::World& world,
                            std::span<const game::WorldEvent> events) {
    const StepTicks ticks = step_ticks(world.clock_ms);

    // A few tanks fire in a step: a short list, the last shot of a tank
    // counting.
    auto& shot_numbers = replication.shot_numbers;
    shot_numbers.clear();
    const auto shot_of = [&](game::EntityId tank) {
        // The returned iterator is good only until the next emplace_back, which may move the
        // list's storage.
        return std::find_if(shot_numbers.begin(), shot_numbers.end(),
                            [&](const auto& entry) { return entry.first == tank; });
    };
    // As few: a short list, the last event of a projectile counting.
    auto& ejected_brains = replication.ejected_brains;
    ejected_brains.clear();
    const auto brain_of = [&](game::EntityId projectile) {
        return std::find_if(ejected_brains.begin(), ejected_brains.end(),
                            [&](const auto& entry) { return entry.first == projectile; });
    };
    for (std::size_t at = 0; at < events.size(); ++at) {
        const game::WorldEvent& event = events[at];
        if (const auto* fired = std::get_if<game::Fired>(&event)) {
            if (const game::Tank* tank = game::find_tank(world, fired->tank)) {
                // This is the count after the whole step, so two shots by one tank in the same
                // step both record the same, final number.
                const auto shots = static_cast<std::uint32_t>(tank->shots_fired);
                if (auto shot = shot_of(fired->tank); shot != shot_numbers.end()) {
                    shot->second = shots;
                } else {
                    shot_numbers.emplace_back(fired->tank, shots);
                }
            }
        } else if (const auto* brain = std::get_if<game::BrainEjected>(&event)) {
            // A brain ejected without a projectile has no spawn to attach its shape to.
            if (brain->projectile) {
                if (auto known = brain_of(*brain->projectile); known != ejected_brains.end()) {
                    known->second = at;
                } else {
                    ejected_brains.emplace_back(*brain->projectile, at);
                }
            }
        }
    }

    auto& pending = replication.pending_object_events;
    auto& announced = replication.announced_projectiles;
    auto& live = replication.live_projectiles;
    live.clear();
    for (const game::Projectile& p : world.projectiles) {
        // A removed projectile is neither announced nor kept. One that was made and removed within
        // the same step therefore gets no ProjectileSpawned, though its explosion can still be
        // sent below.
        if (p.removed) {
            continue;
        }
        live.push_back(p.id);
        // The binary search needs the announced list ascending, which the sort after this loop
        // keeps true for the next step.
        if (std::binary_search(announced.begin(), announced.end(), p.id)) {
            continue;
        }
        game::net_event::ProjectileSpawned spawned;
        spawned.projectile = p.id;
        spawned.definition = p.params ? p.params->name : std::string();
        spawned.position = p.position;
        spawned.velocity = p.velocity;
        spawned.shooter = p.shooter.value_or(0);
        // Only a projectile with a shooter and no brain_since takes a shot number. If that shooter
        // has no entry for this step the field keeps its default, and several projectiles of one
        // tank share one number.
        if (p.shooter && !p.brain_since) {
            if (auto shot = shot_of(*p.shooter); shot != shot_numbers.end()) {
                spawned.shot_number = shot->second;
            }
        }
        // The stored place is an index into this call's events and was recorded only for a
        // BrainEjected, so std::get finds the right alternative.
        if (auto brain = brain_of(p.id); brain != ejected_brains.end()) {
            spawned.display_shape = std::get<game::BrainEjected>(events[brain->second]).shape;
        }
        spawned.damage_scale = p.damage_scale;
        // The position and velocity are those at the end of the step, hence the later of the two
        // ticks.
        pending.push_back({ticks.after, std::move(spawned)});
    }
    // The announced list becomes the live projectiles, which come in the
    // order they were made and so mostly ascending already; the old list's
    // storage serves the next step's live ones.
    std::swap(announced, live);
    // The check costs one pass and spares the sort when the ids already ascend, as in 3, 5, 9.
    // Without the order the next step's binary search could miss an id and announce that
    // projectile twice.
    if (!std::is_sorted(announced.begin(), announced.end())) {
        std::sort(announced.begin(), announced.end());
    }

    // These follow the spawns in the queue, so a projectile is announced before an event of the
    // same step that names it. The queue is therefore not ordered by tick: at clock 320 a spawn
    // with tick 10 stands ahead of an explosion with tick 9.
    for (const game::WorldEvent& event : events) {
        if (auto translated = object_event_of(world, event)) {
            // A bounce carries the projectile's state after the step, so it takes the same tick as
            // a spawn; the other events take the step in which they happened.
            const bool end_state =
                std::holds_alternative<game::net_event::ProjectileBounced>(*translated);
            pending.push_back({end_state ? ticks.after : ticks.during, std::move(*translated)});
        }
    }
}

void translate_game_events(ServerReplication& replication, const Game& game,
                           std::span<const game::WorldEvent> events) {
    // The clock must have strictly advanced. After a call at 640 ms, one at 672 in the same
    // generation continues the world, while one at 640 or 32 counts as a new world. The first call
    // has no stored clock and counts as new as well.
    const bool same_world = replication.world_generation == game.generation &&
                            replication.world_clock_ms &&
                            *replication.world_clock_ms < game.world.clock_ms;
    if (!same_world) {
        // Left in place, old ids would match those of the new world's projectiles, which would
        // then be passed over as already announced.
        replication.announced_projectiles.clear();
    }
    replication.world_generation = game.generation;
    replication.world_clock_ms = game.world.clock_ms;
    translate_world_events(replication, game.world, events);
}

}  // namespace kr::engine
