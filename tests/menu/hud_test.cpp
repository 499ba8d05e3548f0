/*
 * Paints HUD views onto a RecordingPainter and compares the recorded polygons, rectangles, texts
 * and images with positions worked out by hand. Most tests fill a HudView and let hud_ui draw it,
 * while others call one helper, such as score_row or hud_texture, to pin a single rule. Text drawn
 * by hud_text is recorded twice, the shadow at index 0 and the text itself at index 1, which is
 * why so many checks read element 1. The default painter is 960 x 720 at one pixel a point, so
 * points and pixels agree there. The picture tests reuse one HudTextures across calls because it
 * carries the decoded images, the textures made from them and the retired textures between
 * requests.
 */
#include "menu/hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "menu/menu_canvas.h"
#include "polygon_extent.h"
#include "support/image_files.h"
#include "support/recording_painter.h"
#include "support/temp_dir.h"

namespace kr::menu {
namespace {

using test::CircleFilledCall;
using test::ImageCall;
using test::PolygonCall;
using test::RecordingPainter;
using test::RectCall;
using test::TextCall;

// Sets only the name, score and team; the other fields keep their defaults, so a test that needs a
// ping or a highlight sets it on the returned row.
ScoreRow row(std::string name, std::uint8_t team = 0) {
    ScoreRow r;
    r.name = std::move(name);
    r.score = "7";
    r.team = team;
    return r;
}

// The HUD of the view, without pictures.
RecordingPainter painted(const HudView& view) {
    // The textures are local and name no asset directory, so code that wants a picture takes its
    // fallback path. The painter is returned by value with its recorded calls.
    RecordingPainter painter;
    HudTextures textures;
    hud_ui(painter, view, textures);
    return painter;
}

// An asset directory with the pictures the HUD tests name.
class HudPictures : public test::TempDirTest {
protected:
    // ASSERT_TRUE returns only from this helper: after a failed write the test body still runs on,
    // with the failure already recorded.
    void picture(const std::string& path, int width, int height) {
        std::filesystem::create_directories((dir_ / path).parent_path());
        ASSERT_TRUE(
            test::write_png(dir_ / path, test::filled_picture(width, height, 200, 100, 50)));
    }
    // Each call hands out a new set with empty caches, so a test that checks caching has to keep
    // one copy and pass that to every request.
    HudTextures textures() const { return HudTextures{dir_, {}, {}, {}}; }
};

TEST(HudText, FadedByHalfHasShadowAlpha95AndHalvedColours) {
    RecordingPainter painter;
    const LaidOutText text = lay_out_hud_text(painter, "12:00", FontFamily::display, 34, kHudText);
    // At one pixel a point 10.2 rounds to 10 and 20.7 to 21, and the shadow lands one further each
    // way at (11, 22). Its full alpha of 190 halves to 95.
    hud_text(painter, 10.2f, 20.7f, text, 0.5f);
    const auto drawn = painter.texts("12:00");
    ASSERT_EQ(drawn.size(), 2u);
    // Snapped to whole pixels at 1 pixel a point; the shadow 1 right and down.
    EXPECT_EQ(drawn[0].colour(), (Rgba{0, 0, 0, 95}));
    EXPECT_EQ(drawn[0].origin, (Point{11, 22}));
    EXPECT_EQ(drawn[1].colour(), (Rgba{114, 107, 88, 128}));
    EXPECT_EQ(drawn[1].origin, (Point{10, 21}));
    EXPECT_GT(text.width, 0.0f);
}

TEST(HudText, OpaqueTextKeepsItsColourAndSnapsAtTheZoom) {
    RecordingPainter painter({0, 0, 640, 480}, 1.5f);
    const LaidOutText text = lay_out_hud_text(painter, "Go", FontFamily::game, 15, kHudText);
    // An opacity of 2 counts as 1: the shadow keeps alpha 190 and the text its exact colour.
    hud_text(painter, 10.2f, 3.1f, text, 2.0f);
    const auto drawn = painter.texts("Go");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].colour(), (Rgba{0, 0, 0, 190}));
    EXPECT_EQ(drawn[1].colour(), kHudText);
    // round(10.2 x 1.5) / 1.5 = 15 / 1.5; round(3.1 x 1.5) / 1.5 = 5 / 1.5.
    EXPECT_FLOAT_EQ(drawn[1].origin.x, 10.0f);
    EXPECT_FLOAT_EQ(drawn[1].origin.y, 10.0f / 3.0f);
}

