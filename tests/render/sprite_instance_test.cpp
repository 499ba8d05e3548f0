/*
 * Follows sprites from loose instances to draw ranges. build_sprite_frame drops what cannot show,
 * looks up textures, orders the rest by distance and leaves six vertices and one batch record per
 * kept sprite; merge_sprite_draws then joins neighbouring records into draws. The frame tests look
 * along +y, so right is +x and up is +z, and a sprite's size and centre can be read back from its
 * vertices. TextureTable records the lookups, which tells a sprite dropped before its lookup from
 * one dropped after it.
 */
#include "render/sprite_instance.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::render {
namespace {

SpriteInstance sprite_at(const Vec3& position, const char* texture = "/fx/a.png") {
    SpriteInstance s;
    s.texture_path = texture;
    s.position = position;
    return s;
}

// Every path has a texture, numbered in the order first asked for.
struct TextureTable {
    std::vector<std::string> paths;
    std::vector<std::string> asked;
    std::optional<std::size_t> operator()(const std::string& path) {
        // Recorded before the missing check, so a failed lookup still shows in asked while taking
        // no number in paths.
        asked.push_back(path);
        if (path.ends_with("/missing.png")) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (paths[i] == path) {
                return i;
            }
        }
        paths.push_back(path);
        return paths.size() - 1;
    }
};

SpriteFrame frame_of(std::vector<std::vector<SpriteInstance>> lists, TextureTable& textures,
                     const Vec3& camera = {}) {
    SpriteFrame frame;
    // The table is captured by reference: the caller reads asked after the frame is built, and a
    // copy would lose it.
    build_sprite_frame(frame, lists, camera, {0.0f, 1.0f, 0.0f},
                       [&](const std::string& p) { return textures(p); });
    return frame;
}

TEST(SpriteFrame, SortsFarthestFirstAndKeepsTiesInListOrder) {
    // A sort that does not keep ties may still leave a short list in order, so the longer list is
    // the stronger check.
    for (const int count : {5, 25}) {
        SCOPED_TRACE(count);
        std::vector<SpriteInstance> list;
        for (int i = 0; i < count; ++i) {
            // Distances 0, 1, 2 repeating, so each distance has ties.
            SpriteInstance s = sprite_at({static_cast<float>(i % 3), 0.0f, 0.0f});
            // Sizes run 1, 2, 3 and so on, so size minus 1 is the list index.
            s.size = 1.0f + static_cast<float>(i);  // tells the sprites apart
            list.push_back(s);
        }
        TextureTable textures;
        const SpriteFrame frame = frame_of({list}, textures);
        ASSERT_EQ(frame.batches.size(), static_cast<std::size_t>(count));
        ASSERT_EQ(frame.vertices.size(), static_cast<std::size_t>(count) * 6);
        std::vector<int> order;
        for (std::size_t b = 0; b < frame.batches.size(); ++b) {
            // The first vertex lies half the size left of and below the centre.
            const float x = frame.vertices[b * 6].position[0];
            // The centres lie at z 0, so the first vertex's z is minus half the size. Sprite 4 has
            // size 5 and centre x 1: its first vertex is at x -1.5, z -2.5, which gives back size
            // 5, index 4 and centre -1.5 + 2.5 = 1.
            const float size = 2.0f * std::fabs(frame.vertices[b * 6].position[2]);
            const int index = static_cast<int>(std::lround(size)) - 1;
            EXPECT_FLOAT_EQ(x + size * 0.5f, static_cast<float>(index % 3));
            order.push_back(index);
        }
        // For five sprites the distances are 0, 1, 2, 0, 1, so the wanted order is 2, 1, 4, 0, 3.
        std::vector<int> want;
        for (const int d : {2, 1, 0}) {
            for (int i = 0; i < count; ++i) {
                if (i % 3 == d) {
                    want.push_back(i);
                }
            }
        }
        EXPECT_EQ(order, want);
        // The sprites all lie at y 0, level with the camera along its view, so 2 is the straight
        // distance to the sprite and not its depth.
        EXPECT_EQ(frame.batches[0].distance, 2.0f);
    }
}

