/*
 * Runs compute_reticle for one tank in a small world and checks the marks along the shell's path,
 * the spot at its end and the blast ring against values worked out separately in the tests. A
 * fixture holds the world, tank, reticle settings and state; a test changes these first, then
 * calls run with a time. The state outlives a run: it keeps the mark offsets, relative to the
 * tank, and the time of the last run, and the next run smooths from them. Tests of the unsmoothed
 * path therefore use a new fixture and a single run.
 */
#include "game/reticle.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/aim.h"
#include "game/muzzle.h"
#include "game/world.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using assets::Point3;

void expect_near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A tank in the world (so the trace can show it ignores its own box), with a
// direct-fire shell whose barrel points 30 degrees up by default.
struct ReticleWorld {
    World world;
    Tank tank;
    ReticleParams reticle;
    ReticleState state;

    // The weapon is set before the tank is pushed, because the world gets a copy. Later changes to
    // the member tank, such as gun_pitch or another weapon, reach run but not the copy in
    // world.tanks.
    explicit ReticleWorld(std::optional<Heightfield> terrain = std::nullopt) {
        world.terrain = std::move(terrain);
        tank.id = 7;
        tank.params = test::tank_params_named();
        tank.position = {5.0f, -3.0f, 2.0f};
        tank.rounds = 4;
        tank.shots_fired = 11;
        set_weapon([](ProjectileParams&) {});
        world.tanks.push_back(tank);
        reticle.image = "mark";
        reticle.spot_image = "spot";
        reticle.ring_image = "ring";
    }

    // Replaces the tank's weapon rather than editing the one it holds, so a test puts all its
    // changes into one callable.
    template <typename Change>
    void set_weapon(Change&& change) {
        auto weapon = test::projectile_named("Shell");
        change(*weapon);
        tank.weapon = weapon;
    }

    std::optional<ReticleView> run(std::int64_t time_ms) {
        return compute_reticle(world, tank, reticle, state, time_ms);
    }

    // Row 3 of the matrix holds the translation, which is the muzzle's place in the world.
    Vec3 muzzle() const {
        const Mat4 m = tank_muzzle_matrix(tank);
        return {m[3][0], m[3][1], m[3][2]};
    }

    // Pellet directions of the next shot.
    std::vector<Vec3> directions() const {
        // The next shot is numbered one above the count fired: after 11 shots this asks for shot
        // 12.
        return pellet_directions(*tank.weapon, tank_muzzle_matrix(tank), tank.gun_pitch,
                                 static_cast<std::uint32_t>(tank.shots_fired) + 1u);
    }
};

// Only z departs from straight flight: az bends the path and e adds a constant climb. With az -20,
// e 0 and t 0.5 the drop is 2.5.
Vec3 path_point(const Vec3& start, const Vec3& velocity, float az, float e, float t) {
    Vec3 p = start + velocity * t;
    p.z += 0.5f * az * t * t + e * t;
    return p;
}

