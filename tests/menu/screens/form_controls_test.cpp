/*
 * Runs typed text, the entry field, the stepper, the check boxes, indexed ids, row names and the
 * modal layer through frames and checks both what they answer and what they paint. A typical test
 * sets keys, pointer or clock on a MenuHarness, draws a control inside a frame body, then reads
 * the calls its recording painter kept. The recording holds the latest frame, so each check has to
 * come before the next frame is run. Small helpers pick the texts, caret lines, gradient fills and
 * tick outlines out of that recording. Fills are found by their place in paint order, so a control
 * that paints its parts in another order breaks these tests even if it looks the same. The last
 * test opens the frame itself, because modal_layer makes its own canvases.
 */
#include "menu/screens/form_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menu/menu_frame.h"
#include "menu/screens/modal_layer.h"
#include "platform/utf8.h"
#include "support/menu_harness.h"
#include "support/recording_painter.h"

namespace kr::menu {
namespace {

using test::LineCall;
using test::MenuHarness;
using test::TextCall;

// Colour of text the user has entered, and also of a toggle's "On" and of an enabled row's label.
constexpr Rgba kEntered = opaque(0xE3D6B0);
// Colour of an empty field's hint and of a disabled row's label.
constexpr Rgba kHint = opaque(0x74705E);
constexpr Rgba kGold = opaque(0xC9B648);
// The field is 300 wide and 44 high; less the 30 kept free at its sides, 270 is left for text.
constexpr Rect kField{100.0f, 100.0f, 400.0f, 144.0f};

// The texts a frame painted, in order.
std::vector<std::string> painted_texts(const MenuHarness& menu) {
    std::vector<std::string> out;
    for (const TextCall& call : menu.painter.calls_of<TextCall>()) {
        out.push_back(call.joined());
    }
    return out;
}

// The vertical lines a frame painted: the caret (the panels' lines are
// horizontal).
std::vector<LineCall> vertical_lines(const MenuHarness& menu) {
    std::vector<LineCall> out;
    for (const LineCall& line : menu.painter.calls_of<LineCall>()) {
        // Exact comparison is enough here, since a caret's two ends are given the same x.
        if (line.from.x == line.to.x) {
            out.push_back(line);
        }
    }
    return out;
}

// The bounds of some points.
Rect bounds_of(const std::vector<Point>& points) {
    // Starting from the first point, not from zero, keeps the origin out of the box. The list must
    // therefore not be empty.
    Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) {
        r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    }
    return r;
}

// The bounds of the n-th gradient fill painted: a framed box's fill covers
// exactly its rectangle.
Rect fill_bounds(const MenuHarness& menu, std::size_t n) {
    const std::vector<test::MeshCall> meshes = menu.painter.calls_of<test::MeshCall>();
    // The expectation records the failure but does not end the function, and ASSERT_GT cannot be
    // used in a function that returns a value. The check after it keeps the index from running
    // past the end.
    EXPECT_GT(meshes.size(), n);
    if (meshes.size() <= n) {
        return {};
    }
    std::vector<Point> points;
    for (const MeshVertex& v : meshes[n].vertices) {
        points.push_back(v.pos);
    }
    return bounds_of(points);
}

// The outlines of the tick inside check boxes.
std::vector<test::PolylineCall> tick_outlines(const MenuHarness& menu) {
    std::vector<test::PolylineCall> out;
    for (const test::PolylineCall& line : menu.painter.calls_of<test::PolylineCall>()) {
        // The tick's outline is told from other polylines by its colour alone, so a change of that
        // colour makes ticked boxes look empty to these tests.
        if (line.colour == Rgba{0, 0, 0, 120}) {
            out.push_back(line);
        }
    }
    return out;
}

// ---- Typed text ----

struct Typed {
    std::string text;
    // The flags as they stand after the frame, including those that were set before it.
    TypedKeys keys;
};

// One frame of input fed to a field holding `start`.
Typed type_into(std::string start, std::size_t limit, const std::string& typed,
                const std::vector<MenuKey>& keys, TypedKeys flags = {}) {
    // Start and flags came in by value, so the frame changes this function's own copies and the
    // result carries them back.
    MenuHarness menu;
    menu.type(typed);
    for (const MenuKey key : keys) {
        menu.key(key);
    }
    menu.frame([&](MenuCanvas& c) { apply_typed_text(c, start, limit, flags); });
    return {start, flags};
}

TEST(TypedText, AppendsCharactersUpToTheLimitInScalarValues) {
    struct Case {
        const char* name;
        std::string start;
        std::size_t limit;
        std::string typed;
        std::string expected;
    };
    // Some literals are cut in two after a hex escape: a following b or c is itself a hex digit
    // and would be read as part of the escape. In the second case 23 characters are held and the
    // limit is 24, so only x of "xyz" gets in. Text that is already too long is left as it is, not
    // cut down to the limit.
    const Case kCases[] = {
        {"plain", "", 24, "abc", "abc"},
        {"23 held, limit 24", std::string(23, 'a'), 24, "xyz", std::string(23, 'a') + "x"},
        {"limit counts characters, not bytes", "\xC3\xA9\xC3\xA9", 3, "\xC3\xA9x",
         "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"already over the limit", "abcd", 2, "x", "abcd"},
        {"TAB and NEL dropped, no-break space kept", "", 24,
         "a\tb\xC2\x85"
         "c\xC2\xA0",
         "abc\xC2\xA0"},
        {"C0, DEL and C1 dropped, U+00A0 and U+009F edges", "", 24,
         "\x01\x1F\x7F\xC2\x80\xC2\x9F \xE2\x82\xAC", " \xE2\x82\xAC"},
        {"invalid bytes read as one replacement each", "", 24,
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Typed out = type_into(c.start, c.limit, c.typed, {});
        EXPECT_EQ(out.text, c.expected);
        // The field's text has to stay valid UTF-8 whatever was typed, including a lone 0xFF byte.
        EXPECT_TRUE(is_valid_utf8(out.text));
    }
}

TEST(TypedText, BackspaceTakesOffOneWholeCharacterPerPress) {
    // The last character is two bytes long; taking off a single byte would leave a broken sequence
    // behind.
    EXPECT_EQ(type_into("a\xC3\xA9", 24, "", {MenuKey::Backspace}).text, "a");
    EXPECT_EQ(type_into("\xC3\xA9", 24, "", {MenuKey::Backspace}).text, "");
    // Two presses take off a four-byte and then a three-byte character, seven bytes in all.
    EXPECT_EQ(
        type_into("a\xE2\x82\xAC\xF0\x9F\x98\x80", 24, "", {MenuKey::Backspace, MenuKey::Backspace})
            .text,
        "a");
    EXPECT_EQ(type_into("", 24, "", {MenuKey::Backspace}).text, "");
    // Auto-repeats count as presses.
    MenuHarness menu;
    std::string text = "abc";
    TypedKeys flags;
    // One fresh press and one auto-repeat fall in the same frame, so "abc" loses two characters
    // and not one.
    menu.key(MenuKey::Backspace);
    menu.key(MenuKey::Backspace, true);
    menu.frame([&](MenuCanvas& c) { apply_typed_text(c, text, 24, flags); });
    EXPECT_EQ(text, "a");
}

// The order shows in the result: with the keys first, Backspace would take the b from "ab" and the
// c would then be added, giving "ac".
TEST(TypedText, TextOfAFrameGoesBeforeItsKeys) {
    // The frame's text and keys arrive apart; a letter typed and taken off
    // again in one frame leaves nothing.
    EXPECT_EQ(type_into("ab", 24, "c", {MenuKey::Backspace}).text, "ab");
    const Typed named = type_into("", 16, "Ann", {MenuKey::Enter});
    EXPECT_EQ(named.text, "Ann");
    EXPECT_TRUE(named.keys.enter);
}

TEST(TypedText, EnterEscapeAndTabOnlySetTheirFlags) {
    // All three keys arrive in one frame and none hides another, so a caller has to decide for
    // itself which flag goes first.
    const Typed all = type_into("ab", 24, "", {MenuKey::Escape, MenuKey::Tab, MenuKey::Enter});
    EXPECT_EQ(all.text, "ab");
    EXPECT_TRUE(all.keys.enter);
    EXPECT_TRUE(all.keys.escape);
    EXPECT_TRUE(all.keys.tab);

    // The Space key adds no blank, as characters come in only as typed text, and Delete takes
    // nothing off: Backspace is the key that removes.
    const Typed none =
        type_into("ab", 24, "", {MenuKey::Space, MenuKey::ArrowLeft, MenuKey::Delete});
    EXPECT_EQ(none.text, "ab");
    EXPECT_FALSE(none.keys.enter || none.keys.escape || none.keys.tab);

    // A flag already set stays set.
    const Typed kept = type_into("ab", 24, "", {}, {true, true, true});
    // Flags are only ever added to here, so a caller that wants this frame's keys alone must pass
    // fresh ones.
    EXPECT_TRUE(kept.keys.enter && kept.keys.escape && kept.keys.tab);
}

// ---- Entry field ----

TEST(EntryField, MaskedTextShowsOneStarPerCharacter) {
    MenuHarness menu;
    // The arguments after the rectangle are the text, the hint, whether the field is focused and
    // whether it is masked.
    menu.frame([&](MenuCanvas& c) { entry_field(c, "pw", kField, "abc", "none", false, true); });
    EXPECT_EQ(painted_texts(menu), std::vector<std::string>{"***"});
    menu.frame([&](MenuCanvas& c) {
        entry_field(c, "pw", kField, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "none", false,
                    true);
    });
    // Five characters of two bytes each give five stars, not ten.
    EXPECT_EQ(painted_texts(menu), std::vector<std::string>{"*****"});
}

TEST(EntryField, LongTextKeepsItsStartUnfocusedAndItsEndFocused) {
    MenuHarness menu;
    // Multi-byte characters at both ends: shortening never splits one.
    std::string text = "\xC3\xA9start";
    // Forty repeats add 280 characters, far more than the field's 270 units can show.
    for (int i = 0; i < 40; ++i) {
        text += " middle";
    }
    text += " end\xC3\xA9";

    menu.frame([&](MenuCanvas& c) { entry_field(c, "name", kField, text, "", false, false); });
    std::vector<std::string> shown = painted_texts(menu);
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(shown[0].rfind("\xC3\xA9start", 0), 0u);
    EXPECT_EQ(shown[0].substr(shown[0].size() - 3), "...");
    EXPECT_TRUE(is_valid_utf8(shown[0]));
    EXPECT_LT(shown[0].size(), text.size());

    // With focus the cut moves to the front, so the end, where typing takes place, stays in view
    // beside the caret.
    menu.frame([&](MenuCanvas& c) { entry_field(c, "name", kField, text, "", true, false); });
    shown = painted_texts(menu);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("...", 0), 0u);
    // The last five bytes are the three letters of "end" and one two-byte character.
    EXPECT_EQ(shown[0].substr(shown[0].size() - 5), "end\xC3\xA9");
    EXPECT_TRUE(is_valid_utf8(shown[0]));
}

TEST(EntryField, TextThatFitsExactlyIsDrawnWhole) {
    MenuHarness menu;
    const std::string text = "Exactly fitting";
    float width = 0.0f;
    // The width is measured in a frame of its own, because measure_text needs a canvas. The field
    // is then made to fit that width, which pins down the edge case: text as wide as the space is
    // not shortened.
    menu.frame([&](MenuCanvas& c) { width = measure_text(c, text, 24.0f); });
    // Available width is the field's width less 30.
    const Rect exact{100.0f, 100.0f, 100.0f + width + 30.0f, 144.0f};
    menu.frame([&](MenuCanvas& c) { entry_field(c, "n", exact, text, "", false, false); });
    EXPECT_EQ(painted_texts(menu), std::vector<std::string>{text});
}

TEST(EntryField, EmptyFieldShowsTheHintUnfocusedAndTheCaretFocused) {
    MenuHarness menu;
    menu.frame([&](MenuCanvas& c) { entry_field(c, "pw", kField, "", "none", false, false); });
    const std::vector<TextCall> hint = menu.painter.texts("none");
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint[0].colour(), kHint);
    EXPECT_NEAR(hint[0].origin.x, kField.x0 + 12.0f, 0.5f);
    EXPECT_TRUE(vertical_lines(menu).empty());
    // An unfocused field has nothing that changes with time, so it asks for no repaint.
    EXPECT_FALSE(menu.ui.repaint_after().has_value());

    // Time 0: the first half of the second shows the caret.
    menu.input.time = 0.0;
    menu.frame([&](MenuCanvas& c) { entry_field(c, "pw", kField, "", "none", true, false); });
    EXPECT_TRUE(painted_texts(menu).empty());
    const std::vector<LineCall> caret = vertical_lines(menu);
    ASSERT_EQ(caret.size(), 1u);
    // In an empty field the caret stands 13 from the left edge, at x 113; it does not use the gap
    // of 3 that follows entered text. It runs from y 108 to 136.
    EXPECT_FLOAT_EQ(caret[0].from.x, kField.x0 + 13.0f);
    EXPECT_FLOAT_EQ(caret[0].from.y, kField.y0 + 8.0f);
    EXPECT_FLOAT_EQ(caret[0].to.y, kField.y1 - 8.0f);
    EXPECT_FLOAT_EQ(caret[0].width, 2.0f);
    EXPECT_EQ(caret[0].colour, kGold);
    ASSERT_TRUE(menu.ui.repaint_after().has_value());
    // The caret changes every half second, so a repaint within a quarter of a second keeps the
    // blink visible when no input comes in.
    EXPECT_LE(*menu.ui.repaint_after(), 0.25);
}

TEST(EntryField, CaretFollowsTheTextAndBlinksWithTheInputClockStillAskingForRepaints) {
    MenuHarness menu;
    // Twice 1.2 is 2.4, whose whole part 2 is even, so the caret is shown.
    menu.input.time = 1.2;
    menu.frame([&](MenuCanvas& c) { entry_field(c, "n", kField, "Ann", "", true, false); });
    const std::vector<TextCall> text = menu.painter.texts("Ann");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].colour(), kEntered);
    const std::vector<LineCall> caret = vertical_lines(menu);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_NEAR(caret[0].from.x, text[0].origin.x + text[0].text.width + 3.0f, 0.5f);

    // 1.6 s: 2t = 3.2, odd: the caret is off, the repaint still asked for.
    menu.input.time = 1.6;
    menu.frame([&](MenuCanvas& c) { entry_field(c, "n", kField, "Ann", "", true, false); });
    EXPECT_TRUE(vertical_lines(menu).empty());
    // Without this request in the dark half, nothing would wake the menu to bring the caret back.
    ASSERT_TRUE(menu.ui.repaint_after().has_value());
    EXPECT_LE(*menu.ui.repaint_after(), 0.25);
}

