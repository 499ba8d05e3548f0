#include "menu/hud_tags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "polygon_extent.h"
#include "support/picture_files.h"
#include "support/recording_painter.h"
#include "support/temp_dir.h"

// Name tags, the lag icon and the radar on the recording painter: a 960 x 720
// screen at one pixel per point unless a test says otherwise.
namespace kr::menu {
namespace {

constexpr Rgba kRed = opaque(0xF5806E);
constexpr Rgba kBlue = opaque(0x3C78FF);

// The radar as the game view fills it.
RadarParams game_radar() {
    return {-2, -1, 8, 8, 260.0f, 0.67f, 0.8f};
}

float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(RadarPoint, CompressesTheDistanceAndTurnsWithTheHeading) {
    const Point centre{66, 65};
    struct Case {
        const char* what;
        Point offset;
        float heading;
        // Expected distance from the centre and direction (0 up, 90 right).
        float radius;
        float bearing;
    };
    const Case kCases[] = {
        // (0.01)^0.335 / 260^0.67 x 51.2: atan2(0, 0) = 0 points up.
        {"at the player", {0, 0}, 0, 0.264f, 0},
        {"at the range", {0, 260}, 0, 51.2f, 0},
        {"far beyond the range", {0, 1000}, 0, 51.2f, 0},
        {"to the right", {260, 0}, 0, 51.2f, 90},
        {"behind", {0, -100}, 0, 51.2f * std::pow(100.0f / 260.0f, 0.67f), 180},
        {"bearing 90 at heading 90", {1, 0}, 90, 51.2f * std::pow(1.0f / 260.0f, 0.67f), 0},
        {"ahead at heading 90", {0, 1}, 90, 51.2f * std::pow(1.0f / 260.0f, 0.67f), -90},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Point p = radar_point(game_radar(), 128, 128, c.heading, c.offset);
        EXPECT_NEAR(distance(p, centre), c.radius, 0.005f);
        const float rad = c.bearing * 0.017453292f;
        EXPECT_NEAR(p.x, centre.x + std::sin(rad) * c.radius, 0.005f);
        EXPECT_NEAR(p.y, centre.y - std::cos(rad) * c.radius, 0.005f);
    }
    // Everything at the range or beyond lies on one rim, to the bit.
    EXPECT_EQ(radar_point(game_radar(), 128, 128, 30, {0, 1000}),
              radar_point(game_radar(), 128, 128, 30, {0, 260}));
    // The centre comes from the halved integer size and the insets.
    const Point odd = radar_point(game_radar(), 129, 127, 0, {0, 0});
    EXPECT_NEAR(odd.x, 66.0f, 1e-4f);
    EXPECT_NEAR(odd.y, 64.0f - 0.264f, 0.005f);
}

class HudRadar : public test::TempDirTest {
protected:
    HudTextures textures;
    test::RecordingPainter painter;