TEST(Reticle, NoneWithoutWeaponWhenDestroyedOrOutOfRoundsAndStateKept) {
    struct Case {
        const char* name;
        void (*change)(Tank&);
    };
    const Case cases[] = {
        {"no weapon", [](Tank& t) { t.weapon = nullptr; }},
        {"destroyed", [](Tank& t) { t.destroyed = true; }},
        {"no rounds", [](Tank& t) { t.rounds = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReticleWorld r;
        // Marker values that would change if a run touched the state before returning nothing.
        r.state.last_time_ms = 1234;
        r.state.mark_offsets[0][0] = {1.0f, 2.0f, 3.0f};
        c.change(r.tank);
        EXPECT_FALSE(r.run(5000).has_value());
        EXPECT_EQ(r.state.last_time_ms, 1234);
        EXPECT_EQ(r.state.mark_offsets[0][0], (Point3{1.0f, 2.0f, 3.0f}));
    }
}

TEST(Reticle, TickCountIsClampedToZeroThroughTwenty) {
    struct Case {
        std::int32_t tick_count;
        std::size_t marks;
    };
    // Counts of -3 and 0 both give no marks, and 25 is cut to 20. A reticle without marks is still
    // a view, with its images set and the run's time stored.
    const Case cases[] = {{0, 0}, {-3, 0}, {7, 7}, {20, 20}, {25, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick_count);
        // Ground and a blast radius, so only the tick count keeps spots and
        // rings away.
        ReticleWorld r(test::flat_heightfield());
        r.set_weapon([](ProjectileParams& w) { w.blast_radius = 3.0f; });
        r.reticle.tick_count = c.tick_count;
        r.reticle.show_spot = true;
        const auto view = r.run(1000);
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->marks.size(), c.marks);
        EXPECT_EQ(view->spots.empty(), c.marks == 0);
        EXPECT_EQ(view->rings.empty(), c.marks == 0);
        EXPECT_EQ(view->image, "mark");
        EXPECT_EQ(view->spot_image, "spot");
        EXPECT_EQ(view->ring_image, "ring");
        EXPECT_EQ(r.state.last_time_ms, 1000);
    }
}

TEST(Reticle, MarksLieOnTheClosedFormFlightPath) {
    struct Case {
        const char* name;
        float spacing_exponent;
        bool lobbed;
        float gravity;
    };
    const Case cases[] = {
        {"direct, linear spacing", 1.0f, false, 1.0f},
        {"direct, squared spacing, low gravity", 2.0f, false, 0.5f},
        {"exponent 0 keeps mark 0 at start_time", 0.0f, false, 1.0f},
        {"lobbed adds the step correction", 1.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReticleWorld r;
        r.world.gravity = c.gravity;
        r.set_weapon([&](ProjectileParams& w) {
            w.velocity = 25.0f;
            w.gravity_scale = 2.0f;
            if (c.lobbed) {
                w.launch_pitch_min = 20.0f;
                w.launch_pitch_max = 60.0f;
            }
        });
        r.tank.gun_pitch = 0.25f;
        r.reticle.tick_count = 6;
        r.reticle.start_time = 0.3f;
        r.reticle.time_step = 0.4f;
        r.reticle.spacing_exponent = c.spacing_exponent;
        r.reticle.size = 1.5f;
        const auto view = r.run(1000);
        ASSERT_TRUE(view.has_value());
        ASSERT_EQ(view->marks.size(), 6u);

        const Vec3 velocity = r.directions()[0] * 25.0f;
        // At gravity 1 this is -20, at 0.5 it is -10. The lobbed case turns -20 into e = 0.32, a
        // small constant upward speed.
        const float az = -10.0f * 2.0f * c.gravity;
        const float e = c.lobbed ? -0.016f * az : 0.0f;
        const Vec3 off = r.muzzle() - r.tank.position;
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Mark 0 is handled apart because pow(0, 0) is 1, which would put it at 0.7 instead of
            // 0.3. With exponent 2, mark 3 sits at 0.3 + 0.4 * 9 = 3.9.
            const float t =
                i == 0 ? 0.3f : 0.3f + 0.4f * std::pow(static_cast<float>(i), c.spacing_exponent);
            const Vec3 p = path_point(off, velocity, az, e, t);
            // Marks face back along the path, towards where the shell was 0.25 s earlier. For mark
            // 0 that is t = 0.05, still after the launch.
            const Vec3 back = normalised_or_zero(path_point(off, velocity, az, e, t - 0.25f) - p);
            expect_near(view->marks[i].position, p + r.tank.position);
            expect_near(view->marks[i].direction, back);
            EXPECT_EQ(view->marks[i].size, 1.5f);
            // Row 0 belongs to the first pellet. Its offsets leave out the tank's position, which
            // is added only for the drawn marks.
            expect_near(r.state.mark_offsets[0][i], p);
        }
    }
}

TEST(Reticle, LifetimeCutsMarksAndPutsTheSpotOnTheLastOne) {
    ReticleWorld r;
    r.set_weapon([](ProjectileParams& w) { w.max_life_ms = 1000; });
    r.reticle.tick_count = 10;
    r.reticle.show_spot = true;
    r.reticle.spot_size_near = 0.25f;
    r.reticle.spot_size_far = 3.0f;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->marks.size(), 2u);
    ASSERT_EQ(view->spots.size(), 1u);
    EXPECT_TRUE(view->rings.empty());
    // With nothing to hit, the end of the shell's life takes the place of a hit. The spot then
    // lies exactly on the last mark, without the pull back that a hit gets, and has the far size.
    EXPECT_EQ(view->spots[0].position, view->marks[1].position);
    EXPECT_EQ(view->spots[0].size, 3.0f);
    const Vec3 off = r.muzzle() - r.tank.position;
    // Unlike the marks, the spot faces forward, from the muzzle to the last mark.
    expect_near(view->spots[0].direction, normalised_or_zero(r.state.mark_offsets[0][1] - off));
}

TEST(Reticle, NoSpotWithoutHitOrLifetime) {
    ReticleWorld r;
    r.reticle.show_spot = true;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->marks.size(), 10u);
    // The tank's own box is in the world, so a trace that caught it would show up here as a spot.
    EXPECT_TRUE(view->spots.empty());
}

