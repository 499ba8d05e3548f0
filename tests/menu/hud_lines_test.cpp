#include "menu/hud_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/hud.h"
#include "polygon_extent.h"
#include "support/recording_painter.h"

// The message lines with their coloured names and the chat input on the
// recording painter.
namespace kr::menu {
namespace {

constexpr Rgba kLine = opaque(0xE3D6B0);
constexpr Rgba kTeamLine = opaque(0x6CE6EE);
constexpr Rgba kRed = opaque(0xF5806E);
constexpr Rgba kGreen = opaque(0x3CDC3C);
constexpr Rgba kBlue = opaque(0x3C78FF);

TEST(LineSections, NamesOnWordBoundariesInTheirColours) {
    const std::vector<HighlightName> al_alan = {{"Al", kRed}, {"Alan", kGreen}};
    const std::vector<HighlightName> bob = {{"Bob", kBlue}};
    const std::vector<HighlightName> two_bobs = {{"Bob", kRed}, {"Bob", kBlue}, {"Bo", kGreen}};
    struct Case {
        const char* text;
        const std::vector<HighlightName>& names;
        std::vector<TextSection> sections;
    };
    const Case kCases[] = {
        // The longest name that matches wins, wherever it is in the list.
        {"Alan wins", al_alan, {{"Alan", kGreen}, {" wins", kLine}}},
        {"Al wins", al_alan, {{"Al", kRed}, {" wins", kLine}}},
        {"Bobby", bob, {{"Bobby", kLine}}},
        {"xBob", bob, {{"xBob", kLine}}},
        {"Bob2 x", bob, {{"Bob2 x", kLine}}},
        {"Bob!", bob, {{"Bob", kBlue}, {"!", kLine}}},
        {"hi Bob", bob, {{"hi ", kLine}, {"Bob", kBlue}}},
        {"Bob", bob, {{"Bob", kBlue}}},
        {"Bob,Bob", bob, {{"Bob", kBlue}, {",", kLine}, {"Bob", kBlue}}},
        // Letters of another case do not match.
        {"bob BOB", bob, {{"bob BOB", kLine}}},
        // Word characters are Unicode letters and numbers; "_" is neither.
        {"Bob\xC3\xA9", bob, {{"Bob\xC3\xA9", kLine}}},
        {"\xC3\xA9"
         "Bob",
         bob,
         {{"\xC3\xA9"
           "Bob",
           kLine}}},
        {"Bob\xD9\xA3", bob, {{"Bob\xD9\xA3", kLine}}},
        {"Bob\xC2\xB2", bob, {{"Bob\xC2\xB2", kLine}}},
        {"Bob_", bob, {{"Bob", kBlue}, {"_", kLine}}},
        {"\xE2\x80\x94"
         "Bob",
         bob,
         {{"\xE2\x80\x94", kLine}, {"Bob", kBlue}}},
        // The later of two equally long names wins.
        {"Bob says", two_bobs, {{"Bob", kBlue}, {" says", kLine}}},
        {"", bob, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(line_sections(c.text, kLine, c.names), c.sections);
    }
    EXPECT_EQ(line_sections("Bob", kTeamLine, bob), (std::vector<TextSection>{{"Bob", kBlue}}));
    EXPECT_EQ(line_sections("Ann Bob", kTeamLine, bob),
              (std::vector<TextSection>{{"Ann ", kTeamLine}, {"Bob", kBlue}}));
}

TEST(LineSections, EmptyNamesAndBrokenBytesNeverMatch) {
    const std::vector<HighlightName> names = {{"", kRed}, {"B\xC3", kGreen}, {"Bo", kBlue}};
    // "B\xC3" would end inside the "é" of "Bé": no name ends mid-character.
    EXPECT_EQ(line_sections("B\xC3\xA9 Bo", kLine, names),
              (std::vector<TextSection>{{"B\xC3\xA9 ", kLine}, {"Bo", kBlue}}));
}

TEST(LongestNameMatch, LongestFromTheFirstMatchOnLaterOnTies) {
    const std::vector<HighlightName> names = {
        {"Alan", kRed}, {"Al", kGreen}, {"Alan", kBlue}, {"Alan wins", kGreen}, {"Ala", kRed}};
    EXPECT_EQ(longest_name_match(names, "Alan wins", 0, 0), 3u);
    EXPECT_EQ(longest_name_match(names, "Alan won", 0, 0), 2u);
    EXPECT_EQ(longest_name_match(names, "Al won", 0, 1), 1u);
    EXPECT_EQ(longest_name_match(names, "so Alan", 3, 1), 2u);
}

TEST(LineSections, MatchingIsBoundedPerLine) {
    // Names past the 256th are not looked at, nor matches starting past the
    // 1024th byte of a line; the rest of the line stays in the line colour.
    std::vector<HighlightName> names(300, HighlightName{"Zed", kRed});
    names[255] = {"Ann", kGreen};
    names[256] = {"Bob", kBlue};
    EXPECT_EQ(line_sections("Ann Bob", kLine, names),
              (std::vector<TextSection>{{"Ann", kGreen}, {" Bob", kLine}}));
    const std::string pad(1020, ' ');
    EXPECT_EQ(line_sections(pad + "Ann Ann", kLine, names),
              (std::vector<TextSection>{{pad, kLine}, {"Ann", kGreen}, {" Ann", kLine}}));
}

// ---- Message lines ----

// The plates drawn, each as its box (the octagon's extent) with its clip.
struct Plate {
    Rect box;
    Rgba fill;
    Rect clip;
};
std::vector<Plate> plates(const test::RecordingPainter& painter) {
    std::vector<Plate> out;
    for (const test::PolygonCall& call : painter.calls_of<test::PolygonCall>()) {
        out.push_back({test::polygon_extent(call), call.fill, call.clip});
    }
    return out;
}

bool visible_in(const Rect& box, const Rect& clip) {
    const Rect both = intersect(box, clip);
    return both.x1 > both.x0 && both.y1 > both.y0;
}

TEST(MessageLines, PlatesInRowsAboveTheBaseClippedToTheArea) {
    test::RecordingPainter painter;
    HudView view;
    view.message_lines = {{"Ann: hello", 1.0f, 1.0f, false},
                          {"Bob: team <b>go</b>\x07", 0.5f, 2.0f, true},
                          {"gone", 0.01f, 3.0f, false},
                          {"", 1.0f, 4.0f, false}};
    view.highlight_names = {{"Bob", kBlue}};
    draw_message_lines(painter, view);
    EXPECT_EQ(painter.clip_depth(), 0u);

    // The area: (18, 720 - 272) to (18 + min(480, 620), 720 - 56).
    const Rect area{18, 448, 498, 664};
    const std::vector<Plate> drawn = plates(painter);
    ASSERT_EQ(drawn.size(), 3u);
    for (const Plate& p : drawn) {
        EXPECT_EQ(p.clip, area);
    }
    const auto text_of = [&](const char* text) {
        return lay_out_hud_text(painter, text, FontFamily::game, 17, kLine);
    };
    // Row r: top 664 - 24 r, 22 high, 16 wider than the text.
    EXPECT_EQ(drawn[0].box, (Rect{18, 640, 18 + text_of("Ann: hello").width + 16, 662}));
    EXPECT_EQ(drawn[0].fill, fade(kHudPlateFill, 0.85f));
    EXPECT_EQ(drawn[1].box.y0, 616);
    EXPECT_EQ(drawn[1].fill, fade(kHudPlateFill, 0.425f));
    // A text that cleans to nothing still has its 16-wide plate.
    EXPECT_EQ(drawn[2].box, (Rect{18, 568, 34, 590}));

    // The team line: its bar, its colour, the markup and control gone, the
    // name in its own colour.
    const auto bars = painter.calls_of<test::RectCall>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].rect, (Rect{18, 620, 20, 634}));
    EXPECT_EQ(bars[0].fill, fade(kTeamLine, 0.5f));
    const auto texts = painter.texts("Bob: team go");
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(texts[1].text.job.sections.size(), 2u);
    EXPECT_EQ(texts[1].text.job.sections[0], (TextSection{"Bob", fade(kBlue, 0.5f)}));
    EXPECT_EQ(texts[1].text.job.sections[1], (TextSection{": team go", fade(kTeamLine, 0.5f)}));
    // The text 8 in, centred on the plate's middle.
    const auto first = painter.texts("Ann: hello");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].origin, snap_to_pixels(painter, {26, 651 - first[1].text.height / 2}));
    EXPECT_EQ(first[1].clip, area);
}