    void SetUp() override {
        TempDirTest::SetUp();
        textures.asset_dir = dir_;
        std::filesystem::create_directories(dir_ / "ui/hud");
        write_square(dir_ / "ui/hud/lagicon.png", 8);
        write_square(dir_ / "ui/hud/radar_base.png", 16);
    }
    static void write_square(const std::filesystem::path& path, std::uint32_t side) {
        test::PngLayout png;
        png.width = side;
        png.height = side;
        png.colour_type = 6;
        png.pixels.assign(side * side * 4, 200);
        write(path, test::png_file(png));
    }
    std::vector<test::ImageCall> images() const { return painter.calls_of<test::ImageCall>(); }
};

TEST_F(HudRadar, BlipsUnderTheBaseImageAtTheirScaledPoints) {
    HudView view;
    RadarView radar;
    radar.params = game_radar();
    radar.heading = 0;
    radar.blips = {{{0, 260}, kRed, false, true},
                   {{260, 0}, kBlue, true, true},
                   {{-260, 0}, kRed, false, false}};
    view.radar = radar;
    draw_radar(painter, textures, view);

    // Q = (960 - 194, 720 - 194); each point from the 128 radar times 1.375.
    const Point q{766, 526};
    const auto at = [&](Point offset) {
        const Point p = radar_point(game_radar(), 128, 128, 0, offset);
        return Point{q.x + 1.375f * p.x, q.y + 1.375f * p.y};
    };
    // Blip size 8: s = 11, dot radius 2.2 (shadow 3.0), ring radius 4.62.
    const auto dots = painter.calls_of<test::CircleFilledCall>();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].centre, at({0, 260}));
    EXPECT_FLOAT_EQ(dots[0].radius, 3.0f);
    EXPECT_EQ(dots[0].fill, (Rgba{0, 0, 0, 150}));
    EXPECT_EQ(dots[1].centre, at({0, 260}));
    EXPECT_FLOAT_EQ(dots[1].radius, 2.2f);
    EXPECT_EQ(dots[1].fill, kRed);
    const auto rings = painter.calls_of<test::CircleCall>();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].centre, at({260, 0}));
    EXPECT_FLOAT_EQ(rings[0].radius, 4.62f);
    EXPECT_FLOAT_EQ(rings[0].width, 3.0f);
    EXPECT_EQ(rings[0].colour, (Rgba{0, 0, 0, 150}));
    EXPECT_FLOAT_EQ(rings[1].radius, 4.62f);
    EXPECT_FLOAT_EQ(rings[1].width, 1.5f);
    EXPECT_EQ(rings[1].colour, kBlue);
    // The centre lies (90.75, 89.375) from Q and the rim 70.4 from it.
    EXPECT_NEAR(distance(at({0, 260}), {q.x + 90.75f, q.y + 89.375f}), 70.4f, 0.01f);

    // The base last, over the blips, 176 high at Q.
    ASSERT_TRUE(std::holds_alternative<test::ImageCall>(painter.calls.back()));
    const auto drawn = images();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, "kr-hud:ui/hud/radar_base.png:176");
    EXPECT_EQ(drawn[0].rect, (Rect{766, 526, 942, 702}));
}

TEST_F(HudRadar, MissingBaseStillDrawsTheBlips) {
    textures.asset_dir = dir_ / "elsewhere";
    HudView view;
    view.radar = RadarView{{{{0, 0}, kRed, false, true}}, 0, game_radar()};
    draw_radar(painter, textures, view);
    EXPECT_EQ(painter.calls_of<test::CircleFilledCall>().size(), 2u);
    EXPECT_TRUE(images().empty());
}

TEST_F(HudRadar, LagIconStandsAboveTheRadarsPlaceWithOrWithoutRadar) {
    HudView view;
    draw_lag_icon(painter, textures, view);
    EXPECT_TRUE(painter.calls.empty());

    view.lagging = true;
    for (const bool with_radar : {false, true}) {
        SCOPED_TRACE(with_radar ? "with radar" : "without radar");
        painter.calls.clear();
        if (with_radar) {
            view.radar = RadarView{{}, 0, game_radar()};
        }
        draw_lag_icon(painter, textures, view);
        const auto drawn = images();
        ASSERT_EQ(drawn.size(), 1u);
        // Its right edge on the radar's, its bottom 4 above the radar's top.
        EXPECT_EQ(drawn[0].rect, (Rect{902, 482, 942, 522}));
        EXPECT_EQ(drawn[0].texture, "kr-hud:ui/hud/lagicon.png:40");
    }
}

// ---- Placement ----

