#include "render/detail_level.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/globals.h"

namespace kr::render {
namespace {

// With the camera at the origin, pixel scale 1 and an instance at distance 1
// with unit scale, the projected size is the radius times detail_adjust.
std::uint32_t level_at(float projected, std::vector<float> sizes, std::int32_t smallest_level,
                       DetailSettings settings = {}, float smallest_size = 0.0f) {
    ShapeLodInfo lod;
    lod.detail_sizes = std::move(sizes);
    lod.radius = projected;
    lod.smallest_visible_size = smallest_size;
    lod.smallest_visible_level = smallest_level;
    Mat4 at_one = kIdentity;
    at_one[13] = 1.0f;
    return choose_detail_level(lod, at_one, {0, 0, 0}, 1.0f, settings);
}

TEST(ChooseDetailLevel, TheFirstSizeExceededWinsUpToTheLastBuiltLevel) {
    struct Case {
        float projected;
        std::vector<float> sizes;
        std::int32_t smallest_level;
        std::uint32_t level;
    };
    const Case cases[] = {
        {150, {100, 40, -1}, 2, 0}, {50, {100, 40, -1}, 2, 1},
        {10, {100, 40, -1}, 2, 1},   // the negative size stops the scan; the cap is level 1
        {100, {100, 40, 10}, 2, 1},  // equal does not exceed: the next level
        {5, {100, 40, 10}, 2, 2},   {5, {100, 40, 10}, 1, 1},  // cut at the smallest visible level
        {5, {100, 40, 10}, -1, 0},  {5, {}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.projected << ", " << c.sizes.size()
                                          << " levels, smallest level " << c.smallest_level);
        EXPECT_EQ(level_at(c.projected, c.sizes, c.smallest_level), c.level);
    }
}

TEST(ChooseDetailLevel, SkippedLevelsAreAFloorBelowTheSmallestVisibleLevel) {
    const std::vector<float> sizes = {100, 40, 10};
    EXPECT_EQ(level_at(500, sizes, 2, {1.0f, 1}), 1u);
    EXPECT_EQ(level_at(500, sizes, 2, {1.0f, 8}), 2u);
    EXPECT_EQ(level_at(500, sizes, 0, {1.0f, 1}), 0u);
    // detail_adjust scales the projected size.
    EXPECT_EQ(level_at(50, sizes, 2, {2.5f, 0}), 0u);
}

TEST(ChooseDetailLevel, AFarShapeKeepsItsLowestVisibleLevel) {
    // Projected 1 is below the smallest visible size: taken as 30.01 it
    // exceeds the level-2 size 10; taken as 50.01 it exceeds the level-1 40.
    EXPECT_EQ(level_at(1, {100, 40, 10}, 2, {}, 30.0f), 2u);
    EXPECT_EQ(level_at(1, {100, 40, 10}, 2, {}, 50.0f), 1u);
}

TEST(ChooseDetailLevel, DistanceIsMeasuredInTheInstancesScale) {
    ShapeLodInfo lod;
    lod.detail_sizes = {100, 40, 10};
    lod.radius = 1.0f;
    lod.smallest_visible_level = 2;
    Mat4 m = kIdentity;
    m[12] = 30.0f;                                                       // 30 away along x
    EXPECT_EQ(choose_detail_level(lod, m, {0, 0, 0}, 1500.0f, {}), 1u);  // size 50
    m[0] = 3.0f;  // three times larger: as if 10 away
    EXPECT_EQ(choose_detail_level(lod, m, {0, 0, 0}, 1500.0f, {}), 0u);  // size 150
    // A zero scale divides by 0.001, not by 0.
    Mat4 flat = kZero;
    flat[12] = 0.002f;
    flat[15] = 1.0f;
    lod.radius = 0.1f;  // 1000 x 0.1 / max(0.002 / 0.001, 0.001) = 50
    EXPECT_EQ(choose_detail_level(lod, flat, {0, 0, 0}, 1000.0f, {}), 1u);
    // A NaN column length is ignored: the scale is 3, so size 5000, not the
    // smallest visible size a NaN distance would give.
    m[1] = std::numeric_limits<float>::quiet_NaN();
    m[0] = 0.0f;
    m[5] = 3.0f;
    EXPECT_EQ(choose_detail_level(lod, m, {0, 0, 0}, 500000.0f, {}), 0u);
}

TEST(LodPixelScale, FollowsTheViewport) {
    EXPECT_NEAR(lod_pixel_scale(640, 480, 90), 240.0f, 1e-3f);
    EXPECT_NEAR(lod_pixel_scale(1280, 720, 60), 2.0f * 360.0f / std::tan(0.5235988f), 1e-2f);
}

TEST(StaticLodPass, RegroupsInstancesByLevelIntoContiguousRuns) {
    ShapeLodInfo cube;
    cube.detail_sizes = {100, 10};
    cube.radius = 1.0f;
    cube.smallest_visible_level = 1;
    cube.first_instance = 0;
    cube.end_instance = 4;  // one index past the list: skipped
    ShapeLodInfo rock = cube;
    rock.detail_sizes = {};
    rock.first_instance = 2;
    rock.end_instance = 3;
    const auto placed = [](float x) {
        ShapeInstance i;
        i.model[12] = x;
        return i;
    };
    // Pixel scale 1000: x 5 gives size 200 (level 0), x 50 gives 20 (level 1).
    const std::vector<ShapeInstance> instances = {placed(50), placed(5), placed(5)};
    const ShapeDrawLists lists = {{{0, 1}, {2}}, {{3}}};
    const std::vector<ShapeLodInfo> lod = {cube, rock};
    const StaticLodFrame f = static_lod_pass(lod, lists, instances, {0, 0, 0}, 1000.0f, {});
    ASSERT_EQ(f.instances.size(), 4u);
    EXPECT_EQ(f.instances[0].model[12], 5.0f);
    EXPECT_EQ(f.instances[1].model[12], 5.0f);
    EXPECT_EQ(f.instances[2].model[12], 50.0f);
    EXPECT_EQ(f.draws, (std::vector<StaticDraw>{{0, 0, 2}, {1, 0, 2}, {2, 2, 3}, {3, 3, 4}}));
}

// A camera at the origin looking along +y with a 90-degree view: an instance
// is left out only when the reach of its shape, grown by what its transform
// can stretch (up to the square root of three times its scale), lies wholly
// beyond a side of the view; a shape of unknown reach is always drawn.
TEST(StaticLodPass, InstancesThatCannotReachTheViewAreLeftOut) {
    ShapeLodInfo rock;
    rock.radius = 1.0f;
    rock.first_instance = 0;
    rock.end_instance = 5;
    rock.reach = 1.0f;
    ShapeLodInfo unknown = rock;
    unknown.first_instance = 5;
    unknown.end_instance = 6;
    unknown.reach = -1.0f;
    const auto placed = [](float x, float y, float scale) {
        ShapeInstance i;
        i.model[0] = i.model[5] = i.model[10] = scale;
        i.model[12] = x;
        i.model[13] = y;
        return i;
    };
    const std::vector<ShapeInstance> instances = {
        placed(0, 10, 1),      // ahead
        placed(0, -10, 1),     // behind
        placed(14, 10, 1),     // 2.83 beyond the right side
        placed(10.5f, 10, 1),  // crossing the right side
        placed(14, 10, 2),     // as far out, but twice the size
        placed(0, -10, 1),     // behind, of unknown reach
    };
    const ShapeDrawLists lists = {{{0}}, {{1}}};
    const std::vector<ShapeLodInfo> lod = {rock, unknown};
    const Mat4 view = view_projection({{0, 0, 0}, 0.0f, 0.0f}, 1.0f, 0.1f, 1000.0f, 90.0f);
    const StaticLodFrame f = static_lod_pass(lod, lists, instances, {0, 0, 0}, 1.0f, {}, view);
    std::vector<std::array<float, 2>> kept;
    for (const ShapeInstance& i : f.instances) {
        kept.push_back({i.model[12], i.model[13]});
    }
    EXPECT_EQ(kept, (std::vector<std::array<float, 2>>{{0, 10}, {10.5f, 10}, {14, 10}, {0, -10}}));
    EXPECT_EQ(f.draws, (std::vector<StaticDraw>{{0, 0, 3}, {1, 3, 4}}));
}

TEST(BlendOrder, FarthestFirstEqualsInCollectionOrderAmongTheSprites) {
    std::vector<BlendItem> items = {
        {0, 0, 5.0f, 0}, {1, 0, 9.0f, 1}, {0, 1, 5.0f, 2}, {2, 1, 5.0f, 3}, {0, 0, 1.0f, 4},
    };
    sort_blend_items(items);
    std::vector<std::uint32_t> order;
    for (const auto& i : items) {
        order.push_back(i.instance);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 0, 2, 3, 4}));

    // Sprite batches at 20, 9 and 0.5: the one at 20 goes before everything,
    // the one at exactly 9 after the item at 9, the near one last.
    const std::vector<float> sprites = {20.0f, 9.0f, 0.5f};
    const std::vector<BlendItem> two = {items[0], items[4]};
    const auto steps = blend_draw_order(two, sprites);
    const std::vector<BlendStep> want = {SpriteRun{0, 1}, two[0], SpriteRun{1, 2}, two[1],
                                         SpriteRun{2, 3}};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(blend_draw_order({}, sprites), (std::vector<BlendStep>{SpriteRun{0, 3}}));
}

}  // namespace
}  // namespace kr::render
