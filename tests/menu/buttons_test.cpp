/*
 * Draws single widgets in a MenuHarness frame and checks what the recording painter caught: meshes
 * for faces and segments, discs for rivets, closed polylines for outlines, lines for separators
 * and the caret. A harness serves a single case, so no hover, press or sound carries over to the
 * next. Clicks are spread over frames: the pointer is placed and a frame sees the hover, then the
 * press and the release are each followed by a frame. Calls are found by colour, width or place in
 * the recording, so the checks depend on drawing order as well as on geometry.
 */
#include "menu/buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/menu_harness.h"
#include "support/recording_painter.h"

namespace kr::menu {
namespace {

using test::CircleFilledCall;
using test::LineCall;
using test::MenuHarness;
using test::MeshCall;
using test::PolylineCall;

// Shared by the selection outline and the text caret. The tests find both by this colour together
// with a line width, so if the widgets' gold changes, the filters match nothing until this value
// follows.
constexpr Rgba kGold = opaque(0xC9B648);

// The vertical extent of a mesh's vertices.
std::pair<float, float> mesh_span(const MeshCall& mesh) {
    // The first vertex seeds both ends, so the mesh must have at least one.
    float top = mesh.vertices[0].pos.y;
    float bottom = top;
    for (const MeshVertex& v : mesh.vertices) {
        top = std::min(top, v.pos.y);
        bottom = std::max(bottom, v.pos.y);
    }
    return {top, bottom};
}

TEST(ButtonPalette, LitFacesLightenTopAndBottomOnly) {
    struct Case {
        ButtonKind kind;
        std::uint32_t top, bottom, lit_top, lit_bottom;
    };
    // Lit colours are brighter in every channel: Normal's top goes from 69, 74, 67 to 82, 87, 80.
    // The gain shrinks where a channel is already high, as in Primary's top red, 207 to 210.
    const Case kCases[] = {
        {ButtonKind::Normal, 0x454A43, 0x2F332D, 0x525750, 0x3E413C},
        {ButtonKind::Accent, 0x58602F, 0x4B5127, 0x646B3E, 0x585D36},
        {ButtonKind::Primary, 0xCFBF5E, 0xA9993C, 0xD2C367, 0xAE9F47},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const ButtonColours plain = button_palette(c.kind, false);
        const ButtonColours lit = button_palette(c.kind, true);
        EXPECT_EQ(plain.top, opaque(c.top));
        EXPECT_EQ(plain.bottom, opaque(c.bottom));
        EXPECT_EQ(lit.top, opaque(c.lit_top));
        EXPECT_EQ(lit.bottom, opaque(c.lit_bottom));
        // These three are compared with the plain palette instead of fixed values, so they may be
        // restyled freely as long as both states share them.
        EXPECT_EQ(lit.highlight, plain.highlight);
        EXPECT_EQ(lit.base, plain.base);
        EXPECT_EQ(lit.outline, plain.outline);
    }
}

TEST(MenuButton, CarriesFourRivetsFrom40HighAnd90Wide) {
    struct Case {
        float width, height;
        std::size_t rivets;
    };
    // 90 x 40 is the smallest button with rivets, and one less in either direction loses all four
    // at once. A new row that has rivets at another height must also extend face_bottom below,
    // which tells apart only 40 and 60.
    const Case kCases[] = {{90, 39, 0}, {90, 40, 4}, {89, 40, 0}, {300, 60, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MenuHarness menu;
        menu.frame([&](MenuCanvas& canvas) {
            menu_button(canvas, "b", {100, 100, 100 + c.width, 100 + c.height}, "OK", {}, 20);
        });
        // Each rivet is four discs, the second its head.
        const auto discs = menu.painter.calls_of<CircleFilledCall>();
        // A wrong count ends the test here, so the unchecked indexing below can't run past the
        // recorded discs.
        ASSERT_EQ(discs.size(), 4 * c.rivets);
        if (c.rivets == 0) {
            continue;
        }
        // The face ends 2 (3 at 60 high) above the bottom; r = 0.036 x face
        // height within 2.2..3.4, inset m = 0.6 x 7 + r + 4.
        const float face_bottom = 100 + c.height - (c.height >= 60 ? 3 : 2);
        // Both heights that get here end at the lower limit: 0.036 x 38 = 1.37 and 0.036 x 57 =
        // 2.05 become 2.2, which makes m = 4.2 + 2.2 + 4 = 10.4.
        const float r = std::clamp(0.036f * (face_bottom - 100), 2.2f, 3.4f);
        const float m = 0.6f * 7 + r + 4;
        // The order is the drawing order of the rivets. For 90 x 40 the heads lie at x = 110.4 and
        // 179.6, y = 110.4 and 127.6.
        const Point heads[] = {{100 + m, 100 + m},
                               {100 + c.width - m, 100 + m},
                               {100 + m, face_bottom - m},
                               {100 + c.width - m, face_bottom - m}};
        for (std::size_t i = 0; i < 4; ++i) {
            // Disc 4 i + 1 is the head of rivet i, which holds only while a rivet's four discs are
            // drawn one after the other.
            EXPECT_FLOAT_EQ(discs[4 * i + 1].centre.x, heads[i].x);
            EXPECT_FLOAT_EQ(discs[4 * i + 1].centre.y, heads[i].y);
            EXPECT_FLOAT_EQ(discs[4 * i + 1].radius, r);
        }
    }
}

TEST(MenuButton, PressingLowersTheFaceAndItsLabel) {
    const Rect rect{100, 100, 300, 160};
    MenuHarness menu;
    Response response;
    const auto draw = [&](MenuCanvas& canvas) {
        response = menu_button(canvas, "b", rect, "OK", {}, 20);
    };
    // The pointer rests on the button for one frame before the press, which gives the unpressed
    // picture to compare with.
    menu.pointer_at(200, 130);
    menu.frame(draw);
    ASSERT_TRUE(response.hovered);
    ASSERT_FALSE(response.pressed);
    // Unpressed the face stands min(4, max(2, 0.05 x 60)) = 3 above the bottom.
    EXPECT_EQ(mesh_span(menu.painter.calls_of<MeshCall>().at(0)), std::make_pair(100.0f, 157.0f));
    // Kept as a copy, because the next frame's recording takes the place of this one: at(0) below
    // already finds the pressed face.
    const Point up = menu.painter.texts("OK").at(0).origin;

    menu.press();
    menu.frame(draw);
    ASSERT_TRUE(response.pressed);
    // Top and bottom both move by 2, so the face keeps its height of 57 and sinks instead of
    // shrinking.
    EXPECT_EQ(mesh_span(menu.painter.calls_of<MeshCall>().at(0)), std::make_pair(102.0f, 159.0f));
    // The face's centre moves from 128.5 to 130.5.
    const Point down = menu.painter.texts("OK").at(0).origin;
    EXPECT_EQ(down.x, up.x);
    EXPECT_EQ(down.y, up.y + 2);
}

TEST(MenuButton, DisabledPrimaryShowsTheNormalFaceAndNeitherSoundsNorPresses) {
    struct Case {
        bool enabled;
        std::uint32_t face_top, label;
    };
    // Enabled and hovered, the gold face is lit.
    const Case kCases[] = {{true, 0xD2C367, 0x1D1B10}, {false, 0x454A43, 0x74705E}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.enabled);
        MenuHarness menu;
        Response response;
        bool clicked = false;
        const auto draw = [&](MenuCanvas& canvas) {
            response = menu_button(canvas, "go", {100, 100, 300, 150}, "Go",
                                   {.primary = true, .enabled = c.enabled}, 22);
            // The response is overwritten in each frame, so clicks are gathered over all three. A
            // disabled button that reported one in any frame would be noticed.
            clicked = clicked || response.clicked;
        };
        menu.pointer_at(200, 125);
        menu.frame(draw);
        menu.press();
        menu.frame(draw);
        // A disabled button still reports the pointer over it in its response. What it must not do
        // is count as the menu's hovered widget, go down or sound.
        EXPECT_TRUE(response.hovered);
        EXPECT_EQ(response.pressed, c.enabled);
        EXPECT_EQ(menu.sounds.empty(), !c.enabled);
        EXPECT_EQ(menu.hovered != 0, c.enabled);
        // The face's first outline point lies on its top edge.
        EXPECT_EQ(menu.painter.calls_of<MeshCall>().at(0).vertices.at(1).colour,
                  opaque(c.face_top));
        EXPECT_EQ(menu.painter.texts("Go").at(0).colour(), opaque(c.label));
        // The checks above describe the button while it is held, so they come before the release;
        // the click is known only after the frame that follows.
        menu.release();
        menu.frame(draw);
        EXPECT_EQ(clicked, c.enabled);
    }
}

TEST(MenuButton, GoldOutlineOnlyOnASelectedEnabledNormalButton) {
    struct Case {
        ButtonFlags flags;
        bool outline;
    };
    // Rows without an enabled value rely on its default of true. Each later row changes one
    // condition of the first, so a failing row points to the rule that broke.
    const Case kCases[] = {
        {{.primary = false, .selected = true}, true},
        {{.primary = true, .selected = true}, false},
        {{.primary = false, .selected = false}, false},
        {{.primary = false, .selected = true, .enabled = false}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.flags.primary << c.flags.selected << c.flags.enabled);
        MenuHarness menu;
        menu.frame([&](MenuCanvas& canvas) {
            menu_button(canvas, "b", {100, 100, 300, 150}, "Pick", c.flags, 22);
        });
        std::size_t rings = 0;
        for (const PolylineCall& p : menu.painter.calls_of<PolylineCall>()) {
            if (p.closed && p.width == 1.5f && p.colour == kGold) {
                ++rings;
                // The ring starts on the top edge, 7 to the right of the rect's corner, which ties
                // it to the button's own edge and not to a box grown around it.
                EXPECT_EQ(p.points.at(0), (Point{107, 100}));
            }
        }
        EXPECT_EQ(rings, c.outline ? 1u : 0u);
    }
}

TEST(SegmentMeter, LightsASegmentOnceTheFractionReachesItsMiddle) {
    struct Case {
        float fraction;
        std::size_t lit;
    };
    // Segment i of 12 has its middle at (i + 0.5) / 12. The first lies at 0.0417, so 0.04 lights
    // none and 0.05 lights one; 0.5 passes the middles up to 5.5 / 12 and lights 6. Values beyond
    // either end act as full or empty, and NaN must show as empty.
    const Case kCases[] = {{0.04f, 0},
                           {0.05f, 1},
                           {0.5f, 6},
                           {1.0f, 12},
                           {3.0f, 12},
                           {-0.5f, 0},
                           {std::numeric_limits<float>::quiet_NaN(), 0}};
    const Rect rect{10, 20, 132, 34};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fraction);
        MenuHarness menu;
        menu.frame([&](MenuCanvas& canvas) { segment_meter(canvas, rect, c.fraction); });
        std::vector<MeshCall> segments;
        for (const MeshCall& m : menu.painter.calls_of<MeshCall>()) {
            // Lit segments are told from the frame's other meshes by the colour at vertex 1, their
            // top left corner.
            if (m.vertices.at(1).colour == opaque(0xCEBD5A)) {
                segments.push_back(m);
            }
        }
        ASSERT_EQ(segments.size(), c.lit);
        if (c.lit == 12) {
            // w = (122 - 2) / 12 = 10: the first spans 12..20, the last
            // ends 2 inside the panel.
            EXPECT_EQ(segments.front().vertices.at(1).pos, (Point{12, 22}));
            // Vertex 3 is the corner opposite vertex 1. The last segment starts at 12 + 11 x 10 =
            // 122 and, 8 wide like the first, ends at 130.
            EXPECT_EQ(segments.back().vertices.at(3).pos, (Point{130, 32}));
        }
    }
}