TEST(EntryField, AClickAnswersTrueAndHoverLightsTheBorder) {
    MenuHarness menu;
    menu.pointer_at(200.0f, 120.0f);
    bool clicked = false;
    // The click may run the body in several frames. The field is called first and the kept answer
    // comes second, so the field is still drawn in every frame and a later false does not wipe out
    // an earlier true.
    const auto body = [&](MenuCanvas& c) {
        clicked = entry_field(c, "n", kField, "", "hint", false, false) || clicked;
    };
    menu.click(body);
    EXPECT_TRUE(clicked);
    // An id of 0 stands for no hovered widget.
    EXPECT_NE(menu.hovered, 0u);

    // Covered: hover only, no click.
    MenuHarness covered;
    covered.covered = true;
    covered.pointer_at(200.0f, 120.0f);
    clicked = false;
    covered.click([&](MenuCanvas& c) {
        clicked = entry_field(c, "n", kField, "", "hint", false, false) || clicked;
    });
    EXPECT_FALSE(clicked);
    EXPECT_EQ(covered.hovered, 0u);
}

// ---- Stepper ----

TEST(ValueStepper, ArrowSquaresAreTheRowHeightAndTheMiddleBoxLiesBetween) {
    MenuHarness menu;
    const Rect row{200.0f, 300.0f, 500.0f, 340.0f};
    menu.frame([&](MenuCanvas& c) { value_stepper(c, "port", row, "28000"); });
    // The middle box is the first gradient fill painted. The row is 40 high, so each arrow square
    // is 40 wide and a gap of 4 follows: the box runs from x 244 to 456.
    const Rect middle = fill_bounds(menu, 0);
    EXPECT_FLOAT_EQ(middle.x0, row.x0 + 44.0f);
    EXPECT_FLOAT_EQ(middle.x1, row.x1 - 44.0f);
    EXPECT_FLOAT_EQ(middle.y0, row.y0);
    EXPECT_FLOAT_EQ(middle.y1, row.y1);
    const std::vector<TextCall> value = menu.painter.texts("28000");
    ASSERT_EQ(value.size(), 1u);
    EXPECT_NEAR(value[0].origin.x + value[0].text.width * 0.5f, 350.0f, 0.5f);

    // The arrows are the last two triangles: pointing left inside the left
    // square (w = 8 from the centre), pointing right inside the right one.
    std::vector<Rect> triangles;
    for (const test::PolygonCall& p : menu.painter.calls_of<test::PolygonCall>()) {
        // Other polygons may be painted too, so the arrows are picked out by their three points.
        if (p.points.size() == 3) {
            triangles.push_back(bounds_of(p.points));
        }
    }
    ASSERT_EQ(triangles.size(), 2u);
    // The left square's centre is x 220: the tip lies 8 to its left at 212 and the flat side 6.4
    // to its right at 226.4. The right arrow mirrors this about 480.
    EXPECT_NEAR(triangles[0].x0, row.x0 + 20.0f - 8.0f, 0.01f);
    EXPECT_NEAR(triangles[0].x1, row.x0 + 20.0f + 6.4f, 0.01f);
    EXPECT_NEAR(triangles[1].x1, row.x1 - 20.0f + 8.0f, 0.01f);
    EXPECT_NEAR(triangles[1].x0, row.x1 - 20.0f - 6.4f, 0.01f);
}