TEST(HudColours, FadeAndPanelFill) {
    // The colour is premultiplied, so fading scales all four channels and not just the alpha; 255
    // x 0.5 = 127.5 rounds up to 128.
    EXPECT_EQ(fade(kHudText, 0.5f), (Rgba{114, 107, 88, 128}));
    // Opacities are clamped to 0..1: 7 leaves the colour unchanged, and -1 gives all zeros instead
    // of wrapping round in the 8-bit channels.
    EXPECT_EQ(fade(kHudText, 7.0f), kHudText);
    EXPECT_EQ(fade(kHudText, -1.0f), (Rgba{0, 0, 0, 0}));
    // 35 x 205 / 255 = 28.1, 38 x 205 / 255 = 30.5, 34 x 205 / 255 = 27.3.
    EXPECT_EQ(premultiply(kHudPanelFillUnmultiplied), (Rgba{28, 31, 27, 205}));
}

TEST(HudText, ControlCharactersGoLineFeedsStay) {
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and "b" is one. The tab is removed like the other controls; only the line feed survives.
    EXPECT_EQ(strip_hud_control_chars("a\x01"
                                      "b\tc\nd\x1f\x7f"),
              "abc\nd");
    // U+0085 and U+009F are controls too; U+00A0 is not.
    EXPECT_EQ(strip_hud_control_chars("x\xc2\x85y\xc2\x9fz\xc2\xa0"), "xyz\xc2\xa0");
    // A broken byte becomes the replacement character.
    EXPECT_EQ(strip_hud_control_chars("a\xff"), "a\xef\xbf\xbd");
}

TEST(HudUi, AnEmptyViewDrawsNothing) {
    RecordingPainter painter;
    HudTextures textures;
    hud_ui(painter, HudView{}, textures);
    EXPECT_TRUE(painter.calls.empty());
    // A depth of 0 means every clip that was pushed has been popped again.
    EXPECT_EQ(painter.clip_depth(), 0u);
}

TEST(HudScoreBoard, SizeFollowsColumnsAndRows) {
    struct Case {
        bool kda;
        bool ping;
        int teams;
        int players;
        float width;
        float height;
    };
    // The bare board is 242 wide; the KDA column adds 90 and the ping column 46, so both give 378.
    // With no rows the height is still 57 = 28 + 21 + 8, the same as with one player.
    const Case kCases[] = {
        {true, true, 0, 0, 378, 57},
        {false, false, 0, 0, 242, 57},
        {true, false, 0, 1, 332, 57},
        // 28 + 2 x 21 + 8 + 3 x 21 + 8.
        {false, true, 2, 3, 288, 149},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.kda << c.ping << c.teams << c.players);
        ScoreBoard board;
        board.show_kda = c.kda;
        board.show_ping = c.ping;
        for (int i = 0; i < c.teams; ++i) {
            board.team_rows.push_back(row("Team", static_cast<std::uint8_t>(i)));
        }
        for (int i = 0; i < c.players; ++i) {
            board.player_rows.push_back(row("Player " + std::to_string(i)));
        }
        HudView view;
        view.score_board = board;
        const RecordingPainter painter = painted(view);
        const auto polygons = painter.calls_of<PolygonCall>();
        ASSERT_FALSE(polygons.empty());
        EXPECT_EQ(test::polygon_extent(polygons[0]), (Rect{18, 18, 18 + c.width, 18 + c.height}));
        // The separator is the only rectangle in the outline colour.
        const auto rects = painter.calls_of<RectCall>();
        // The line between team and player rows is expected only when there are team rows, and it
        // brings the 8 extra points of height with it.
        const auto separators = std::count_if(rects.begin(), rects.end(), [](const RectCall& r) {
            return r.fill == kHudPanelOutline;
        });
        EXPECT_EQ(separators, c.teams > 0 ? 1 : 0);
        // The header texts: "Player" then each column title, centred on 18 + 17.
        const auto header = painter.texts("Player");
        ASSERT_EQ(header.size(), 2u);
        EXPECT_EQ(header[1].origin.x, 48.0f);
        // Text is snapped to whole pixels, which can shift it by up to half a point from the true
        // centre, hence the tolerance of 0.5.
        EXPECT_NEAR(header[1].origin.y + header[1].text.height * 0.5f, 35.0f, 0.5f);
        if (c.players > 0) {
            // The first player row starts at 18 + 28 + the team rows.
            const auto first = painter.texts("Player 0");
            ASSERT_EQ(first.size(), 2u);
            // With two team rows the players start at 46 + 42 + 8 = 96, so the first name is
            // centred on 106.5.
            const float top = 46.0f + 21.0f * static_cast<float>(c.teams) + (c.teams ? 8.0f : 0);
            EXPECT_NEAR(first[1].origin.y + first[1].text.height * 0.5f, top + 10.5f, 0.5f);
        }
    }
}

