/*
 * Drives the canvas helpers through a headless harness and compares what they return with what the
 * painter recorded. The text tests hold the box a helper reports against the origin, baseline and
 * colour of the drawn text; the interaction tests script a pointer and read the Response frame by
 * frame. Input is set on the harness first and a frame then runs the widget code, so a click takes
 * a press in one frame and a release in a later one. The last tests cover the ids under which a
 * widget's memory is kept.
 */
#include "menu/menu_canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "platform/utf8.h"
#include "support/menu_harness.h"

namespace kr::menu {
namespace {

using test::MenuHarness;

// The byte a press is expected to leave in the harness's sound list.
constexpr std::uint8_t kAudioButtonDown = 1;
// The pointer position (150, 120) used below is the centre of this rect; (500, 500) lies well
// outside it.
const Rect kButton{100.0f, 100.0f, 200.0f, 140.0f};

constexpr Rgba kWhite = opaque(0xFFFFFF);

// The box's height comes from the asked size alone: size 20 centred on y 100 gives 90 to 110,
// whichever letters the text holds. Its width follows the laid out text. The box stays unrounded
// while the drawn origin is snapped to whole physical pixels, so the two may differ by a fraction
// of a point.
TEST(MenuText, ACentredTextLiesByItsNominalSizeWhateverItsGlyphs) {
    struct Case {
        FontFamily family;
        float ppp;
        const char* text;
    };
    for (const Case& c :
         {Case{FontFamily::game, 1.0f, "Play"}, Case{FontFamily::display, 1.0f, "x"},
          Case{FontFamily::game, 1.25f, "Ågy"}, Case{FontFamily::display, 2.0f, "QUIT"}}) {
        SCOPED_TRACE(c.text);
        MenuHarness menu(1280, 720, c.ppp);
        Rect box;
        menu.frame([&](MenuCanvas& canvas) {
            box = paint_text(canvas, 640, 100, c.text, c.family, 20, kWhite, kCentre);
        });
        const std::vector<test::TextCall> drawn = menu.painter.texts(c.text);
        ASSERT_EQ(drawn.size(), 1u);
        const LaidOutText& laid = drawn[0].text;
        EXPECT_EQ(laid.job.family, c.family);
        EXPECT_EQ(laid.job.size, toolkit_font_size(c.family, 20));
        EXPECT_EQ(laid.job.wrap_width, std::nullopt);
        EXPECT_EQ(box.y0, 90.0f);
        EXPECT_EQ(box.y1, 110.0f);
        EXPECT_FLOAT_EQ(box.x0, 640.0f - laid.width / 2.0f);
        EXPECT_FLOAT_EQ(box.x1, 640.0f + laid.width / 2.0f);
        // The baseline lies 0.8 of the size below the box's top, 90 + 16 = 106, and is then
        // rounded in physical pixels. At ppp 1.25 that is 132.5, rounded to 133, or 106.4 points;
        // at ppp 1 and 2 it stays 106.
        const float baseline = std::round(106.0f * c.ppp) / c.ppp;
        EXPECT_FLOAT_EQ(drawn[0].origin.y + laid.baseline, baseline);
        EXPECT_EQ(drawn[0].origin.x, std::round(box.x0 * c.ppp) / c.ppp);
        EXPECT_EQ(drawn[0].colour(), kWhite);
    }
}

// The alignment names the part of the box that lies on the given point. kRightTop makes (500, 300)
// the top right corner, so the text ends there and reaches down to 318; kLeftBottom makes it the
// bottom left corner, so the box rises to 282.
TEST(MenuText, AlignmentsPlaceTheBoxAndAnEmptyTextDrawsNothing) {
    MenuHarness menu;
    Rect right;
    Rect bottom;
    Rect empty;
    float width = 0.0f;
    menu.frame([&](MenuCanvas& c) {
        width = measure_text(c, "Options", 18);
        right = field_label(c, 500, 300, "Options", 18, kWhite, kRightTop);
        bottom = field_label(c, 500, 300, "Options", 18, kWhite, kLeftBottom);
        empty = screen_title(c, 10, 20, "", 30, kWhite, kCentre);
    });
    EXPECT_GT(width, 0.0f);
    EXPECT_EQ(right, (Rect{500 - width, 300, 500, 318}));
    EXPECT_EQ(bottom, (Rect{500, 282, 500 + width, 300}));
    // Without text there is still a box: zero wide at x 10 and as tall as the size, from 20 - 15
    // to 20 + 15.
    EXPECT_EQ(empty, (Rect{10, 5, 10, 35}));
    // The two labels are the only calls; measuring in the same frame records none.
    EXPECT_EQ(menu.painter.calls_of<test::TextCall>().size(), 2u);
}

TEST(MenuText, SectionHeadingIsTheDisplayFaceAt22) {
    MenuHarness menu;
    Rect box;
    float width = 0.0f;
    menu.frame([&](MenuCanvas& c) {
        // The heading takes neither a face nor a size, so its width is compared with the display
        // face measured at 22, and its height with the span from 60 to 82.
        box = section_heading(c, 50, 60, "Controls");
        width = measure_display_text(c, "Controls", 22);
    });
    const std::vector<test::TextCall> drawn = menu.painter.texts("Controls");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text.job.family, FontFamily::display);
    EXPECT_EQ(drawn[0].colour(), opaque(0xB4AA8A));
    EXPECT_EQ(box, (Rect{50, 60, 50 + width, 82}));
}

// The one text text_at drew.
std::string drawn_text(const MenuHarness& menu) {
    const std::vector<test::TextCall> texts = menu.painter.calls_of<test::TextCall>();
    // A count other than one gives a text such as "<2 texts>", which equals no expected string, so
    // the failure shows how many were drawn.
    return texts.size() == 1 ? texts[0].joined() : "<" + std::to_string(texts.size()) + " texts>";
}

TEST(MenuText, TextAtElidesByWholeCharacters) {
    MenuHarness menu;
    float dots = 0.0f;
    float whole = 0.0f;
    // Ten letters of two bytes each in UTF-8, so a cut at an odd byte would split one and leave
    // invalid text.
    const std::string umlauts = "\u00C4\u00D6\u00DC\u00DF\u00E9\u00E8\u00E0\u00E7\u00F1\u00F8";
    menu.frame([&](MenuCanvas& c) {
        // Measured first, so that the limits below follow the real font and not fixed numbers.
        dots = measure_text(c, "...", 16);
        whole = measure_text(c, umlauts, 16);
    });

    // Narrower than the dots themselves: they are still drawn, alone, and overrun the limit.
    menu.frame([&](MenuCanvas& c) { text_at(c, 10, 50, "Commander", 16, kWhite, dots - 1); });
    EXPECT_EQ(drawn_text(menu), "...");

    // A text exactly as wide as the limit fits and is not shortened.
    menu.frame([&](MenuCanvas& c) { text_at(c, 10, 50, umlauts, 16, kWhite, whole); });
    EXPECT_EQ(drawn_text(menu), umlauts);
    const test::TextCall fits = menu.painter.calls_of<test::TextCall>()[0];
    // The y given is the middle of the line: its top is 50 - 8 = 42, and the baseline 12.8 below
    // that, 54.8, is rounded to 55.
    EXPECT_FLOAT_EQ(fits.origin.y + fits.text.baseline, std::round(50 - 8 + 0.8f * 16));

    // The limits here are just too narrow for the whole text, half of it, and barely wider than
    // the dots, where little or nothing can be kept before them.
    for (const float max_width : {whole - 1, whole / 2, dots + 1}) {
        SCOPED_TRACE(max_width);
        float shown_width = 0.0f;
        float one_more = 0.0f;
        std::string shown;
        menu.frame([&](MenuCanvas& c) {
            text_at(c, 10, 50, umlauts, 16, kWhite, max_width);
            shown = drawn_text(menu);
            shown_width = measure_text(c, shown, 16);
            const std::string prefix = shown.substr(0, shown.size() - 3);
            // The part kept must be the longest that fits. decode_utf8 gives the byte length of
            // the next letter, so a kept part of 6 bytes is tried again with 8, and that with the
            // dots must be too wide.
            const std::size_t next = prefix.size() + decode_utf8(umlauts, prefix.size()).len;
            one_more = measure_text(c, umlauts.substr(0, next) + "...", 16);
        });
        ASSERT_GE(shown.size(), 3u);
        EXPECT_TRUE(is_valid_utf8(shown));
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        // Searching backwards from position 0 can match only at the front, so this asks whether
        // the kept part is a prefix.
        EXPECT_EQ(umlauts.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
        EXPECT_LE(shown_width, max_width);
        EXPECT_GT(one_more, max_width);
    }

    // Broken bytes are shown as replacement characters, never cut apart.
    menu.frame([&](MenuCanvas& c) {
        // The literal is split because a hex escape takes all the hex digits that follow it, and c
        // and d are such digits. E2 82 is a three-byte sequence without its last byte, and FF does
        // not occur in UTF-8.
        text_at(c, 10, 50,
                "ab\xE2\x82"
                "cd\xFF",
                16, kWhite, 30);
    });
    EXPECT_TRUE(is_valid_utf8(drawn_text(menu)));
}

TEST(MenuText, ParagraphCountsEveryLineAndDrawsThoseThatFit) {
    constexpr float s = 16.0f;
    // Lines lie 19 apart: the size and 3 more.
    constexpr float line = s + 3.0f;
    MenuHarness menu;
    float height = 0.0f;
    const Rect tall{100, 100, 400, 600};

    menu.frame([&](MenuCanvas& c) { height = paragraph(c, tall, "", s, kWhite); });
    EXPECT_EQ(height, line);
    EXPECT_TRUE(menu.painter.calls.empty());

    menu.frame([&](MenuCanvas& c) { height = paragraph(c, tall, "alpha\n\nbeta", s, kWhite); });
    // The empty line in the middle counts as well, 3 * 19 = 57, and puts beta's baseline at 100 +
    // 38 + 12.8 = 150.8, rounded to 151.
    EXPECT_EQ(height, 3 * line);
    ASSERT_EQ(menu.painter.texts("alpha").size(), 1u);
    ASSERT_EQ(menu.painter.texts("beta").size(), 1u);
    EXPECT_FLOAT_EQ(
        menu.painter.texts("beta")[0].origin.y + menu.painter.texts("beta")[0].text.baseline,
        std::round(100 + 2 * line + 0.8f * s));

    // Words wrap at the rect's width; the lines below its bottom are
    // counted but not drawn.
    const std::string text = "one two three four five six seven eight nine ten";
    float word = 0.0f;
    menu.frame([&](MenuCanvas& c) { word = measure_text(c, "three four", s); });
    // The height is 39, one more than two lines, so a third line does not fit.
    const Rect two_lines{100, 100, 100 + word, 100 + 2 * line + 1};
    menu.frame([&](MenuCanvas& c) { height = paragraph(c, two_lines, text, s, kWhite); });
    const std::vector<test::TextCall> drawn = menu.painter.calls_of<test::TextCall>();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_GT(height, 2 * line);
    // The height is a whole number of lines, and above 38 although just two were drawn, so the
    // result can exceed the rect.
    EXPECT_EQ(std::fmod(height, line), 0.0f);
    for (const test::TextCall& call : drawn) {
        EXPECT_LE(call.text.width, two_lines.width());
    }
    EXPECT_EQ(drawn[0].joined().rfind("one two", 0), 0u);

    // A word wider than the rect stays whole on a line of its own.
    menu.frame([&](MenuCanvas& c) {
        height = paragraph(c, {0, 0, 5, 500}, "unbreakable a", s, kWhite);
    });
    // The break comes at the space and not inside the word, which gives two lines, 38 in all,
    // though the first runs past the rect.
    EXPECT_EQ(height, 2 * line);
    EXPECT_EQ(menu.painter.texts("unbreakable").size(), 1u);
    EXPECT_EQ(menu.painter.texts("a").size(), 1u);

    // Two spaces make an empty word that keeps its space.
    menu.frame([&](MenuCanvas& c) { height = paragraph(c, tall, "a  b", s, kWhite); });
    EXPECT_EQ(menu.painter.texts("a  b").size(), 1u);
}

TEST(MenuInteraction, PressInOneFrameAndReleaseInTheNextClicks) {
    MenuHarness menu;
    Response r;
    // r is overwritten in each frame, so the checks after a frame see that frame alone.
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, true); };
    menu.pointer_at(150, 120);
    menu.frame(body);
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(r.pressed);
    EXPECT_FALSE(r.clicked);

