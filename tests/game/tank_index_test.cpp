#include "game/tank_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "game/world.h"
#include "support/terrain_gen.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

// The slots a search must find: every tank whose world box overlaps.
std::vector<std::uint32_t> overlapping(const World& world, const Bounds& box) {
    std::vector<std::uint32_t> out;
    for (std::size_t slot = 0; slot < world.tanks.size(); ++slot) {
        if (bounds_overlap(tank_world_box(world.tanks[slot]), box)) {
            out.push_back(static_cast<std::uint32_t>(slot));
        }
    }
    return out;
}

// Random boxes from a point to a metre across up to the whole arena and
// beyond, some with an edge that is not a number.
std::vector<Bounds> query_boxes(test::SplitMix64& rng) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto coordinate = [&] { return float(rng.between(0, 4000)) * 0.05f - 100.0f; };
    std::vector<Bounds> boxes;
    for (int i = 0; i < 300; ++i) {
        const Vec3 at{coordinate(), coordinate(), float(rng.between(0, 40)) * 0.1f - 1.0f};
        const float size = i % 3 == 0 ? 0.0f : float(rng.between(1, 1000)) * 0.05f;
        boxes.push_back({at, at + Vec3{size, size * 0.5f, size}});
    }
    boxes.push_back({{nan, -10, -10}, {10, 10, 10}});
    boxes.push_back({{-10, -10, -10}, {nan, 10, 10}});
    boxes.push_back({{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}});
    return boxes;
}

// Every box overlapping tank is found, each slot once and in ascending
// order, while a small box away from most tanks finds only a few.
void expect_searches_complete(const World& world, test::SplitMix64& rng) {
    std::size_t found = 0;
    std::size_t needed = 0;
    std::vector<std::uint32_t> near;
    for (const Bounds& box : query_boxes(rng)) {
        tanks_near(world, box, near);
        ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
        ASSERT_EQ(std::adjacent_find(near.begin(), near.end()), near.end());
        const std::vector<std::uint32_t> want = overlapping(world, box);
        ASSERT_TRUE(std::includes(near.begin(), near.end(), want.begin(), want.end()))
            << box.min.x << " " << box.min.y << " " << box.max.x << " " << box.max.y;
        found += near.size();
        needed += want.size();
    }
    // The index prunes: on the whole it hands out little beyond what overlaps.
    EXPECT_LT(found, needed + 300 * 4);
}

TEST(TankIndex, SearchesFindEveryOverlappingTankAsTanksMoveAndJoin) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    test::SplitMix64 rng(21);
    World world = new_world(std::nullopt);
    const auto params = test::tank_params_named();
    auto long_tank = test::tank_params_named("Long");
    long_tank->layout.bounds_min = {-1.0f, -9.0f, 0.0f};
    long_tank->layout.bounds_max = {1.0f, 9.0f, 2.0f};
    update_suspension_rows(*long_tank);
    for (int i = 0; i < 40; ++i) {
        const Vec3 at{float(rng.between(0, 200)) - 100.0f, float(rng.between(0, 200)) - 100.0f,
                      float(rng.between(0, 3))};
        add_tank(world, i % 7 == 0 ? long_tank : params, at, test::yaw_rotation(float(i) * 23.0f));
    }
    // Tilted over, far out, and not in the world at all.
    world.tanks[3].rotation = {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, -1, 0}};
    world.tanks[5].position = {1e7f, 1e7f, 0.0f};
    world.tanks[6].position = {nan, 0.0f, 0.0f};
    world.tanks[8].position = {inf, 4.0f, 0.0f};
    world.tanks[9].removed = true;

    open_tank_index(world);
    expect_searches_complete(world, rng);

    // Moves after the index opened: far, near, out of and into the world.
    world.tanks[0].position = {-90.0f, 95.0f, 1.0f};
    world.tanks[1].position += Vec3{0.5f, -0.25f, 0.0f};
    world.tanks[2].position = {nan, nan, nan};
    world.tanks[8].position = {10.0f, 10.0f, 0.0f};
    world.tanks[14].rotation = test::yaw_rotation(45.0f);
    for (const std::size_t slot : {0u, 1u, 2u, 8u, 14u}) {
        reindex_tank(world, slot);
    }
    // Joins after it opened are always handed out.
    add_tank(world, long_tank, {0.0f, 0.0f, 0.0f}, kIdentityRotation);
    expect_searches_complete(world, rng);

    close_tank_index(world);
    std::vector<std::uint32_t> all;
    tanks_near(world, Bounds{{0, 0, 0}, {0, 0, 0}}, all);
    EXPECT_EQ(all.size(), world.tanks.size());
}