// A separator stays only between two cells that are both not chosen. With 3 options and the last
// chosen, the boundary at 299.33 touches it and goes, while the one at 102 + 98.67 = 200.67 stays.
// With 4 options and option 1 chosen, only the boundary at 324 is left.
TEST(OptionRow, SeparatorsLeaveOutBothSidesOfTheChosenCell) {
    struct Case {
        std::size_t options, selected;
        std::vector<float> separators;
    };
    // The inner area runs 102..398: cells of 296 / n.
    const Case kCases[] = {
        {1, 0, {}},
        {3, 2, {102 + 296.0f / 3}},
        {3, 0, {102 + 2 * (296.0f / 3)}},
        {4, 1, {102 + 3 * 74.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.options << " options, " << c.selected);
        const std::vector<std::string> labels(c.options, "Opt");
        MenuHarness menu;
        menu.frame([&](MenuCanvas& canvas) {
            option_row(canvas, "row", {100, 100, 400, 140}, labels, c.selected);
        });
        std::vector<float> dark;
        std::vector<float> light;
        for (const LineCall& l : menu.painter.calls_of<LineCall>()) {
            if (l.colour == Rgba{0, 0, 0, 160}) {
                dark.push_back(l.from.x);
                EXPECT_EQ(l.from.y, 108);
                EXPECT_EQ(l.to.y, 132);
            } else if (l.colour == opaque(0x333532)) {
                // The light line runs 1 to the right of the dark one; taking that off lets both
                // lists be compared with the same separators.
                light.push_back(l.from.x - 1);
            }
        }
        // The floats must match exactly, so the table builds them from 102 and whole cells instead
        // of rounded decimals.
        EXPECT_EQ(dark, c.separators);
        EXPECT_EQ(light, c.separators);
    }
}

TEST(OptionRow, AClickReturnsTheOptionsIndexTheChosenOneIncluded) {
    const std::vector<std::string> labels{"Low", "Medium", "High"};
    const Rect rect{100, 100, 400, 140};
    // Cells of 296 / 3 from x = 102.
    const float cell = 296.0f / 3;
    for (const std::size_t target : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(target);
        MenuHarness menu;
        std::vector<std::optional<std::size_t>> results;
        const auto draw = [&](MenuCanvas& canvas) {
            results.push_back(option_row(canvas, "row", rect, labels, 1));
        };
        // The middle of the target cell: 102 + 1.5 x 98.67 = 250 for option 1 and 348.67 for
        // option 2.
        menu.pointer_at(102 + (static_cast<float>(target) + 0.5f) * cell, 120);
        menu.frame(draw);
        // The chosen option asks for no sound, so it is no hovered widget.
        EXPECT_EQ(menu.hovered != 0, target != 1);
        menu.click(draw);
        // One result per frame: the hover, then the two frames that click draws. The answer comes
        // in the last, even for option 1, which is already chosen, so a caller can't take a result
        // to mean a change.
        const std::vector<std::optional<std::size_t>> want{std::nullopt, std::nullopt, target};
        EXPECT_EQ(results, want);
    }
}

TEST(TabBar, ClickingAnotherTabReturnsItOnceTheSelectedOneNothing) {
    const std::vector<std::string> labels{"Play", "Options", "Help"};
    const Point at{100, 200};
    for (const std::size_t target : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(target);
        MenuHarness menu;
        // Where the target tab's middle lies: tabs are the label at 24 plus
        // 40 wide, from x + 14 with 4 between.
        float left = at.x + 14;
        // Measuring text needs a canvas, so the labels get a frame of their own in which no tab
        // bar is drawn.
        menu.frame([&](MenuCanvas& canvas) {
            for (std::size_t j = 0; j < target; ++j) {
                // The 44 is the tab's 40 on top of its label plus the gap of 4. The sum ends at
                // the target tab's left edge; for tab 0 it stays 114.
                left += measure_display_text(canvas, labels[j], 24) + 44;
            }
        });
        std::vector<std::optional<std::size_t>> results;
        const auto draw = [&](MenuCanvas& canvas) {
            results.push_back(tab_bar(canvas, "tabs", labels, 0, at));
        };
        // A tab is at least 40 wide, so 10 past its left edge is inside it whatever the label.
        // Tabs stand above at.y, hence the minus.
        menu.pointer_at(left + 10, at.y - 18);
        menu.frame(draw);
        menu.click(draw);
        menu.frame(draw);
        // The frames are hover, press, release and one more. Only the release may answer; the
        // fourth shows that the index isn't repeated, although the caller still passes 0 as the
        // selected tab.
        std::vector<std::optional<std::size_t>> want(4);
        if (target != 0) {
            want[2] = target;
        }
        EXPECT_EQ(results, want);
    }
}

TEST(TextEntryBox, CaretShowsForTheFirstHalfOfEverySecond) {
    struct Case {
        double time;
        const char* text;
        bool caret;
    };
    // Only the fraction of the second counts: 1.2 acts as 0.2 and shows the caret, 1.7 acts as 0.7
    // and hides it.
    const Case kCases[] = {
        {0.2, "", true}, {0.7, "", false}, {1.2, "abc", true}, {1.7, "abc", false}};
    const Rect rect{100, 100, 500, 150};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        MenuHarness menu;
        menu.input.time = c.time;
        // This is the place in an empty box. After text, the caret stands 3 past the end of the
        // text, which starts at 112 and is measured at size 30.
        float caret_x = 113;
        menu.frame([&](MenuCanvas& canvas) {
            text_entry_box(canvas, rect, c.text);
            if (*c.text != '\0') {
                caret_x = 112 + measure_text(canvas, c.text, 30) + 3;
            }
        });
        std::vector<LineCall> carets;
        for (const LineCall& l : menu.painter.calls_of<LineCall>()) {
            if (l.width == 2 && l.colour == kGold) {
                carets.push_back(l);
            }
        }
        ASSERT_EQ(carets.size(), c.caret ? 1u : 0u);
        if (c.caret) {
            EXPECT_EQ(carets[0].from, (Point{caret_x, 109}));
            EXPECT_EQ(carets[0].to, (Point{caret_x, 141}));
        }
        // The repaint is requested with the caret hidden as well as shown, so the blink goes on
        // without input. A quarter second is half a phase, so no phase is skipped.
        EXPECT_EQ(menu.ui.repaint_after(), std::optional<double>(0.25));
    }
}

}  // namespace
}  // namespace kr::menu