TEST(ValueStepper, ClicksOnTheArrowsStepByOne) {
    const Rect row{200.0f, 300.0f, 500.0f, 340.0f};
    struct Case {
        const char* name;
        float x;
        int step;
    };
    // The squares cover x 200 to 240 and 460 to 500, so 210 and 490 hit the arrows and 350 hits
    // the box between them.
    const Case kCases[] = {
        {"left arrow", 210.0f, -1}, {"right arrow", 490.0f, 1}, {"middle box", 350.0f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MenuHarness menu;
        menu.pointer_at(c.x, 320.0f);
        int step = 0;
        // The answers are added up over the click's frames, so a click that counted twice would
        // show as 2 or -2.
        menu.click([&](MenuCanvas& canvas) { step += value_stepper(canvas, "port", row, "1"); });
        EXPECT_EQ(step, c.step);
    }
    // An empty value still steps.
    MenuHarness menu;
    menu.pointer_at(490.0f, 320.0f);
    int step = 0;
    menu.click([&](MenuCanvas& canvas) { step += value_stepper(canvas, "port", row, ""); });
    // The value is only text to show; the stepper answers a direction and leaves the arithmetic
    // and the limits to its caller.
    EXPECT_EQ(step, 1);
}

// ---- Check boxes ----

TEST(OnOffToggle, BoxIsSeventyTwoPercentOfTheRowClampedTo22To30) {
    struct Case {
        float height;
        float side;
    };
    // 72 percent of 50 is 36, cut to 30; of 20 it is 14.4, raised to 22; of 36 it is 25.92, which
    // stands. In the 20-high row the box is taller than the row and sticks out by 1 above and
    // below.
    const Case kCases[] = {{50.0f, 30.0f}, {20.0f, 22.0f}, {36.0f, 25.92f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        MenuHarness menu;
        const Rect row{100.0f, 200.0f, 400.0f, 200.0f + c.height};
        bool value = true;
        menu.frame([&](MenuCanvas& canvas) { on_off_toggle(canvas, "sound", row, value); });
        const Rect box = fill_bounds(menu, 0);
        EXPECT_NEAR(box.width(), c.side, 0.001f);
        EXPECT_NEAR(box.height(), c.side, 0.001f);
        EXPECT_FLOAT_EQ(box.x0, row.x0);
        EXPECT_NEAR((box.y0 + box.y1) * 0.5f, (row.y0 + row.y1) * 0.5f, 0.001f);
        const std::vector<TextCall> on = menu.painter.texts("On");
        ASSERT_EQ(on.size(), 1u);
        // The word starts 12 past the box, so its place moves with the box's side: x 142 in the
        // 50-high row.
        EXPECT_NEAR(on[0].origin.x, row.x0 + c.side + 12.0f, 0.5f);
        EXPECT_EQ(on[0].colour(), kEntered);
    }
}

TEST(OnOffToggle, AClickAnywhereOnTheRowFlipsIt) {
    MenuHarness menu;
    const Rect row{100.0f, 200.0f, 400.0f, 250.0f};
    bool value = false;
    menu.frame([&](MenuCanvas& c) { on_off_toggle(c, "sound", row, value); });
    ASSERT_EQ(menu.painter.texts("Off").size(), 1u);
    EXPECT_EQ(menu.painter.texts("Off")[0].colour(), opaque(0xB4AA8A));
    // The box ends at x 130, so a click at 380 shows that the rest of the row takes it too.
    menu.pointer_at(380.0f, 225.0f);
    menu.click([&](MenuCanvas& c) { on_off_toggle(c, "sound", row, value); });
    EXPECT_TRUE(value);
    EXPECT_EQ(menu.painter.texts("On").size(), 1u);
}

TEST(TickRow, DisabledRowShowsAnEmptyBoxAndIgnoresClicks) {
    const Rect row{100.0f, 200.0f, 400.0f, 240.0f};
    struct Case {
        bool enabled;
        bool flipped;
    };
    // The value starts out true in both cases, so the empty box of the disabled row comes from its
    // state and not from the value.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.enabled);
        MenuHarness menu;
        menu.pointer_at(300.0f, 220.0f);
        bool value = true;
        bool flipped = false;
        const auto body = [&](MenuCanvas& canvas) {
            // The row is called before the kept answer is looked at; the other way round it would
            // no longer be drawn once it had flipped.
            flipped =
                tick_row(canvas, "public", row, "List on the master servers", value, c.enabled) ||
                flipped;
        };
        menu.frame(body);
        // Only a ticked box has the tick's outline.
        EXPECT_EQ(tick_outlines(menu).size(), c.enabled ? 1u : 0u);
        const std::vector<TextCall> label = menu.painter.texts("List on the master servers");
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].colour(), c.enabled ? kEntered : kHint);
        // The label starts 34 from the row's edge, not at the 40.8 that on_off_toggle's rule would
        // give for a row of this height (28.8 for the box and 12 for the gap).
        EXPECT_NEAR(label[0].origin.x, row.x0 + 34.0f, 0.5f);
        EXPECT_EQ(menu.hovered != 0, c.enabled);
        menu.click(body);
        EXPECT_EQ(flipped, c.flipped);
        // The flip is made in the caller's variable, and a disabled row leaves that at true.
        EXPECT_EQ(value, !c.flipped);
    }
}