    menu.press();
    menu.frame(body);
    EXPECT_TRUE(r.pressed);
    EXPECT_FALSE(r.clicked);

    menu.release();
    menu.frame(body);
    EXPECT_TRUE(r.clicked);
    EXPECT_FALSE(r.pressed);
    EXPECT_EQ(r.rect, kButton);
    EXPECT_EQ(r.id, widget_id("kr-menu", "play"));

    // Without new input the click is gone: it lasts one frame, so an action tied to it runs once.
    menu.frame(body);
    EXPECT_FALSE(r.clicked);
}

// A hand holds the button down for many frames: the widget stays pressed
// until the release clicks it.
TEST(MenuInteraction, AButtonHeldOverSeveralFramesClicksOnItsRelease) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, true); };
    menu.pointer_at(150, 120);
    menu.frame(body);
    menu.press();
    menu.frame(body);
    // No further press is sent; the harness holds the button down until release().
    for (int i = 0; i < 3; ++i) {
        menu.frame(body);
        EXPECT_TRUE(r.pressed) << i;
        EXPECT_FALSE(r.clicked) << i;
    }
    menu.release();
    menu.frame(body);
    EXPECT_TRUE(r.clicked);
}

TEST(MenuInteraction, ASecondaryClickIsNoClick) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, false); };
    menu.pointer_at(150, 120);
    menu.press(1);
    menu.frame(body);
    // Button 1 presses the widget as button 0 does, but its release gives no click, so pressed
    // alone does not tell which button is down.
    EXPECT_TRUE(r.pressed);
    menu.release(1);
    menu.frame(body);
    EXPECT_FALSE(r.clicked);
}