TEST(HudScoreBoard, KdaAbsentDrawsEmptyCellsInTheirColumns) {
    ScoreBoard board;
    board.show_kda = true;
    board.show_ping = true;
    ScoreRow r = row("Ann");
    r.ping = "48";
    // The KDA column is switched on but this row has no values for it. The column must still take
    // its 90 points: if it collapsed, the ping would be centred on 273 instead of 363.
    board.player_rows.push_back(r);
    HudView view;
    view.score_board = board;
    const RecordingPainter painter = painted(view);
    // The ping sits centred in the fifth column: 18 + 180 + 52 + 90 + 23.
    const auto ping = painter.texts("48");
    ASSERT_EQ(ping.size(), 2u);
    EXPECT_NEAR(ping[1].origin.x + ping[1].text.width * 0.5f, 363.0f, 0.5f);
    EXPECT_EQ(ping[1].colour(), kHudText);
}

TEST(HudScoreBoard, LongNamesAreElided) {
    ScoreBoardLayout layout = score_board_layout(ScoreBoard{}, 18);
    HudTextures textures;
    {
        RecordingPainter painter;
        score_row(painter, textures, layout, row("x" + std::string(80, ' ') + "yz"), 46, false);
        // The base loses its last character, and the white space before
        // the dots goes.
        EXPECT_EQ(painter.texts("x...").size(), 2u);
    }
    {
        RecordingPainter painter;
        const std::string name(60, 'W');
        score_row(painter, textures, layout, row(name), 46, false);
        const auto texts = painter.calls_of<TextCall>();
        ASSERT_GE(texts.size(), 2u);
        const std::string drawn = texts[1].joined();
        // At least one letter must remain before the dots. The check also keeps the substr below
        // in range, since size() - 3 would wrap round on a shorter string.
        ASSERT_GE(drawn.size(), 4u);
        EXPECT_EQ(drawn.substr(drawn.size() - 3), "...");
        // Names start 30 into the 180 wide name column, so a limit of 142 leaves 8 free before the
        // score column.
        EXPECT_LE(texts[1].text.width, 142.0f);
        // One character more would not fit.
        const LaidOutText longer = lay_out_hud_text(
            painter, drawn.substr(0, drawn.size() - 3) + "W...", FontFamily::game, 15, kHudText);
        // Together with the check against 142 this pins the cut exactly: the kept part fits, and
        // one more W would not.
        EXPECT_GT(longer.width, 142.0f);
    }
    {
        RecordingPainter painter;
        // White space around a name is trimmed before it is drawn, even when the name is short
        // enough to need no dots.
        score_row(painter, textures, layout, row("  Ann  "), 46, false);
        EXPECT_EQ(painter.texts("Ann").size(), 2u);
    }
}

TEST(HudScoreBoard, RowColoursAndHighlight) {
    ScoreBoardLayout layout = score_board_layout(ScoreBoard{}, 18);
    HudTextures textures;
    RecordingPainter painter;
    // The last argument marks a team row, which takes its team's colour. The player rows below
    // pass false and stay in the normal text colour unless highlighted, whatever their team.
    score_row(painter, textures, layout, row("Reds", 0), 46, true);
    ScoreRow own = row("Me", 2);
    own.highlight = true;
    score_row(painter, textures, layout, own, 67, false);
    score_row(painter, textures, layout, row("Other", 1), 88, false);
    EXPECT_EQ(painter.texts("Reds")[1].colour(), opaque(0xF5806E));
    EXPECT_EQ(painter.texts("Me")[1].colour(), kHudEmphasis);
    EXPECT_EQ(painter.texts("Other")[1].colour(), kHudText);
    const auto rects = painter.calls_of<RectCall>();
    ASSERT_EQ(rects.size(), 2u);
    // The board spans 18 to 18 + 242 = 260, and the highlight stays 2 inside it on both sides. The
    // yellow mark covers its first 3 points and must be drawn after it to be seen.
    EXPECT_EQ(rects[0].rect, (Rect{20, 67, 258, 88}));
    EXPECT_EQ(rects[0].fill, kHudHighlightRow);
    EXPECT_EQ(rects[1].rect, (Rect{20, 67, 23, 88}));
    EXPECT_EQ(rects[1].fill, kHudAccentYellow);
}