TEST(SpriteFrame, LeavesOutEmptyAndTransparentSpritesBeforeTheTextureAndMissingTextures) {
    SpriteInstance no_size = sprite_at({}, "/fx/size.png");
    no_size.size = 0.0f;
    SpriteInstance no_alpha = sprite_at({}, "/fx/alpha.png");
    no_alpha.colour[3] = 0.0f;
    const SpriteInstance missing = sprite_at({}, "/fx/missing.png");
    const SpriteInstance kept = sprite_at({}, "/fx/kept.png");
    TextureTable textures;
    const SpriteFrame frame = frame_of({{no_size, no_alpha}, {missing, kept}}, textures);
    // The first list's sprites never reach the lookup. The missing texture is asked for but gets
    // no number, so the kept sprite has texture 0.
    EXPECT_EQ(textures.asked, (std::vector<std::string>{"/fx/missing.png", "/fx/kept.png"}));
    ASSERT_EQ(frame.batches.size(), 1u);
    EXPECT_EQ(frame.batches[0].texture, 0u);
}

TEST(SpriteVertices, SoftnessFollowsTheSizeOfCameraFacingSpritesOnly) {
    struct Case {
        float size;
        std::uint32_t orientation;
        float softness;
    };
    // The camera-facing values fit a tenth of the size held between 0.15 and 4: size 0.5 would
    // give 0.05 and is raised, size 100 would give 10 and is cut. Orientations 1 and 7 get no
    // softness at any size tried here.
    const Case kCases[] = {
        {0.5f, 0, 0.15f}, {10.0f, 0, 1.0f}, {100.0f, 0, 4.0f}, {10.0f, 1, 0.0f}, {10.0f, 7, 0.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        SpriteInstance s = sprite_at({});
        s.size = c.size;
        s.orientation = c.orientation;
        s.normal = {0, 0, 1};
        const auto six = sprite_vertices(s, {0, -5, 0}, {1, 0, 0}, {0, 0, 1});
        for (const SpriteVertex& v : six) {
            EXPECT_FLOAT_EQ(v.softness, c.softness);
        }
    }
}

TEST(SpriteVertices, AZeroNormalFacesMinusY) {
    SpriteInstance s = sprite_at({10, 20, 30});
    s.orientation = 1;
    s.size = 2.0f;
    // R = (-1, 0, 0), U = (0, 0, 1): the first corner is C - U - R.
    const auto six = sprite_vertices(s, {}, {1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(six[0].position, (std::array<float, 3>{11, 20, 29}));
    EXPECT_EQ(six[0].uv, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(six[1].position, (std::array<float, 3>{11, 20, 31}));
    EXPECT_EQ(six[2].position, (std::array<float, 3>{9, 20, 31}));
    EXPECT_EQ(six[2].uv, (std::array<float, 2>{1, 1}));
    EXPECT_EQ(six[5].position, (std::array<float, 3>{9, 20, 29}));
    EXPECT_EQ(six[5].uv, (std::array<float, 2>{1, 0}));
    // The quad is two triangles, corners 0, 1, 2 and 0, 2, 5, so the two shared corners must match
    // in all their fields.
    EXPECT_EQ(six[3], six[0]);
    EXPECT_EQ(six[4], six[2]);
}

TEST(SpriteVertices, RotationOffsetAndColour) {
    SpriteInstance s = sprite_at({0, 10, 0});
    s.size = 2.0f;
    // The float nearest to a quarter turn has a cosine that is not quite zero, so the corner below
    // is compared within a tolerance.
    s.rotation = static_cast<float>(std::numbers::pi / 2);
    s.offset = 4.0f;
    s.colour = {0.5f, 2.0f, -1.0f, 1.5f};
    const auto [right, up] = sprite_camera_axes({0, 1, 0});
    EXPECT_EQ(right, (Vec3{1, 0, 0}));
    EXPECT_EQ(up, (Vec3{0, 0, 1}));
    const auto six = sprite_vertices(s, {0, 0, 0}, right, up);
    // Moved 4 units toward the camera; a quarter turn makes R' = U and
    // U' = -R, so the first corner C - hU' - hR' is C + R - U.
    EXPECT_NEAR(six[0].position[0], 1.0f, 1e-6f);
    EXPECT_NEAR(six[0].position[1], 6.0f, 1e-6f);
    EXPECT_NEAR(six[0].position[2], -1.0f, 1e-6f);
    // Colours are held to 0..1 and converted from sRGB to linear: 2 becomes 1 and -1 becomes 0.
    // The last line of the test covers the straight part of the curve near black, where the power
    // formula does not apply.
    EXPECT_FLOAT_EQ(six[0].colour[0], std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_EQ(six[0].colour[1], 1.0f);
    EXPECT_EQ(six[0].colour[2], 0.0f);
    EXPECT_EQ(six[0].colour[3], 1.0f);
    EXPECT_EQ(srgb_to_linear(0.04f), 0.04f / 12.92f);
}

TEST(SpriteVertices, PlaneSpritesWithoutAUsableUpTakeTheOrthonormalBasis) {
    SpriteInstance s = sprite_at({});
    s.orientation = 2;
    s.size = 2.0f;
    s.normal = {0, 0, 1};
    // The cross product of up and the normal is zero here, and normalizing it would put NaN in the
    // corners.
    s.up = {0, 0, 1};  // along the normal: no side axis
    const auto six = sprite_vertices(s, {0, 0, 5}, {1, 0, 0}, {0, 0, 1});
    // n = +z: sigma 1, a = -1/2, b = 0; R = (0, 1, 0), U = n x R = (-1, 0, 0).
    EXPECT_EQ(six[0].position, (std::array<float, 3>{1, -1, 0}));
}

// The capacity counts vertices, not sprites. 9,000 does not fit in 8,192, so it takes 16,384, and
// the byte count holds only while a SpriteVertex is 40 bytes.
TEST(SpriteBuffer, CapacityIsAPowerOfTwoOfAtLeast1024) {
    EXPECT_EQ(sprite_buffer_capacity(0), 1024u);
    EXPECT_EQ(sprite_buffer_capacity(1024), 1024u);
    EXPECT_EQ(sprite_buffer_capacity(1025), 2048u);
    // 1,500 sprites: 9,000 vertices in 16,384 (655,360 bytes).
    EXPECT_EQ(sprite_buffer_capacity(9000) * sizeof(SpriteVertex), 655360u);
}

TEST(SpriteDraws, NeighboursWithTheSameTextureAndModeMergeIntoOneDraw) {
    // The middle values differ inside a merged pair, so they do not split a draw. Batch 5 matches
    // batch 2 in texture and mode but stays apart, since joining them would draw it ahead of
    // batches 3 and 4 and break the order.
    const std::vector<SpriteBatchRecord> batches = {{0, 9, false}, {0, 8, false}, {0, 7, true},
                                                    {1, 6, true},  {1, 5, true},  {0, 4, true}};
    EXPECT_EQ(merge_sprite_draws(batches, 0, 100),
              (std::vector<SpriteDraw>{
                  {0, 2, 0, false}, {2, 3, 0, true}, {3, 5, 1, true}, {5, 6, 0, true}}));
    // The range is half open and cuts through a pair: batch 3 is drawn without batch 4. In the
    // call above, an end of 100 stops at the six batches there are.
    EXPECT_EQ(merge_sprite_draws(batches, 1, 4),
              (std::vector<SpriteDraw>{{1, 2, 0, false}, {2, 3, 0, true}, {3, 4, 1, true}}));
    EXPECT_TRUE(merge_sprite_draws(batches, 4, 4).empty());
    // A start past both the list and the end yields no draws.
    EXPECT_TRUE(merge_sprite_draws(batches, 7, 3).empty());
}

}  // namespace
}  // namespace kr::render