TEST(MessageLines, RowsOutsideTheAreaAreCutAwayWideLinesAtItsEdge) {
    struct Case {
        float row;
        bool visible;
    };
    const Case kCases[] = {{0.0f, false}, {0.9f, true}, {1.0f, true}, {9.0f, true}, {10.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        test::RecordingPainter painter;
        HudView view;
        view.message_lines = {{"Ann: hello", 1.0f, c.row, false}};
        draw_message_lines(painter, view);
        const std::vector<Plate> drawn = plates(painter);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(visible_in(drawn[0].box, drawn[0].clip), c.visible);
    }

    // On a wide screen the area stops 620 from its left; the line goes on
    // beyond it, cut by the clip.
    test::RecordingPainter painter({0, 0, 1920, 1080}, 1.0f);
    HudView view;
    view.message_lines = {{std::string(200, 'W'), 1.0f, 1.0f, false}};
    draw_message_lines(painter, view);
    const std::vector<Plate> drawn = plates(painter);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].clip, (Rect{18, 808, 638, 1024}));
    EXPECT_GT(drawn[0].box.x1, 638);
}

// ---- Chat input ----

TEST(ChatInput, BadgeSaysWhereTheMessageGoes) {
    struct Case {
        bool team;
        const char* label;
        Rgba fill;
    };
    const Case kCases[] = {{true, "Team", kBlue}, {false, "All", opaque(0xC9B648)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        test::RecordingPainter painter;
        HudView view;
        view.chat_input = ChatInput{"hi", c.team};
        view.caret_clock_ms = 700;
        draw_chat_input(painter, view);
        EXPECT_EQ(painter.clip_depth(), 0u);

        // The box: (18, 672) to (18 + min(432, 520), 702), corners cut by 4.
        const auto boxes = painter.calls_of<test::PolygonCall>();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].points.front(), (Point{22, 672}));
        EXPECT_EQ(boxes[0].fill, premultiply({0x17, 0x19, 0x16, 220}));
        const auto outlines = painter.calls_of<test::PolylineCall>();
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_TRUE(outlines[0].closed);
        EXPECT_EQ(outlines[0].colour, opaque(0x4C5247));

        const LaidOutText label =
            lay_out_hud_text(painter, c.label, FontFamily::heading, 13, opaque(0x1D1B10));
        const auto rects = painter.calls_of<test::RectCall>();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].rect, (Rect{23, 677, 37 + label.width, 697}));
        EXPECT_EQ(rects[0].fill, c.fill);
        EXPECT_FLOAT_EQ(rects[0].rounding, 2.0f);
        // No shadow: one text, as laid out, centred on the badge.
        const auto texts = painter.texts(c.label);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].colour(), opaque(0x1D1B10));
        EXPECT_EQ(texts[0].origin, snap_to_pixels(painter, {30 + label.width / 2 - label.width / 2,
                                                            687 - label.height / 2}));
    }
}