TEST_F(HudPictures, TeamIconOrItsCircle) {
    picture("ui/icons/greendot.png", 32, 32);
    ScoreBoardLayout layout = score_board_layout(ScoreBoard{}, 18);
    HudTextures t = textures();
    RecordingPainter painter;
    score_row(painter, t, layout, row("Red", 0), 46, false);
    score_row(painter, t, layout, row("Green", 1), 67, false);
    // The red dot's file is missing: a circle of radius 4 in the team colour.
    const auto circles = painter.calls_of<CircleFilledCall>();
    ASSERT_EQ(circles.size(), 1u);
    // The fallback circle is not snapped and keeps its centre at 46 + 10.5 = 56.5, whereas the
    // image's top of 72.5 moves to 73.
    EXPECT_EQ(circles[0].centre, (Point{35, 56.5f}));
    EXPECT_EQ(circles[0].radius, 4.0f);
    EXPECT_EQ(circles[0].fill, opaque(0xF5806E));
    const auto images = painter.calls_of<ImageCall>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, "kr-hud:ui/icons/greendot.png:10");
    // (18 + 12, 67 + 10.5 - 5) snapped, 10 high.
    EXPECT_EQ(images[0].rect, (Rect{30, 73, 40, 83}));
    EXPECT_EQ(images[0].tint, (Rgba{255, 255, 255, 255}));
}

TEST_F(HudPictures, LivesPlateAndIcons) {
    picture("ui/icons/lives.png", 64, 64);
    HudTextures t = textures();
    {
        HudView view;
        view.lives = LivesView{std::nullopt, 3};
        RecordingPainter painter;
        hud_ui(painter, view, t);
        const auto plates = painter.calls_of<PolygonCall>();
        ASSERT_EQ(plates.size(), 1u);
        // Three icons of 34 with gaps of 4 make 110, and 8 at each end gives 126: 18 to 144. The
        // third icon starts at 18 + 8 + 2 x 38 = 102.
        EXPECT_EQ(test::polygon_extent(plates[0]), (Rect{18, 18, 144, 64}));
        EXPECT_EQ(plates[0].fill, kHudPlateFill);
        const auto icons = painter.calls_of<ImageCall>();
        ASSERT_EQ(icons.size(), 3u);
        EXPECT_EQ(icons[2].rect, (Rect{102, 24, 136, 58}));
        EXPECT_TRUE(painter.calls_of<TextCall>().empty());
    }
    {
        HudView view;
        // A count of 0 hides the whole plate, even though there is a text to show.
        view.lives = LivesView{"x 9", 0};
        RecordingPainter painter;
        hud_ui(painter, view, t);
        EXPECT_TRUE(painter.calls.empty());
    }
    {
        HudView view;
        view.lives = LivesView{" 2 ", 1};
        RecordingPainter painter;
        hud_ui(painter, view, t);
        const auto text = painter.texts("2");
        ASSERT_EQ(text.size(), 2u);
        // One icon stands before the trimmed text: 18 + 8 + 34 + 8 = 68.
        EXPECT_EQ(text[1].origin.x, 68.0f);
        const auto plates = painter.calls_of<PolygonCall>();
        ASSERT_EQ(plates.size(), 1u);
        EXPECT_NEAR(test::polygon_extent(plates[0]).x1, 18 + 16 + 34 + 8 + text[1].text.width,
                    0.001f);
    }
}

TEST(HudTopCentre, ClockThenVotePanelEightBelow) {
    HudView view;
    view.clock_text = "04:59";
    view.vote_panel = VotePanel{"Vote: kick Bob", "F1 yes, F2 no"};
    const RecordingPainter painter = painted(view);
    const auto panels = painter.calls_of<PolygonCall>();
    ASSERT_EQ(panels.size(), 2u);
    const Rect clock = test::polygon_extent(panels[0]);
    const Rect vote = test::polygon_extent(panels[1]);
    EXPECT_EQ(clock.y0, 18.0f);
    EXPECT_FLOAT_EQ((clock.x0 + clock.x1) * 0.5f, 480.0f);
    EXPECT_FLOAT_EQ(vote.y0, clock.y1 + 8.0f);
    EXPECT_FLOAT_EQ((vote.x0 + vote.x1) * 0.5f, 480.0f);
    const auto clock_text = painter.texts("04:59");
    ASSERT_EQ(clock_text.size(), 2u);
    // The text sits 14 in and 6 down from the plate's corner at y 18, with 6 below it as well,
    // which makes the plate 12 higher than its text.
    EXPECT_EQ(clock_text[1].origin, snap_to_pixels(painter, {clock.x0 + 14, 24}));
    EXPECT_FLOAT_EQ(clock.height(), clock_text[1].text.height + 12);
    // The accents: orange for the clock, yellow for the vote.
    const auto rects = painter.calls_of<RectCall>();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].fill, kHudAccentOrange);
    EXPECT_EQ(rects[1].fill, kHudAccentYellow);
    EXPECT_EQ(rects[1].rect, (Rect{vote.x0 + 6, vote.y0, vote.x1 - 6, vote.y0 + 2}));
}

