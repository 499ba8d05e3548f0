/*
 * Checks the sprites built for flying projectiles: a trail behind the flight, a glow at the
 * exhaust and the projectile's own picture. A test sets the shared projectile parameters first,
 * then spawns with add(), adjusts the returned entry and reads the list from sprites().
 * Parameters, world and clock live in the fixture, so a loop over cases empties the projectile
 * list before it spawns the next one. List order matters because sprites are picked by index: the
 * trail runs from its far end towards the projectile, and the glow comes before the own sprite.
 */
#include "engine/scene/projectile_sprites.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/vec.h"
#include "game/world.h"
#include "support/expect_near.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using game::Vec3;
using test::expect_near;

class ProjectileSprites : public ::testing::Test {
protected:
    void SetUp() override {
        game.world = game::new_world(std::nullopt);
        // Resource paths resolve under asset_root, and those starting with "./" under mission_dir,
        // so the two folders must differ for the tests to tell them apart.
        game.asset_root = "/assets";
        game.mission_dir = "/assets/missions";
        def = test::projectile_named("Rocket");
        def->resource = "fx/rocket.png";
        def->sprite_scale = 2.0f;
    }

    // Spawns from def as it stands, so set def's fields before calling. Setting the previous
    // position to the launch point makes the drawn position the same at every alpha until a test
    // overwrites it. The reference is to the world's own entry, so changes made through it reach
    // the next sprites() call.
    game::Projectile& add(const Vec3& at, const Vec3& velocity) {
        const game::EntityId id =
            game::spawn_projectile(game.world, def, at, velocity, std::nullopt, 1.0f);
        game::Projectile& p = *game::find_projectile(game.world, id);
        p.previous_position = at;
        return p;
    }

    std::vector<render::SpriteInstance> sprites(float alpha = 1.0f) {
        return build_projectile_sprites(game, alpha);
    }

    Game game;
    std::shared_ptr<game::ProjectileParams> def;
};

TEST_F(ProjectileSprites, TrailGrowsWithTheDistanceFlownUpToItsLength) {
    def->trail_length = 4.0f;
    def->display_shape = "models/rocket.dts";
    struct Case {
        const char* name;
        std::int64_t flown_ms;
        float alpha;
        float length;
    };
    // Length is flight time times speed (10), cut off at trail_length. Flight time includes
    // alpha's share of a 32 ms step: 32 ms flown plus 0.5 * 32 ms is 0.048 s, which gives 0.48
    // units. 1000 ms would give 10 units and is cut to 4.
    const Case cases[] = {
        {"launched this very step at alpha 0", 0, 0.0f, 0.0f},
        {"a step and a half", 32, 0.5f, (0.016f + 0.032f) * 10.0f},
        {"farther than the trail", 1000, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.world.projectiles.clear();
        game.world.clock_ms = 5000;
        game::Projectile& p = add({1.0f, 2.0f, 3.0f}, {0.0f, 10.0f, 0.0f});
        p.spawn_ms = 5000 - c.flown_ms;
        const std::vector<render::SpriteInstance> list = sprites(c.alpha);
        // Five trail sprites and no own sprite: the display shape draws it.
        ASSERT_EQ(list.size(), 5u);
        // Farthest sprite first. With a as the fraction along the trail, size is 1 - 0.6 * a and
        // opacity 0.8 - 0.7 * a: the far end (a = 1) has 0.4 and 0.1, the nearest sprite (a = 0.2)
        // has 0.88 and 0.66. The odd last digits are the rounded float results, needed because
        // these values are compared exactly.
        const float along[] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
        const float size[] = {0.39999998f, 0.52f, 0.64f, 0.76f, 0.88f};
        const float alpha[] = {0.1f, 0.23999998f, 0.37999997f, 0.52000004f, 0.66f};
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const render::SpriteInstance& s = list[i];
            // With length 0 the five sprites are still listed, all stacked on the projectile.
            expect_near(s.position, Vec3{1.0f, 2.0f - c.length * along[i], 3.0f}, 1e-5f);
            // The factor 2 is the fixture's sprite_scale.
            EXPECT_EQ(s.size, 2.0f * size[i]);
            EXPECT_EQ(s.colour, (std::array<float, 4>{1.0f, 0.8f, 0.45f, alpha[i]}));
            EXPECT_TRUE(s.additive);
            EXPECT_EQ(s.orientation, 0u);
            EXPECT_EQ(s.rotation, 0.0f);
            EXPECT_EQ(s.offset, 0.0f);
            EXPECT_EQ(std::filesystem::path(s.texture_path),
                      std::filesystem::path("/assets/fx/rocket.png"));
        }
    }
}

