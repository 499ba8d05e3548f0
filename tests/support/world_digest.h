#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/mods.h"
#include "game/world.h"
#include "game/world_events.h"
#include "platform/fnv1a.h"

// FNV-1a over the bytes of what a world step produced, so that two runs, or
// one run and a recording, compare by numbers in which every bit counts.
namespace kr::test {

struct WorldDigest {
    platform::Fnv1a64 hash;
    template <typename T>
    void add(const T& value) {
        hash.feed(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void vec(const game::Vec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void id(const std::optional<game::EntityId>& id) { add(id.value_or(0xffffffffu)); }

    // Where a shell exploded or bounced, and on what.
    template <typename Hit>
    void hit(const Hit& h) {
        add(h.hit_kind);
        add(h.hit_id);
        add(h.hit_index);
        add(h.projectile);
        vec(h.point);
        vec(h.normal);
    }

    // The step's events in the order they came, then every tank's and
    // projectile's state after it.
    void step(const std::vector<game::WorldEvent>& events, const game::World& world) {
        for (const game::WorldEvent& e : events) {
            add(e.index());
            if (const auto* c = std::get_if<game::Collided>(&e)) {
                add(c->contact.kind);
                add(c->contact.tank_id);
                add(c->contact.collider_index);
                add(c->tank);
                add(c->speed);
            } else if (const auto* x = std::get_if<game::ProjectileExploded>(&e)) {
                hit(*x);
            } else if (const auto* b = std::get_if<game::ProjectileBounced>(&e)) {
                hit(*b);
            } else if (const auto* d = std::get_if<game::Damaged>(&e)) {
                id(d->attacker);
                add(d->tank);
                add(d->amount);
            } else if (const auto* k = std::get_if<game::KilledTank>(&e)) {
                id(k->attacker);
                add(k->tank);
            } else if (const auto* r = std::get_if<game::Removed>(&e)) {
                add(r->tank);
            } else if (const auto* f = std::get_if<game::Fired>(&e)) {
                add(f->tank);
                add(f->projectile);
            }
        }
        for (const game::Tank& t : world.tanks) {
            add(t.id);
            vec(t.position);
            vec(t.rotation[0]);
            vec(t.rotation[1]);
            vec(t.velocity);
            add(t.damage);
        }
        for (const game::Projectile& p : world.projectiles) {
            add(p.id);
            vec(p.position);
            vec(p.velocity);
        }
    }

    // The world's random generators, whose state every draw moves.
    void generators(const game::World& world) {
        add(world.rng);
        add(world.kick_rng);
    }
};

}  // namespace kr::test