TEST(HudTopCentre, BrainsTextMovesWithoutItsIcon) {
    HudView view;
    view.brains_text = "3/5";
    const RecordingPainter painter = painted(view);
    const auto plate = painter.calls_of<PolygonCall>();
    ASSERT_EQ(plate.size(), 1u);
    const Rect r = test::polygon_extent(plate[0]);
    EXPECT_EQ(r.height(), 40.0f);
    const auto text = painter.texts("3/5");
    ASSERT_EQ(text.size(), 2u);
    // The extra width equals 20 + 30 x 259 / 165, and 259 x 165 is the size the last test gives
    // brainicon.png.
    EXPECT_NEAR(r.width(), text[1].text.width + 67.090908f, 0.001f);
    EXPECT_EQ(text[1].origin.x, std::round(r.x0 + 48));
}

TEST(HudPrints, MarkupOnlyPrintDrawsNoPanel) {
    HudView view;
    view.center_print = "<font:arial:20><color:ff0000>";
    // The line feed survives the control stripping, so the remaining text has to be tested for
    // white space only, not just for being empty.
    view.bottom_print = " \x01\t<b>\n ";
    const RecordingPainter painter = painted(view);
    EXPECT_TRUE(painter.calls.empty());
}

TEST(HudPrints, PanelWrapsAndCentres) {
    HudView view;
    view.center_print = "<b>Capture the flag</b>";
    const RecordingPainter painter = painted(view);
    const auto plate = painter.calls_of<PolygonCall>();
    ASSERT_EQ(plate.size(), 1u);
    const Rect r = test::polygon_extent(plate[0]);
    const auto text = painter.texts("Capture the flag");
    ASSERT_EQ(text.size(), 2u);
    // The panel follows the text's own width plus 36, not the wrap width of 672, which is only the
    // limit at which lines break.
    EXPECT_FLOAT_EQ(r.width(), text[1].text.width + 36);
    EXPECT_FLOAT_EQ(r.height(), text[1].text.height + 14);
    // Centred on 0.36 of the 720 high screen.
    EXPECT_FLOAT_EQ((r.y0 + r.y1) * 0.5f, 259.2f);
    const auto bar = painter.calls_of<RectCall>();
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].fill, kHudPrintBar);
    EXPECT_EQ(text[1].text.job.wrap_width, std::optional<float>(672.0f));
}

TEST(HudPrints, AHugePrintIsLaidOutOnlyToTheLinesTheScreenHolds) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    RecordingPainter painter;
    print_panel(painter, text, 26, 300, 672);
    const auto drawn = painter.calls_of<TextCall>();
    ASSERT_EQ(drawn.size(), 2u);
    const float size = toolkit_font_size(FontFamily::heading, 26);
    // The two bounds work together: this one fails if all 20000 lines are laid out, the next if
    // the cut comes so early that the screen is not filled.
    EXPECT_LE(drawn[1].text.runs.size(), static_cast<std::size_t>(720 / size) + 2);
    EXPECT_GE(drawn[1].text.height, 720.0f);
}