TEST(PlaceNameTags, OverlapWithinOnePointMovesUpAndHiddenBoxesBlockNothing) {
    const Rect a{0, 0, 10, 10};
    struct Case {
        const char* what;
        std::vector<Rect> boxes;
        std::vector<TagPlacement> placed;
    };
    const Case kCases[] = {
        {"one point below moves up, 2 above the top",
         {a, {0, 11, 10, 21}},
         {{true, a}, {true, {0, -12, 10, -2}}}},
        {"1.5 below stays", {a, {0, 11.5f, 10, 21.5f}}, {{true, a}, {true, {0, 11.5f, 10, 21.5f}}}},
        {"one point right moves up", {a, {11, 0, 21, 10}}, {{true, a}, {true, {11, -12, 21, -2}}}},
        {"1.5 right stays", {a, {11.5f, 0, 21.5f, 10}}, {{true, a}, {true, {11.5f, 0, 21.5f, 10}}}},
        {"one point above moves further up",
         {a, {0, -11, 10, -1}},
         {{true, a}, {true, {0, -12, 10, -2}}}},
        // The second box would rise 112 > 2.5 x 10: hidden, and the third,
        // where the second would have gone, keeps its place.
        {"rising beyond 2.5 heights hides, and the hidden box blocks nothing",
         {{0, -100, 10, 10}, a, {0, -112, 10, -102}},
         {{true, {0, -100, 10, 10}}, {false, {0, -112, 10, -102}}, {true, {0, -112, 10, -102}}}},
        // Exactly 2.5 heights is still allowed.
        {"rising 2.5 heights stays visible",
         {{0, -13, 10, 9}, {0, 0, 10, 10}},
         {{true, {0, -13, 10, 9}}, {true, {0, -25, 10, -15}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::vector<TagPlacement> placed = place_name_tags(c.boxes);
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t k = 0; k < placed.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(placed[k].visible, c.placed[k].visible);
            if (c.placed[k].visible) {
                EXPECT_EQ(placed[k].box, c.placed[k].box);
            }
        }
    }
}

TEST(PlaceNameTags, StillOverlappingAfterThreeMovesIsHidden) {
    // Thin boxes on alternate sides, each met only by the box's next
    // position: it rises 1, then 22.6, then 4.1 (27.7 of the 50 allowed).
    std::vector<Rect> boxes = {{10.5f, 21, 20, 21.5f},
                               {-10, -1.6f, -0.5f, -1.5f},
                               {10.5f, -5.7f, 20, -5.6f},
                               {0, 0, 10, 20}};
    std::vector<TagPlacement> placed = place_name_tags(boxes);
    ASSERT_TRUE(placed[3].visible);
    EXPECT_FLOAT_EQ(placed[3].box.y1, -7.7f);
    EXPECT_FLOAT_EQ(placed[3].box.y0, -27.7f);

    // One more that meets only the position after the third move: a fourth
    // move would rise to 47, within the 2.5 heights, but there is none.
    boxes.insert(boxes.begin() + 3, Rect{-10, -25, -0.5f, -24.9f});
    placed = place_name_tags(boxes);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(placed[k].visible) << k;
    }
    EXPECT_FALSE(placed[4].visible);
}

// ---- Drawing the tags ----

NameTag tag_at(Point pixels, float tag_distance, float opacity = 1.0f, Rgba colour = kRed) {
    return {"Ann", {pixels.x, pixels.y}, colour, opacity, tag_distance};
}

// The plates drawn, each as its box.
std::vector<Rect> plates(const test::RecordingPainter& painter) {
    std::vector<Rect> out;
    for (const test::PolygonCall& call : painter.calls_of<test::PolygonCall>()) {
        out.push_back(test::polygon_extent(call));
    }
    return out;
}

TEST(NameTags, NearerStaysFartherMovesUpWithLeaderLineAndIsDrawnBelow) {
    // ppp 2: anchors are pixels, halved into points.
    test::RecordingPainter painter({0, 0, 480, 360}, 2.0f);
    HudView view;
    view.name_tags = {tag_at({400, 300}, 20, 0.5f, kBlue), tag_at({400, 300}, 10)};
    draw_name_tags(painter, view);

    const LaidOutText text = lay_out_hud_text(painter, "Ann", FontFamily::game, 16, kRed);
    const float half_w = (text.width + 10) / 2;
    const float half_h = (text.height + 4) / 2;
    const Rect near{200 - half_w, 150 - half_h, 200 + half_w, 150 + half_h};
    const Rect far{near.x0, near.y0 - 2 - near.height(), near.x1, near.y0 - 2};

    // Farther first, so the nearer lies on top.
    const std::vector<Rect> drawn = plates(painter);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], far);
    EXPECT_EQ(drawn[1], near);
    const auto polygons = painter.calls_of<test::PolygonCall>();
    EXPECT_EQ(polygons[0].fill, fade(kHudPlateFill, 0.425f));
    EXPECT_EQ(polygons[1].fill, fade(kHudPlateFill, 0.85f));

    // Only the moved tag has a line from its bottom centre to the anchor.
    const auto lines = painter.calls_of<test::LineCall>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from, (Point{(far.x0 + far.x1) / 2, far.y1}));
    EXPECT_EQ(lines[0].to, (Point{200, 150}));
    EXPECT_FLOAT_EQ(lines[0].width, 1.0f);
    EXPECT_EQ(lines[0].colour, fade(kBlue, 0.275f));
    ASSERT_TRUE(std::holds_alternative<test::LineCall>(painter.calls[0]));

    // The bars along each box's bottom, and the text 5 in and 2 down with its
    // shadow, snapped to the pixels.
    const auto bars = painter.calls_of<test::RectCall>();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].rect, (Rect{far.x0 + 4, far.y1 - 2, far.x1 - 4, far.y1}));
    EXPECT_EQ(bars[0].fill, fade(kBlue, 0.45f));
    EXPECT_EQ(bars[1].rect, (Rect{near.x0 + 4, near.y1 - 2, near.x1 - 4, near.y1}));
    EXPECT_EQ(bars[1].fill, fade(kRed, 0.9f));
    const auto texts = painter.texts("Ann");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[3].origin, snap_to_pixels(painter, {near.x0 + 5, near.y0 + 2}));
    EXPECT_EQ(texts[3].colour(), kRed);
    EXPECT_EQ(texts[1].colour(), fade(kBlue, 0.5f));
}