TEST(CheckBox, TickIsInsetBy22PercentOfTheWidth) {
    MenuHarness menu;
    // The box is 50 wide, so the inset is 11 and the tick covers 111 to 139 both ways.
    const Rect box{100.0f, 100.0f, 150.0f, 150.0f};
    menu.frame([&](MenuCanvas& c) { check_box(c, box, true, false); });
    const std::vector<test::PolylineCall> outline = tick_outlines(menu);
    ASSERT_EQ(outline.size(), 1u);
    const Rect tick = bounds_of(outline[0].points);
    EXPECT_FLOAT_EQ(tick.x0, 111.0f);
    EXPECT_FLOAT_EQ(tick.y0, 111.0f);
    EXPECT_FLOAT_EQ(tick.x1, 139.0f);
    EXPECT_FLOAT_EQ(tick.y1, 139.0f);
    // A closed outline also draws the side from the last point back to the first.
    EXPECT_TRUE(outline[0].closed);
    // The tick's gradient runs from its top to its bottom.
    const Rect fill = fill_bounds(menu, 1);
    // Fill 0 is the box's own and fill 1 is the tick's, as the box is painted first.
    EXPECT_FLOAT_EQ(fill.y0, 111.0f);
    EXPECT_FLOAT_EQ(fill.y1, 139.0f);
}