TEST_F(HudPictures, TextureHeightsAreClampedAndNeverEnlarged) {
    picture("ui/icons/wide.png", 20, 10);
    HudTextures t = textures();
    RecordingPainter painter;
    struct Case {
        std::uint32_t asked;
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The name carries the height asked for after clamping to 1..4096, while the size is the real
    // one. Asking for 30 keeps the 20 x 10 picture as it is, and asking for 0 gives height 1 and
    // width 20 x 1 / 10 = 2.
    const Case kCases[] = {
        {0, "kr-hud:ui/icons/wide.png:1", 2, 1},
        {5000, "kr-hud:ui/icons/wide.png:4096", 20, 10},
        {30, "kr-hud:ui/icons/wide.png:30", 20, 10},
        {10, "kr-hud:ui/icons/wide.png:10", 20, 10},
        {5, "kr-hud:ui/icons/wide.png:5", 10, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asked);
        const std::optional<HudTexture> texture =
            hud_texture(t, painter, "ui/icons/wide.png", c.asked);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width, c.width);
        EXPECT_EQ(texture->height, c.height);
        ASSERT_FALSE(painter.textures_made.empty());
        EXPECT_EQ(painter.textures_made.back()->name, c.name);
    }
    // Asked again: the same texture, nothing new made or decoded.
    const std::size_t made = painter.textures_made.size();
    // Finds the texture first requested as 5000, which shows that the lookup uses the clamped
    // height. The single entry in images shows that five sizes shared one decoded file.
    EXPECT_TRUE(hud_texture(t, painter, "ui/icons/wide.png", 4096));
    EXPECT_EQ(painter.textures_made.size(), made);
    EXPECT_EQ(t.images.size(), 1u);
    // The uploaded pixels are premultiplied: (200, 100, 50) opaque stays.
    EXPECT_EQ(painter.textures_made.back()->pixels[0], 200);
}

TEST_F(HudPictures, AMissingPictureIsRecordedAndNotTriedAgain) {
    HudTextures t = textures();
    RecordingPainter painter;
    EXPECT_FALSE(hud_texture(t, painter, "ui/hud/lagicon.png", 40));
    // The failure is stored as an entry without a picture, so "tried and missing" differs from
    // "not tried yet".
    ASSERT_EQ(t.images.count("ui/hud/lagicon.png"), 1u);
    EXPECT_FALSE(t.images.at("ui/hud/lagicon.png"));
    picture("ui/hud/lagicon.png", 8, 8);
    // The file exists by now and 41 is a new height, so no earlier texture request can answer; the
    // refusal has to come from the recorded failure.
    EXPECT_FALSE(hud_texture(t, painter, "ui/hud/lagicon.png", 41));
    EXPECT_FALSE(hud_image(painter, t, "ui/hud/lagicon.png", 0, 0, 40));
    EXPECT_TRUE(painter.calls.empty());
}

TEST_F(HudPictures, The66thRequestEmptiesTheTextureMap) {
    picture("ui/icons/lives.png", 64, 64);
    HudTextures t = textures();
    RecordingPainter painter;
    // Each height is a key of its own, so this leaves 65 entries, the most the map holds before
    // the next new one clears it.
    for (std::uint32_t h = 1; h <= 65; ++h) {
        ASSERT_TRUE(hud_texture(t, painter, "ui/icons/lives.png", h));
    }
    EXPECT_EQ(t.textures.size(), 65u);
    EXPECT_TRUE(t.retired.empty());
    ASSERT_TRUE(hud_texture(t, painter, "ui/icons/lives.png", 66));
    EXPECT_EQ(t.textures.size(), 1u);
    // The dropped textures stay alive until the next frame begins.
    EXPECT_EQ(t.retired.size(), 65u);
    // Even an empty view starts a frame, and that is what lets the retired textures go.
    hud_ui(painter, HudView{}, t);
    EXPECT_TRUE(t.retired.empty());
}

TEST_F(HudPictures, ImageKeepsItsProportionsAtTheAskedHeight) {
    picture("ui/icons/brainicon.png", 259, 165);
    HudTextures t = textures();
    RecordingPainter painter({0, 0, 800, 600}, 1.25f);
    const std::optional<Rect> drawn = hud_image(painter, t, "ui/icons/brainicon.png", 10.3f, 5, 30);
    ASSERT_TRUE(drawn);
    // 30 points are 38 pixels (37.5 rounded): 60 x 38 after the resize.
    const auto images = painter.calls_of<ImageCall>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, "kr-hud:ui/icons/brainicon.png:38");
    // 10.3 x 1.25 = 12.875 snaps to pixel 13, which is 10.4 points.
    EXPECT_FLOAT_EQ(drawn->x0, 10.4f);
    EXPECT_FLOAT_EQ(drawn->height(), 30.0f);
    // The width follows the resized pixels, 60 x 30 / 38 = 47.37, not the file's 259 x 165, which
    // would give 47.09.
    EXPECT_FLOAT_EQ(drawn->width(), 60.0f * 30.0f / 38.0f);
    EXPECT_EQ(images[0].uv0, (Point{0, 0}));
    EXPECT_EQ(images[0].uv1, (Point{1, 1}));
}

}  // namespace
}  // namespace kr::menu
