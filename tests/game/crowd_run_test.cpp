// Forty bots fighting in a small walled arena for 900 steps: they ram each
// other, push apart, steer round each other and the walls, and their shells
// bounce, hit tanks and blast several at once, so every search of the tanks
// near a box or a segment is asked many times with many answers. The digest
// of everything the run produced was recorded from the plain search over
// every tank; a faster search must give the same bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <variant>

#include "assets/mods.h"
#include "game/bot.h"
#include "game/world.h"
#include "game/world_step.h"
#include "support/bot_world.h"
#include "support/libm_bits.h"
#include "support/terrain_gen.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

struct Digest {
    assets::Fnv1a64 hash;
    template <typename T>
    void add(const T& value) {
        hash.feed(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void vec(const Vec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void id(const std::optional<EntityId>& id) { add(id.value_or(0xffffffffu)); }
};

struct Counts {
    int collided = 0;
    int tank_hits = 0;
    int damaged = 0;
    int killed = 0;
    int removed = 0;
};

World crowded_arena() {
    test::SplitMix64 rng(3);
    World world = new_world(test::heightfield_from(
        64, 4.0f, [&](std::int64_t, std::int64_t) { return float(rng.between(0, 40)) * 0.05f; }));
    world.mission_area = AreaRect{-100.0f, -100.0f, 200.0f, 200.0f};
    world.team_play = true;
    for (int i = 0; i < 4; ++i) {
        const float x = i < 2 ? -12.0f : 12.0f;
        const float y = i % 2 == 0 ? -12.0f : 12.0f;
        add_static_collider(world, test::box_mesh({-1.5f, -1.5f, 0.0f}, {1.5f, 1.5f, 3.0f}),
                            test::translation({x, y, 0.0f}));
    }
    auto shell = test::projectile_named("Shell");
    shell->velocity = 50.0f;
    shell->reload_ms = 300;
    shell->volley_size = 1;
    shell->rounds = 1000;
    shell->damage = 2.5f;
    shell->blast_radius = 2.5f;
    shell->bounces = 1;
    auto params = test::tank_params_named("CrowdTank");
    params->default_projectile = shell;
    // Wrecks fade soon and leave, so the tank list shrinks during the run.
    params->fx.corpse_fade_time = 3.0f;
    const auto brain = test::bot_params_named();
    for (int i = 0; i < 12; ++i) {
        world.spawn_points.push_back(
            {float(rng.between(0, 60)) - 30.0f, float(rng.between(0, 60)) - 30.0f, 5.0f});
    }
    for (int i = 0; i < 40; ++i) {
        const Vec3 at{float(rng.between(0, 50)) - 25.0f, float(rng.between(0, 50)) - 25.0f, 5.0f};
        const EntityId id = add_tank(world, params, at, test::yaw_rotation(float(i) * 37.0f));
        set_tank_heading(world, id, at, std::nullopt);
        set_tank_brain(world, id, brain);
        set_tank_team(world, id, i % 2 + 1);
    }
    return world;
}

std::uint64_t run(World& world, int steps, Counts& counts) {
    Digest digest;
    for (int step = 0; step < steps; ++step) {
        for (const WorldEvent& e : step_world(world)) {
            digest.add(e.index());
            if (const auto* c = std::get_if<Collided>(&e)) {
                ++counts.collided;
                digest.add(c->contact.kind);
                digest.add(c->contact.tank_id);
                digest.add(c->contact.collider_index);
                digest.add(c->tank);
                digest.add(c->speed);
            } else if (const auto* x = std::get_if<ProjectileExploded>(&e)) {
                counts.tank_hits += x->hit_kind == TraceKind::Tank;
                digest.add(x->hit_kind);
                digest.add(x->hit_id);
                digest.add(x->hit_index);
                digest.add(x->projectile);
                digest.vec(x->point);
                digest.vec(x->normal);
            } else if (const auto* b = std::get_if<ProjectileBounced>(&e)) {
                digest.add(b->hit_kind);
                digest.add(b->hit_id);
                digest.add(b->hit_index);
                digest.add(b->projectile);
                digest.vec(b->point);
                digest.vec(b->normal);
            } else if (const auto* d = std::get_if<Damaged>(&e)) {
                ++counts.damaged;
                digest.id(d->attacker);
                digest.add(d->tank);
                digest.add(d->amount);
            } else if (const auto* k = std::get_if<KilledTank>(&e)) {
                ++counts.killed;
                digest.id(k->attacker);
                digest.add(k->tank);
            } else if (const auto* r = std::get_if<Removed>(&e)) {
                ++counts.removed;
                digest.add(r->tank);
            } else if (const auto* f = std::get_if<Fired>(&e)) {
                digest.add(f->tank);
                digest.add(f->projectile);
            }
        }
        for (const Tank& t : world.tanks) {
            digest.add(t.id);
            digest.vec(t.position);
            digest.vec(t.rotation[0]);
            digest.vec(t.rotation[1]);
            digest.vec(t.velocity);
            digest.add(t.damage);
        }
        for (const Projectile& p : world.projectiles) {
            digest.add(p.id);
            digest.vec(p.position);
            digest.vec(p.velocity);
        }
    }
    digest.add(world.rng);
    digest.add(world.kick_rng);
    return digest.hash.value;
}

TEST(CrowdRun, FortyBotsInASmallArenaGiveTheRecordedDigest) {
    World world = crowded_arena();
    ASSERT_EQ(world.tanks.size(), 40u);
    Counts counts;
    const std::uint64_t digest = run(world, 900, counts);
    // Every kind of search had work to do.
    EXPECT_GT(counts.collided, 100);
    EXPECT_GT(counts.tank_hits, 20);
    EXPECT_GT(counts.damaged, counts.tank_hits);
    EXPECT_GE(counts.killed, 5);
    EXPECT_GE(counts.removed, 1);
#ifdef _WIN32
    GTEST_SKIP() << test::kLibmBitsDiffer;
#endif
    // An intended change of the world's behaviour records the new digest.
    EXPECT_EQ(digest, 8581544804267896144u);
}

}  // namespace
}  // namespace kr::game