TEST(MenuInteraction, AReleaseOffTheWidgetIsNoClick) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, false); };
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame(body);
    // The press began on the widget, but the pointer has left before the button comes up; a click
    // needs both ends on the widget.
    menu.pointer_at(500, 500);
    menu.release();
    menu.frame(body);
    EXPECT_FALSE(r.clicked);
    EXPECT_FALSE(r.hovered);
}

TEST(MenuInteraction, APrimaryPressOnAHoveredSoundWidgetQueuesButtonDown) {
    MenuHarness menu;
    Response r;
    // With sound on, the widget leaves two things besides its Response: its id as the hovered one
    // and, in the frame of the press, one sound.
    const auto body = [&](MenuCanvas& c) { r = interact_id(c, "row", 3, kButton, true); };
    menu.pointer_at(150, 120);
    menu.frame(body);
    EXPECT_EQ(menu.hovered, widget_id("row", 3));
    EXPECT_TRUE(menu.sounds.empty());

    menu.press();
    menu.frame(body);
    EXPECT_EQ(menu.sounds, std::vector<std::uint8_t>{kAudioButtonDown});
    EXPECT_EQ(menu.hovered, widget_id("row", 3));

    // Held on: no second sound.
    menu.frame(body);
    EXPECT_TRUE(menu.sounds.empty());
}