TEST(ChatInput, CaretBlinksEveryHalfSecond) {
    struct Case {
        std::uint64_t ms;
        bool shown;
    };
    const Case kCases[] = {{0, true}, {499, true}, {500, false}, {999, false}, {1000, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ms);
        test::RecordingPainter painter;
        HudView view;
        view.chat_input = ChatInput{};
        view.caret_clock_ms = c.ms;
        draw_chat_input(painter, view);
        std::vector<test::RectCall> carets;
        for (const test::RectCall& r : painter.calls_of<test::RectCall>()) {
            if (r.rect.width() == 2.0f) {
                carets.push_back(r);
            }
        }
        ASSERT_EQ(carets.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(carets[0].fill, opaque(0xC9B648));
            EXPECT_EQ(carets[0].rect.y0, 679);
            EXPECT_EQ(carets[0].rect.y1, 695);
            // Nothing typed: just right of where the text starts.
            const float start = painter.calls_of<test::RectCall>()[0].rect.x1 + 8;
            EXPECT_NEAR(carets[0].rect.x0, start + 1, 0.5f);
        }
    }
}

TEST(ChatInput, LongTextKeepsItsEndInViewInsideItsClip) {
    for (const float ppp : {1.0f, 1.5f}) {
        SCOPED_TRACE(ppp);
        test::RecordingPainter painter({0, 0, 960, 720}, ppp);
        HudView view;
        view.chat_input = ChatInput{std::string(120, 'm'), false};
        draw_chat_input(painter, view);
        const auto typed = painter.texts(std::string(120, 'm'));
        ASSERT_EQ(typed.size(), 1u);
        const float badge_right = painter.calls_of<test::RectCall>()[0].rect.x1;
        // The room: badge right + 8 to the box's right (18 + 432) - 6.
        EXPECT_EQ(typed[0].clip, (Rect{badge_right + 8, 672, 444, 702}));
        EXPECT_GT(typed[0].text.width, 444 - badge_right - 8);
        // Its end 6 short of the box's right edge, within the snap.
        EXPECT_NEAR(typed[0].origin.x + typed[0].text.width, 444, 0.5f / ppp);
        EXPECT_EQ(typed[0].colour(), kLine);
    }
    // A short text starts at the room's left.
    test::RecordingPainter painter;
    HudView view;
    view.chat_input = ChatInput{"gg", true};
    draw_chat_input(painter, view);
    const auto typed = painter.texts("gg");
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].origin.x, std::round(painter.calls_of<test::RectCall>()[0].rect.x1 + 8));
}

}  // namespace
}  // namespace kr::menu