TEST(Reticle, SmoothingBlendsWithinAHundredMillisecondsAndJumpsAfter) {
    ReticleWorld r;
    r.reticle.tick_count = 4;
    ASSERT_TRUE(r.run(1000).has_value());
    const auto old_path = r.state.mark_offsets[0];

    r.set_weapon([](ProjectileParams& w) { w.velocity = 45.0f; });
    // A fixture without history gives the target path for the faster shell. It takes over the tank
    // so that both use the same weapon and pose.
    ReticleWorld fresh;
    fresh.tank = r.tank;
    ASSERT_TRUE(fresh.run(1000).has_value());
    const auto new_path = fresh.state.mark_offsets[0];

    const float moved = 1.0f - std::sqrt(0.5f);  // 0.5 per 100 ms, over 50 ms
    // After 50 ms a share of 0.5^(50/100) = 0.707 of the old path remains, so each mark has
    // covered 0.293 of the way to its new place.
    ASSERT_TRUE(r.run(1050).has_value());
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expect_near(r.state.mark_offsets[0][i], old_path[i] + (new_path[i] - old_path[i]) * moved,
                    1e-3f);
    }

    struct Case {
        const char* name;
        std::int64_t time_ms;
    };
    // Each case counts from the run before it: 1200 is 150 ms after 1050, and 900 lies before
    // 1200. Their order matters.
    const Case jumps[] = {{"gap above 100 ms", 1200}, {"time went back", 900}};
    for (const Case& c : jumps) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(r.run(c.time_ms).has_value());
        for (std::size_t i = 0; i < 4; ++i) {
            expect_near(r.state.mark_offsets[0][i], new_path[i]);
        }
        // Puts the old path back so that the next run has a distance to cover; from the new path,
        // a run that moved nothing would pass too.
        r.state.mark_offsets[0] = old_path;
    }

    // No time passed: nothing moves.
    r.state.mark_offsets[0] = old_path;
    // The last jump stored 900, so this run must use 900 as well for the elapsed time to be 0.
    ASSERT_TRUE(r.run(900).has_value());
    EXPECT_EQ(r.state.mark_offsets[0], old_path);
}

TEST(Reticle, SpreadWithoutRingDrawsFirstMiddleAndLastRows) {
    struct Case {
        std::int32_t pellets;
        std::vector<std::size_t> rows;
    };
    // A middle row that coincides with an end is not drawn twice, so two pellets give two rows.
    // Nine pellets give rows 0, 4 and 8, nine marks in all.
    const Case cases[] = {{1, {0}}, {2, {0, 1}}, {3, {0, 1, 2}}, {5, {0, 2, 4}}, {9, {0, 4, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pellets);
        ReticleWorld r;
        r.set_weapon([&](ProjectileParams& w) {
            w.pellet_count = c.pellets;
            w.spread_angle = 20.0f;
        });
        r.reticle.tick_count = 3;
        const auto view = r.run(1000);
        ASSERT_TRUE(view.has_value());
        ASSERT_EQ(view->marks.size(), 3 * c.rows.size());
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            for (std::size_t i = 0; i < 3; ++i) {
                // Marks are grouped by drawn row, while the state is indexed by pellet: with nine
                // pellets, marks 3 to 5 come from state row 4.
                EXPECT_EQ(view->marks[3 * k + i].position,
                          r.state.mark_offsets[c.rows[k]][i] + r.tank.position);
            }
        }
    }
}

TEST(Reticle, RingSpreadDrawsOneLineWideningWithTheCone) {
    ReticleWorld r;
    r.set_weapon([](ProjectileParams& w) {
        w.pellet_count = 3;
        w.spread_angle = 30.0f;
        w.spread_ring = true;
    });
    r.reticle.tick_count = 5;
    // An early first mark lies close to the muzzle, where the cone is still narrower than the set
    // size.
    r.reticle.start_time = 0.02f;
    r.reticle.size = 2.0f;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->marks.size(), 5u);
    const Vec3 off = r.muzzle() - r.tank.position;
    // Half the 30 degree cone is 15 degrees, so k is about 0.268. The cone's width, 2 * k *
    // distance, passes the set size of 2 about 3.73 from the muzzle.
    const float k = std::tan(30.0f * 3.14159265f / 180.0f * 0.5f);
    bool widened = false;
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->marks[i].position, r.state.mark_offsets[0][i] + r.tank.position);
        const float cone = length(r.state.mark_offsets[0][i] - off) * 2.0f * k;
        EXPECT_NEAR(view->marks[i].size, std::max(2.0f, cone), 1e-4f);
        widened = widened || cone > 2.0f;
    }
    // Without this the size check could pass with the lower limit of 2 alone.
    EXPECT_TRUE(widened);
    EXPECT_EQ(view->marks[0].size, 2.0f);
}