TEST(TankIndex, ReopeningTakesAgainTheBoxOfEveryTankMovedTurnedOrReshapedSinceTheLastStep) {
    World world = new_world(std::nullopt);
    auto params = test::tank_params_named();
    for (int i = 0; i < 6; ++i) {
        add_tank(world, params, Vec3{float(i) * 10.0f, 0.0f, 0.0f}, kIdentityRotation);
    }
    open_tank_index(world);
    close_tank_index(world);

    // Between steps: moved, turned, a box of another shape, removed and
    // compacted so that the slots renumber, and one left as it was.
    world.tanks[0].position.x += 0.25f;
    world.tanks[1].rotation = test::yaw_rotation(30.0f);
    auto wide = test::tank_params_named("Wide");
    wide->layout.bounds_min = {-4.0f, -1.0f, 0.0f};
    wide->layout.bounds_max = {4.0f, 1.0f, 2.0f};
    update_suspension_rows(*wide);
    world.tanks[2].params = wide;
    params->layout.bounds_max.z += 1.0f;
    update_suspension_rows(*params);
    world.tanks.erase(world.tanks.begin() + 3);

    open_tank_index(world);
    for (std::uint32_t slot = 0; slot < world.tanks.size(); ++slot) {
        SCOPED_TRACE(slot);
        const Bounds taken = indexed_tank_box(world, slot);
        const Bounds fresh = tank_world_box(world.tanks[slot]);
        EXPECT_EQ(std::memcmp(&taken, &fresh, sizeof(Bounds)), 0);
    }
    close_tank_index(world);
}

// Refiling tank after tank as a step does, with moves of every size (most
// keep a tank between the same neighbours, some carry it past them or out
// of the world), leaves the sweep and the boxes as opening anew files them.
TEST(TankIndex, RefilingMovedTanksKeepsTheSweepAsAFreshOpeningSortsIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    test::SplitMix64 rng(5);
    World world = new_world(std::nullopt);
    const auto params = test::tank_params_named();
    for (int i = 0; i < 24; ++i) {
        add_tank(world, params, Vec3{float(i) * 3.0f, float(rng.between(0, 50)), 0.0f},
                 test::yaw_rotation(float(i) * 17.0f));
    }
    // Two tanks side by side: equal left edges sort by slot.
    world.tanks[23].position = world.tanks[22].position + Vec3{0.0f, 8.0f, 0.0f};
    open_tank_index(world);
    for (int step = 0; step < 60; ++step) {
        for (std::size_t slot = 0; slot < world.tanks.size(); ++slot) {
            Tank& tank = world.tanks[slot];
            const int pick = int(rng.between(0, 20));
            if (pick == 0) {
                tank.position.x += float(rng.between(0, 60)) - 30.0f;
            } else if (pick == 1) {
                tank.rotation = test::yaw_rotation(float(rng.between(0, 360)));
            } else if (pick == 2 && step % 20 == 7) {
                tank.position.x = nan;
            } else if (pick == 3 && !(tank.position.x == tank.position.x)) {
                tank.position.x = float(rng.between(0, 70));
            } else if (pick > 4) {
                tank.position.x += (float(rng.between(0, 100)) - 50.0f) * 0.01f;
            }
            reindex_tank(world, slot);
        }
        const TankIndex refiled = world.tank_index;
        close_tank_index(world);
        open_tank_index(world);
        const TankIndex& fresh = world.tank_index;
        SCOPED_TRACE(step);
        ASSERT_EQ(refiled.sweep.size(), fresh.sweep.size());
        for (std::size_t i = 0; i < fresh.sweep.size(); ++i) {
            ASSERT_EQ(refiled.sweep[i].slot, fresh.sweep[i].slot) << i;
            ASSERT_EQ(std::memcmp(&refiled.sweep[i].min_x, &fresh.sweep[i].min_x, sizeof(float)),
                      0);
        }
        ASSERT_EQ(refiled.unbounded.size(), fresh.unbounded.size());
        ASSERT_EQ(refiled.boxes.size(), fresh.boxes.size());
        ASSERT_EQ(std::memcmp(refiled.boxes.data(), fresh.boxes.data(),
                              fresh.boxes.size() * sizeof(Bounds)),
                  0);
    }
    close_tank_index(world);
}

}  // namespace
}  // namespace kr::game