TEST(MenuInteraction, WithoutSoundNothingIsQueuedOrHovered) {
    MenuHarness menu;
    Response r;
    menu.pointer_at(150, 120);
    menu.press();
    // The last argument turns sound off. The Response still reports the hover, but neither an id
    // nor a sound reaches the harness.
    menu.frame([&](MenuCanvas& c) { r = interact_hashed(c, "a", "b", kButton, false); });
    EXPECT_TRUE(r.hovered);
    EXPECT_TRUE(menu.sounds.empty());
    EXPECT_EQ(menu.hovered, 0u);
}

TEST(MenuInteraction, ACoveredButtonReportsHoverButNeitherClicksNorSounds) {
    MenuHarness menu;
    menu.covered = true;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, true); };
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame(body);
    EXPECT_TRUE(r.hovered);
    // The press does not take on a covered canvas, so the later release has nothing to click.
    EXPECT_FALSE(r.pressed);
    EXPECT_TRUE(menu.sounds.empty());
    EXPECT_EQ(menu.hovered, 0u);
    menu.release();
    menu.frame(body);
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(r.clicked);
    EXPECT_TRUE(menu.sounds.empty());
}

TEST(MenuInteraction, TheOverlayClicks) {
    MenuHarness menu;
    Response over;
    menu.pointer_at(150, 120);
    menu.press();
    menu.overlay_frame([&](MenuCanvas& c) { over = interact_named(c, "ok", kButton, false); });
    EXPECT_TRUE(over.hovered);
    EXPECT_TRUE(over.pressed);
    menu.release();
    menu.overlay_frame([&](MenuCanvas& c) { over = interact_named(c, "ok", kButton, false); });
    EXPECT_TRUE(over.clicked);
}