// ---- Rows ----

TEST(InteractIndexed, IdsAreStableAndDistinctPerNameAndNumbers) {
    MenuHarness menu;
    const Rect rect{0.0f, 0.0f, 50.0f, 50.0f};
    std::vector<WidgetId> ids;
    menu.frame([&](MenuCanvas& c) {
        // The same name and numbers are given twice in one frame: the id must come from them and
        // not from the order of the calls.
        ids.push_back(interact_indexed(c, rect, "bot", 1, 2, false).id);
        ids.push_back(interact_indexed(c, rect, "bot", 1, 2, false).id);
        ids.push_back(interact_indexed(c, rect, "bot", 2, 1, false).id);
        // 12, 3 and 1, 23 give the same digits when written one after the other, so an id made
        // from the joined numbers would mix up the two widgets.
        ids.push_back(interact_indexed(c, rect, "bot", 12, 3, false).id);
        ids.push_back(interact_indexed(c, rect, "bot", 1, 23, false).id);
        ids.push_back(interact_indexed(c, rect, "map", 1, 2, false).id);
    });
    EXPECT_EQ(ids[0], ids[1]);
    // The comparison starts at 1 because the first two ids are meant to be equal.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            EXPECT_NE(ids[i], ids[j]) << i << " " << j;
        }
    }
}

