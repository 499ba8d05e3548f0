#include "game/static_grid.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "game/world.h"
#include "support/terrain_gen.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The colliders whose box overlaps, by testing each one in turn.
std::vector<std::size_t> scanned(const World& world, const Bounds& query) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < world.statics.size(); ++i) {
        if (bounds_overlap(world.statics[i].box, query)) {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<std::size_t> searched(const World& world, const Bounds& query) {
    std::vector<std::size_t> out;
    visit_statics_in_box(world, query, [&](std::size_t i) { out.push_back(i); });
    return out;
}

StaticCollider collider_with_box(const Bounds& box) {
    StaticCollider collider;
    collider.box = box;
    return collider;
}

float coordinate(test::SplitMix64& rng) {
    return static_cast<float>(rng.between(0, 40000)) * 0.05f - 1000.0f;
}

// A random box somewhere in a 2 km square, from a point to 200 m across,
// clustered and overlapping like a map's props.
Bounds random_box(test::SplitMix64& rng) {
    const Vec3 at{coordinate(rng), coordinate(rng),
                  static_cast<float>(rng.between(0, 400)) * 0.1f - 20.0f};
    const float size = rng.between(0, 9) == 0 ? static_cast<float>(rng.between(0, 4000)) * 0.05f
                                              : static_cast<float>(rng.between(0, 300)) * 0.05f;
    return {at, at + Vec3{size, size * 0.7f, size * 0.3f}};
}

// Boxes a grid cannot place or that reach past it: what the full scan finds
// for them must still be found.
const std::vector<Bounds>& odd_boxes() {
    static const std::vector<Bounds> boxes = {
        {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}},
        {{kNaN, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{5.0f, 5.0f, 0.0f}, {4.0f, 6.0f, 1.0f}},
        {{-kInf, -3.0f, 0.0f}, {-900.0f, 3.0f, 1.0f}},
        {{800.0f, -kInf, -kInf}, {kInf, kInf, kInf}},
        {{2000.0f, 2000.0f, 0.0f}, {2001.0f, 2001.0f, 1.0f}},
    };
    return boxes;
}

std::vector<Bounds> random_queries(test::SplitMix64& rng) {
    std::vector<Bounds> queries;
    for (int i = 0; i < 600; ++i) {
        queries.push_back(random_box(rng));
    }
    queries.insert(queries.end(), odd_boxes().begin(), odd_boxes().end());
    queries.push_back({{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}});
    queries.push_back({{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}});
    queries.push_back({{-5000.0f, -5000.0f, -50.0f}, {-4000.0f, -4000.0f, 50.0f}});
    return queries;
}

template <typename T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What a search reads in place of each collider: its box, its centre, half
// its mesh's extent (zero without a mesh) and its axes, bit for bit as taken
// from the collider now.
void expect_kept_facts_fresh(const World& world) {
    const StaticGrid& grid = current_static_grid(world);
    ASSERT_EQ(grid.boxes.size(), world.statics.size());
    ASSERT_EQ(grid.steering.size(), world.statics.size());
    for (std::size_t i = 0; i < world.statics.size(); ++i) {
        const StaticCollider& collider = world.statics[i];
        const StaticSteering& kept = grid.steering[i];
        EXPECT_TRUE(same_bits(grid.boxes[i], collider.box)) << i;
        EXPECT_TRUE(same_bits(kept.centre, (collider.box.min + collider.box.max) * 0.5f)) << i;
        const Vec3 half =
            collider.mesh ? (collider.mesh->bounds.max - collider.mesh->bounds.min) * 0.5f : Vec3{};
        EXPECT_TRUE(same_bits(kept.half, half)) << i;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(same_bits(kept.axes[axis], collider.transform[axis])) << i;
        }
    }
}

// The boxes and steering facts kept beside the grid follow colliders added
// one by one and a list replaced whole, turned placements and a collider
// without a mesh among them.
TEST(StaticGrid, KeepsEachCollidersFactsAsTheyAreNow) {
    World world;
    expect_kept_facts_fresh(world);
    add_static_collider(world, test::box_mesh({-1.0f, -2.0f, 0.0f}, {3.0f, 1.0f, 2.5f}),
                        test::translation({10.0f, -4.0f, 1.0f}));
    expect_kept_facts_fresh(world);
    const RotationMatrix turn = test::yaw_rotation(37.0f);
    add_static_collider(world, test::box_mesh({0.1f, 0.2f, 0.3f}, {7.7f, 0.9f, 1.3f}),
                        {turn[0], turn[1], turn[2], Vec3{-3.3f, 8.1f, 0.7f}});
    world.statics.push_back(collider_with_box({{-1.5f, 2.0f, 0.0f}, {4.25f, 3.0f, 1.0f}}));
    expect_kept_facts_fresh(world);

    std::vector<StaticCollider> replaced;
    replaced.push_back(collider_with_box({{100.0f, 100.0f, 0.0f}, {101.0f, 103.0f, 1.0f}}));
    replaced.push_back(world.statics[1]);
    world.statics = std::move(replaced);
    expect_kept_facts_fresh(world);
}

// Every search of a generated scene, however many colliders it has, finds
// exactly the colliders the full scan does, in the same order, while a
// small box finds far fewer candidates than there are colliders.
TEST(StaticGrid, FindsWhatTheFullScanFinds) {
    test::SplitMix64 rng(0x5eed);
    for (const std::size_t count : {0u, 1u, 7u, 120u, 700u, 5000u}) {
        World world;
        for (std::size_t i = 0; i < count; ++i) {
            world.statics.push_back(collider_with_box(random_box(rng)));
        }
        if (count >= 7) {
            for (const Bounds& odd : odd_boxes()) {
                world.statics.push_back(collider_with_box(odd));
            }
        }
        for (const Bounds& query : random_queries(rng)) {
            ASSERT_EQ(searched(world, query), scanned(world, query))
                << count << " colliders, query " << query.min.x << " " << query.min.y << " "
                << query.max.x << " " << query.max.y;
        }
        if (count == 120) {
            std::size_t candidates = 0;
            const Bounds small{{-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f}};
            visit_static_candidates(world.static_grid, small, [&](std::size_t) { ++candidates; });
            EXPECT_LT(candidates, world.statics.size() / 4);
        }
    }
}

// A collider added after a search, and a world copied or given other
// statics, are searched as they are now.
TEST(StaticGrid, FollowsTheStaticsWhenTheyChange) {
    const Bounds query{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    World world;
    world.statics.push_back(collider_with_box({{-50.0f, -50.0f, 0.0f}, {-40.0f, -40.0f, 1.0f}}));
    world.statics.push_back(collider_with_box({{40.0f, 40.0f, 0.0f}, {50.0f, 50.0f, 1.0f}}));
    EXPECT_EQ(searched(world, query), std::vector<std::size_t>{});

    world.statics.push_back(collider_with_box({{0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f}}));
    EXPECT_EQ(searched(world, query), std::vector<std::size_t>{2});

    World copy = world;
    copy.statics.push_back(collider_with_box({{-1.0f, -1.0f, -1.0f}, {2.0f, 2.0f, 2.0f}}));
    EXPECT_EQ(searched(copy, query), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(searched(world, query), std::vector<std::size_t>{2});

    // Same length, other boxes: the copy's grid is not the one searched.
    World other;
    other.statics = {collider_with_box({{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}),
                     collider_with_box({{100.0f, 100.0f, 0.0f}, {101.0f, 101.0f, 1.0f}}),
                     collider_with_box({{-100.0f, 0.0f, 0.0f}, {-99.0f, 1.0f, 1.0f}})};
    EXPECT_EQ(searched(other, query), std::vector<std::size_t>{0});
    world = other;
    EXPECT_EQ(searched(world, query), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace kr::game