// w, how far along the marks the hit lies, sets the size (near 0, far 1
// makes it w itself) and the pull back towards the shooter.
void expect_spot_matches_ring(const ReticleSprite& spot, const ReticleSprite& ring) {
    // Holds only with spot_size_near 0 and spot_size_far 1. The pull back grows from 0.1 at w = 0
    // through 1.05 at w = 0.5 to 2 at w = 1.
    const float w = spot.size;
    expect_near(spot.position, ring.position - spot.direction * (0.1f * (1.0f - w) + 2.0f * w),
                1e-3f);
    EXPECT_NEAR(length(spot.direction), 1.0f, 1e-5f);
}

TEST(Reticle, SpotAndBlastRingAtTheFirstGroundHit) {
    ReticleWorld r(test::flat_heightfield());
    r.set_weapon([](ProjectileParams& w) { w.blast_radius = 3.0f; });
    r.reticle.show_spot = true;
    r.reticle.spot_size_near = 0.0f;
    r.reticle.spot_size_far = 1.0f;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->spots.size(), 1u);
    ASSERT_EQ(view->rings.size(), 1u);
    const ReticleSprite& ring = view->rings[0];
    EXPECT_NEAR(ring.position.z, 0.0f, 1e-4f);
    expect_near(ring.direction, {0.0f, 0.0f, 1.0f});
    // The size is a diameter, twice the blast radius of 3.
    EXPECT_EQ(ring.size, 6.0f);
    // The shell rises, so it lands well past the first mark but within the
    // ten marks.
    EXPECT_GT(view->spots[0].size, 0.1f);
    EXPECT_LT(view->spots[0].size, 1.0f);
    expect_spot_matches_ring(view->spots[0], ring);
    // Marks are drawn to the end of the lifetime, past the hit.
    EXPECT_EQ(view->marks.size(), 10u);
}

TEST(Reticle, HitOnTheFirstSegmentGivesTheNearSpot) {
    ReticleWorld r;
    const Vec3 muzzle = r.muzzle();
    // A wall across the line of fire, its near face 2 m from the muzzle in y.
    add_static_collider(r.world,
                        test::box_mesh({muzzle.x - 5.0f, muzzle.y + 2.0f, muzzle.z - 5.0f},
                                       {muzzle.x + 5.0f, muzzle.y + 3.0f, muzzle.z + 5.0f}),
                        test::translation({0.0f, 0.0f, 0.0f}));
    r.set_weapon([](ProjectileParams& w) { w.blast_radius = 1.0f; });
    r.reticle.show_spot = true;
    r.reticle.spot_size_near = 0.0f;
    r.reticle.spot_size_far = 1.0f;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->spots.size(), 1u);
    ASSERT_EQ(view->rings.size(), 1u);
    // A hit this early counts as w = 0 exactly, not as a fraction of the first segment, so the
    // pull back is 0.1.
    EXPECT_EQ(view->spots[0].size, 0.0f);
    EXPECT_NEAR(view->rings[0].position.y, muzzle.y + 2.0f, 1e-4f);
    EXPECT_EQ(view->rings[0].size, 2.0f);
    expect_spot_matches_ring(view->spots[0], view->rings[0]);
}

TEST(Reticle, WithoutShowSpotThereIsNoSpotAndNoRing) {
    ReticleWorld r(test::flat_heightfield());
    r.set_weapon([](ProjectileParams& w) { w.blast_radius = 3.0f; });
    // The ground and the blast radius would otherwise give both, so turning the spot off must also
    // drop the ring.
    r.reticle.show_spot = false;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->marks.size(), 10u);
    EXPECT_TRUE(view->spots.empty());
    EXPECT_TRUE(view->rings.empty());
}

TEST(Reticle, RingNeedsARingImageAndABlastRadius) {
    struct Case {
        const char* ring_image;
        float blast_radius;
    };
    const Case cases[] = {{"", 3.0f}, {"ring", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ring_image);
        ReticleWorld r(test::flat_heightfield());
        r.set_weapon([&](ProjectileParams& w) { w.blast_radius = c.blast_radius; });
        r.reticle.ring_image = c.ring_image;
        r.reticle.show_spot = true;
        const auto view = r.run(1000);
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->spots.size(), 1u);
        EXPECT_TRUE(view->rings.empty());
    }
}