TEST(CollectRowNames, CopiesTheNamesInRowOrder) {
    struct Row {
        std::string name;
        int value = 0;
    };
    // The names are neither sorted nor freed of duplicates, so a name's index is still its row's
    // index.
    const std::vector<Row> rows{{"b", 1}, {"a", 2}, {"b", 3}};
    EXPECT_EQ(collect_row_names(rows), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_TRUE(collect_row_names(std::vector<Row>{}).empty());
}

// ---- The modal layer ----

TEST(ModalLayer, APageGetsACentredCanvasInItsWindowAndHandsItsSoundsAndHoverOver) {
    // A wide window: the canvas is the 1280 x 720 middle of it.
    MenuHarness menu(1600.0f, 720.0f);
    MenuState state = new_menu_state(Screen::MainMenu);
    // A sound that is already waiting shows whether a layer adds to the queue or replaces it.
    state.sound_queue = {7};
    std::vector<MenuLayer> painted;
    MenuFrameHooks hooks;
    // Notes which layer asked to paint and then runs its drawing into the harness's painter; the
    // draw list goes unused.
    hooks.paint = [&](MenuLayer layer, ImDrawList*, const std::function<void(Painter&)>& draw) {
        painted.push_back(layer);
        draw(menu.painter);
    };
    const Rect button{700.0f, 300.0f, 800.0f, 340.0f};
    menu.pointer_at(750.0f, 320.0f);
    // The press is put in before the frame begins, so both layers see it in the same frame.
    menu.press();

    std::vector<MenuCanvas> seen;
    menu.ui.begin_frame(menu.input, 1600.0f, 720.0f, 1.0f);
    modal_layer(menu.ui, hooks, state, MenuLayer::Panel, true, [&](MenuCanvas& c) {
        // This keeps a copy of the canvas before any widget has touched it, which is why its
        // sounds and hovered id can be checked for being empty later.
        seen.push_back(c);
        interact_named(c, "under", button, true);
    });
    WidgetId prompt_id = 0;
    modal_layer(menu.ui, hooks, state, MenuLayer::Overlay, false, [&](MenuCanvas& c) {
        seen.push_back(c);
        // The prompt's button has the same rectangle as the panel's, so only the covered flag
        // decides which of them takes the pointer and the press.
        prompt_id = interact_named(c, "ok", button, true).id;
    });
    menu.ui.end_frame();

    EXPECT_EQ(painted, (std::vector<MenuLayer>{MenuLayer::Panel, MenuLayer::Overlay}));
    ASSERT_EQ(seen.size(), 2u);
    for (const MenuCanvas& c : seen) {
        // The window is 320 wider than the canvas and half of that goes to each side, so x runs
        // from 160 to 1440.
        EXPECT_EQ(c.canvas, (Rect{160.0f, 0.0f, 1440.0f, 720.0f}));
        EXPECT_EQ(c.screen, (Rect{0.0f, 0.0f, 1600.0f, 720.0f}));
        // Each layer starts with an empty list of its own; the waiting 7 stays in the menu state
        // and is not handed to the canvas.
        EXPECT_TRUE(c.sounds.empty());
        EXPECT_EQ(c.hovered, 0u);
    }
    EXPECT_TRUE(seen[0].covered);
    EXPECT_FALSE(seen[1].covered);
    // The covered panel sounds nothing; the prompt's press is queued after
    // what was there, and its button is the hovered widget.
    EXPECT_EQ(state.sound_queue, (std::vector<std::uint8_t>{7, 1}));
    EXPECT_EQ(state.hover_id, prompt_id);
}

}  // namespace
}  // namespace kr::menu