TEST(MenuInteraction, ADoublePressReportsDoubleClicked) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) {
        r = widget_id_response(c.ui, "rows", 2, kButton, false);
    };
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame(body);
    EXPECT_FALSE(r.double_clicked);
    menu.release();
    menu.frame(body);
    // The second argument is the click count: 2 makes this the second press of a double click. It
    // is reported in the frame of the press, not at the release, which still gives its ordinary
    // click.
    menu.press(0, 2);
    menu.frame(body);
    EXPECT_TRUE(r.double_clicked);
    menu.release();
    menu.frame(body);
    EXPECT_FALSE(r.double_clicked);
    EXPECT_TRUE(r.clicked);

    // A double press elsewhere is not this widget's.
    menu.pointer_at(500, 500);
    menu.press(0, 2);
    menu.frame(body);
    EXPECT_FALSE(r.double_clicked);
}

TEST(MenuInteraction, TheKeysAndPressesOfTheFrameAreRead) {
    MenuHarness menu;
    bool enter = false;
    bool escape = false;
    bool primary = false;
    menu.key(MenuKey::Enter, true);
    menu.pointer_at(10, 10);
    menu.press(2);
    // primary_pressed answers for button 0 alone, so button 2 does not count. Enter was given for
    // this frame only and is no longer read in the next.
    menu.frame([&](MenuCanvas& c) {
        enter = c.ui.key_pressed(MenuKey::Enter);
        escape = c.ui.key_pressed(MenuKey::Escape);
        primary = c.ui.primary_pressed();
    });
    EXPECT_TRUE(enter);
    EXPECT_FALSE(escape);
    EXPECT_FALSE(primary);
    menu.release(2);
    menu.press(0);
    menu.frame([&](MenuCanvas& c) {
        enter = c.ui.key_pressed(MenuKey::Enter);
        primary = c.ui.primary_pressed();
    });
    EXPECT_FALSE(enter);
    EXPECT_TRUE(primary);
}

// The smallest delay wins whatever the order of the calls, and a frame without a request clears
// it, so an old request does not keep the menu repainting.
TEST(MenuInteraction, RepaintRequestsKeepTheSoonestOfTheFrame) {
    MenuHarness menu;
    menu.frame([](MenuCanvas& c) {
        c.ui.request_repaint(0.5);
        c.ui.request_repaint(0.1);
        c.ui.request_repaint(0.3);
    });
    EXPECT_EQ(menu.ui.repaint_after(), 0.1);
    menu.frame([](MenuCanvas&) {});
    EXPECT_EQ(menu.ui.repaint_after(), std::nullopt);
}

TEST(WidgetIds, AKeyPairGivesOneIdAndOneMemoryEntry) {
    EXPECT_EQ(widget_id("list", "rows"), widget_id("list", "rows"));
    EXPECT_EQ(widget_id("list", 7), widget_id(std::string("list"), 7));
    EXPECT_NE(widget_id("list", 7), widget_id("list", 8));
    // Both pairs join to "abc", so the place where the first key ends must count; otherwise two
    // widgets would share one id and its memory.
    EXPECT_NE(widget_id("ab", "c"), widget_id("a", "bc"));
    EXPECT_NE(widget_id("list", 7), widget_id("list", "7"));
    EXPECT_NE(widget_id("list", "rows"), widget_id("rows", "list"));

    MenuHarness menu;
    // A second value under the same id replaces the first. recall asks by type too: the entry
    // holds a float, so asking for an int gives null, as does an id without an entry.
    menu.ui.remember(widget_id("scroll", "players"), 12.5f);
    menu.ui.remember(widget_id("scroll", "players"), 40.0f);
    ASSERT_NE(menu.ui.recall<float>(widget_id("scroll", "players")), nullptr);
    EXPECT_EQ(*menu.ui.recall<float>(widget_id("scroll", "players")), 40.0f);
    EXPECT_EQ(menu.ui.recall<int>(widget_id("scroll", "players")), nullptr);
    EXPECT_EQ(menu.ui.recall<float>(widget_id("scroll", "servers")), nullptr);
}

// The harness reports 0 when no widget is hovered, so an id of 0 would be taken for none. The loop
// tries 20000 numbers and 20000 texts, a sample and not a proof.
TEST(WidgetIds, AnIdIsNeverZero) {
    for (std::uint64_t i = 0; i < 20000; ++i) {
        ASSERT_NE(widget_id("", i), 0u);
        ASSERT_NE(widget_id(std::to_string(i), ""), 0u);
    }
    EXPECT_NE(widget_id("", ""), 0u);
}

}  // namespace
}  // namespace kr::menu