// A two-pellet lob: landing points solved in double precision from the
// same closed form.
double landing_distance(const ReticleWorld& r, float speed, float height) {
    const Vec3 off = r.muzzle() - r.tank.position;
    const double b = -5.0 * r.tank.weapon->gravity_scale * r.world.gravity;
    const auto land = [&](const Vec3& d) {
        const double j = d.z * speed - 0.032 * b;
        // As b is negative, this root is the later one, on the way down. With b = -5, j = 10 and
        // no height difference it gives t = 2, where the other root gives the launch at 0.
        const double t = (-j - std::sqrt(j * j - 4.0 * b * (off.z - height))) / (2.0 * b);
        return std::array<double, 2>{off.x + t * speed * d.x, off.y + t * speed * d.y};
    };
    const auto dirs = r.directions();
    const auto a = land(dirs[0]);
    const auto c = land(dirs[1]);
    return std::hypot(a[0] - c[0], a[1] - c[1]);
}

TEST(Reticle, LobbedPairDrawsOneLineHalfSpotsAndTheSpreadRing) {
    ReticleWorld r(test::flat_heightfield());
    r.set_weapon([](ProjectileParams& w) {
        w.pellet_count = 2;
        w.spread_angle = 10.0f;
        w.launch_pitch_min = 20.0f;
        w.launch_pitch_max = 60.0f;
        w.velocity = 25.0f;
        w.blast_radius = 2.0f;
    });
    r.reticle.show_spot = true;
    r.reticle.spot_size_near = 1.0f;
    r.reticle.spot_size_far = 1.0f;
    const auto view = r.run(1000);
    ASSERT_TRUE(view.has_value());
    // Two pellets of a direct shot would draw two rows; a lobbed pair draws just the first
    // pellet's.
    EXPECT_EQ(view->marks.size(), 10u);
    for (std::size_t i = 0; i < view->marks.size(); ++i) {
        EXPECT_EQ(view->marks[i].position, r.state.mark_offsets[0][i] + r.tank.position);
    }
    ASSERT_EQ(view->spots.size(), 2u);
    EXPECT_EQ(view->spots[0].size, 0.5f);
    EXPECT_EQ(view->spots[1].size, 0.5f);
    ASSERT_EQ(view->rings.size(), 1u);
    const ReticleSprite& ring = view->rings[0];
    const float h = ring.position.z - r.tank.position.z;
    const double spread = landing_distance(r, 25.0f, h);
    // Makes sure the spread really counts in the ring, which would otherwise measure about 4 from
    // the blast radius alone.
    EXPECT_GT(spread, 0.5);
    EXPECT_NEAR(ring.size, 2.0 * (spread + 2.0), 1e-2);
    expect_near(ring.direction, {0.0f, 0.0f, 1.0f});
}

TEST(Reticle, LobSpreadRadiusTakesTheWidestShotOfTheVolley) {
    ReticleWorld r;
    r.set_weapon([](ProjectileParams& w) {
        w.pellet_count = 3;
        w.spread_angle = 12.0f;
        w.spread_jitter = 1.0f;
        w.spread_ring = true;
        w.launch_pitch_min = 20.0f;
        w.launch_pitch_max = 60.0f;
    });
    const Mat4 m = tank_muzzle_matrix(r.tank);
    const Vec3 off = r.muzzle() - r.tank.position;
    const ProjectileParams& weapon = *r.tank.weapon;
    const auto radius = [&](const ProjectileParams& w, float gravity) {
        // Takes the plain count of shots fired, whereas directions() passes that count plus one.
        return lob_spread_radius(w, m, off, r.tank.gun_pitch, r.tank.shots_fired, 30.0f, gravity,
                                 -2.0f);
    };
    const float one = radius(weapon, 1.0f);
    EXPECT_GT(one, 0.0f);

    ProjectileParams volley = weapon;
    volley.volley_size = 4;
    // The widest of several shots may be the first, so an equal radius is allowed.
    EXPECT_GE(radius(volley, 1.0f), one);

    // Without a downward pull a lob never comes back down, so there is no landing spread to
    // measure.
    EXPECT_EQ(radius(weapon, 0.0f), 0.0f);
    EXPECT_EQ(radius(weapon, -1.0f), 0.0f);
    ProjectileParams single = weapon;
    single.pellet_count = 1;
    EXPECT_EQ(radius(single, 1.0f), 0.0f);
}

}  // namespace
}  // namespace kr::game