TEST(NameTags, EqualDistancesKeepListOrder) {
    test::RecordingPainter painter;
    HudView view;
    view.name_tags = {tag_at({480, 360}, 5, 1.0f, kBlue), tag_at({480, 360}, 5)};
    draw_name_tags(painter, view);
    // The first in the list keeps its place and is drawn last.
    const auto bars = painter.calls_of<test::RectCall>();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].fill, fade(kBlue, 0.9f));
    EXPECT_EQ(painter.calls_of<test::LineCall>().size(), 1u);
}

TEST(NameTags, OpacityAboveOneHundredthIsDrawnAndBlocks) {
    struct Case {
        float opacity;
        std::size_t plates;
        std::size_t lines;
    };
    const Case kCases[] = {{0.0f, 1, 0}, {0.01f, 1, 0}, {0.011f, 2, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.opacity);
        test::RecordingPainter painter;
        HudView view;
        view.name_tags = {tag_at({480, 360}, 1, c.opacity), tag_at({480, 360}, 2)};
        draw_name_tags(painter, view);
        EXPECT_EQ(plates(painter).size(), c.plates);
        EXPECT_EQ(painter.calls_of<test::LineCall>().size(), c.lines);
    }
}

TEST(NameTags, WhollyOffScreenIsNotDrawnButStillBlocks) {
    test::RecordingPainter painter;
    const LaidOutText text = lay_out_hud_text(painter, "Ann", FontFamily::game, 16, kRed);
    const float h = text.height + 4;
    // The nearer box lies wholly below the screen; the farther one, moved up
    // out of its way, reaches onto it.
    const float anchor_y = 720 + h / 2 + 1;
    HudView view;
    view.name_tags = {tag_at({480, anchor_y}, 1), tag_at({480, anchor_y}, 2, 1.0f, kBlue)};
    draw_name_tags(painter, view);
    const std::vector<Rect> drawn = plates(painter);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].y1, anchor_y - h / 2 - 2);
    EXPECT_EQ(painter.calls_of<test::RectCall>()[0].fill, fade(kBlue, 0.9f));

    // A box that only touches the screen's edge is drawn.
    painter.calls.clear();
    view.name_tags = {tag_at({480, 720 + h / 2}, 1)};
    draw_name_tags(painter, view);
    EXPECT_EQ(plates(painter).size(), 1u);
}

TEST(NameTags, NoDistanceSortsLast) {
    test::RecordingPainter painter;
    HudView view;
    view.name_tags = {tag_at({480, 360}, std::nanf(""), 1.0f, kBlue), tag_at({480, 360}, 3),
                      tag_at({480, 360}, 1, 1.0f, opaque(0x3CDC3C))};
    draw_name_tags(painter, view);
    const auto bars = painter.calls_of<test::RectCall>();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].fill, fade(kBlue, 0.9f));
    EXPECT_EQ(bars[1].fill, fade(kRed, 0.9f));
    EXPECT_EQ(bars[2].fill, fade(opaque(0x3CDC3C), 0.9f));
}

}  // namespace
}  // namespace kr::menu