TEST_F(ProjectileSprites, RestingProjectileGlowsBelowItselfWithoutATrail) {
    def->trail_length = 4.0f;
    def->exhaust_glow = "./glow.png";
    def->exhaust_glow_size = 1.5f;
    def->exhaust_offset = 0.7f;
    game::Projectile& p = add({4.0f, 0.0f, 2.0f}, {});
    // Has to follow add(), which sets the previous position to the launch point. With x going from
    // 0 to 4, alpha 0.25 draws at x = 1. Zero velocity gives no direction for a trail, and the
    // exhaust offset then goes straight down: 2 - 0.7 = 1.3.
    p.previous_position = {0.0f, 0.0f, 2.0f};
    const std::vector<render::SpriteInstance> list = sprites(0.25f);
    ASSERT_EQ(list.size(), 2u);
    // Drawn a quarter of the way from the previous step's position.
    expect_near(list[0].position, Vec3{1.0f, 0.0f, 1.3f}, 1e-6f);
    // The mission's own picture, from the mission's folder.
    EXPECT_EQ(std::filesystem::path(list[0].texture_path),
              std::filesystem::path("/assets/missions/glow.png"));
    EXPECT_EQ(list[0].colour, (std::array<float, 4>{1.0f, 0.8f, 0.45f, 1.0f}));
    EXPECT_TRUE(list[0].additive);
    // The own sprite last: white, blended normally, at the sprite scale.
    expect_near(list[1].position, Vec3{1.0f, 0.0f, 2.0f}, 1e-6f);
    EXPECT_EQ(list[1].size, 2.0f);
    EXPECT_EQ(list[1].colour, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(list[1].additive);
}

TEST_F(ProjectileSprites, GlowFlickersWithinAFifthOfItsSize) {
    def->exhaust_glow = "fx/glow.png";
    def->exhaust_glow_size = 3.0f;
    // Keeps the own sprite out of the list; its size of 2 would fall below the glow's lower limit
    // of 2.4 and spoil the minimum.
    def->display_shape = "models/rocket.dts";
    for (int i = 0; i < 8; ++i) {
        add({}, {0.0f, 5.0f, 0.0f});
    }
    float smallest = 10.0f;
    float largest = 0.0f;
    for (std::int64_t clock = 0; clock < 20000; clock += 32) {
        game.world.clock_ms = clock;
        for (const render::SpriteInstance& s : sprites(0.5f)) {
            smallest = std::min(smallest, s.size);
            largest = std::max(largest, s.size);
        }
    }
    // The glow size is 3, so sizes must stay within 2.4 to 3.6, yet go below 2.7 and above 3.3 at
    // some time in the run.
    EXPECT_GE(smallest, 0.8f * 3.0f);
    EXPECT_LE(largest, 1.2f * 3.0f);
    // It does flicker, and projectiles flicker apart.
    EXPECT_LT(smallest, 0.9f * 3.0f);
    EXPECT_GT(largest, 1.1f * 3.0f);
    // The projectiles share parameters, position and velocity, and the clock stands still here, so
    // a difference in size has to come from the single projectile.
    const std::vector<render::SpriteInstance> list = sprites(0.0f);
    EXPECT_NE(list[0].size, list[1].size);
    // Behind the flight, the exhaust offset back (0 here).
    expect_near(list[0].position, Vec3{}, 0.0f);
}

TEST_F(ProjectileSprites, SomeProjectilesGetNoSprites) {
    def->trail_length = 4.0f;
    def->exhaust_glow = "fx/glow.png";
    def->exhaust_glow_size = 1.0f;
    struct Case {
        const char* name;
        const char* resource;
        const char* glow;
        float glow_size;
        bool exploded;
        bool removed;
        std::size_t count;
    };
    // A full list is five trail sprites, one glow and one own sprite. Trail and own sprite both
    // use the resource picture, so a resource that resolves outside the assets takes away six and
    // leaves the glow. An empty resource or a shape resource drops the glow as well.
    const Case cases[] = {
        {"trail, glow and own sprite", "fx/rocket.png", "fx/glow.png", 1.0f, false, false, 7},
        {"exploded", "fx/rocket.png", "fx/glow.png", 1.0f, true, false, 0},
        {"removed", "fx/rocket.png", "fx/glow.png", 1.0f, false, true, 0},
        {"a shape resource", "models/rocket.dts", "fx/glow.png", 1.0f, false, false, 0},
        {"a shape resource in capitals", "MODELS/ROCKET.DTS", "fx/glow.png", 1.0f, false, false, 0},
        {"no resource", "", "fx/glow.png", 1.0f, false, false, 0},
        {"glow size 0", "fx/rocket.png", "fx/glow.png", 0.0f, false, false, 6},
        {"no glow picture", "fx/rocket.png", "", 1.0f, false, false, 6},
        {"a resource outside the assets: the glow only", "../rocket.png", "fx/glow.png", 1.0f,
         false, false, 1},
        {"a glow on a drive of its own", "fx/rocket.png", "C:/glow.png", 1.0f, false, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.world.projectiles.clear();
        def->resource = c.resource;
        def->exhaust_glow = c.glow;
        def->exhaust_glow_size = c.glow_size;
        game::Projectile& p = add({}, {0.0f, 10.0f, 0.0f});
        p.spawn_ms = -1000;
        p.removed = c.removed;
        if (c.exploded) {
            p.state = game::ProjectileExplodedAt{0};
        }
        EXPECT_EQ(sprites().size(), c.count);
    }
}

TEST_F(ProjectileSprites, NoWorldObjectsNoSprites) {
    EXPECT_TRUE(sprites().empty());
}

}  // namespace
}  // namespace kr::engine
