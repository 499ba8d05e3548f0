/*
 * Drives the menu's list, column, header, scroll area and row highlight functions one harness
 * frame at a time, then checks what they returned and what the harness's painter recorded. A
 * frame's recording replaces the one before it, so draw calls have to be read before the next
 * frame runs. Scroll positions do last from frame to frame within one harness, kept under the
 * list's id. Tests of sequences therefore share a harness over ordered steps, while tests of
 * independent cases build a new one for each case. Most expected numbers follow from a list 400
 * wide and 220 high with rows of 22.
 */
#include "menu/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/menu_harness.h"

namespace kr::menu {
namespace {

using test::RecordingPainter;
using test::RectCall;
using test::TextCall;

// The painter records only geometry and colour, so the tests find a thumb or a selected row by its
// exact fill. A change of colour in the menu has to be made here too, or the filters find nothing.
constexpr Rgba kThumb = opaque(0x4C5247);
constexpr Rgba kSelectedFill = opaque(0x4B5127);
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kCream = opaque(0xF3EACD);
constexpr Rgba kMuted = opaque(0xB4AA8A);
constexpr Rgba kDim = opaque(0x74705E);

// 22 px rows: a rect 220 high shows floor(221 / 22) = 10 of them.
constexpr float kRowHeight = 22.0f;
constexpr Rect kTenRows{100.0f, 100.0f, 500.0f, 320.0f};
constexpr Point kInside{200.0f, 150.0f};

// Row i gets the cells "row i" at x 6 and "#i" at x 200. The differing prefixes matter:
// drawn_row_names counts a row once by taking only the texts that start with "row ".
std::vector<ListRow> numbered_rows(std::size_t count) {
    std::vector<ListRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows[i].cells = {{"row " + std::to_string(i), 6.0f, opaque(0xD8D0B8)},
                         {"#" + std::to_string(i), 200.0f, opaque(0xD8D0B8)}};
    }
    return rows;
}

// A positive wheel moves towards the top of the list and a negative one towards its end. No button
// is down, so this input also serves as the release after a press.
MenuInput pointer_at(Point at, float wheel = 0.0f) {
    MenuInput input;
    input.pointer = at;
    input.wheel = {0.0f, wheel};
    return input;
}

std::vector<RectCall> thumbs(const RecordingPainter& painter) {
    std::vector<RectCall> out;
    for (const RectCall& call : painter.calls_of<RectCall>()) {
        if (call.fill == kThumb) {
            out.push_back(call);
        }
    }
    return out;
}

// The first texts of the drawn rows, top to bottom.
std::vector<std::string> drawn_row_names(const RecordingPainter& painter) {
    std::vector<std::string> out;
    for (const TextCall& call : painter.calls_of<TextCall>()) {
        if (call.joined().starts_with("row ")) {
            out.push_back(call.joined());
        }
    }
    return out;
}

std::optional<TextCall> text_named(const RecordingPainter& painter, const std::string& text) {
    const std::vector<TextCall> found = painter.texts(text);
    return found.empty() ? std::nullopt : std::optional<TextCall>(found.front());
}

// One frame of the "servers" list under `input`; answers its pick.
ListPick draw(test::MenuHarness& harness, const MenuInput& input, std::span<const ListRow> rows,
              std::optional<std::size_t> selection, const Rect& rect = kTenRows,
              bool covered = false) {
    // The whole input is replaced, and the ones the tests build carry no time of their own.
    // Putting the harness's time back keeps the clock from jumping between frames.
    const double time = harness.input.time;
    harness.input = input;
    harness.input.time = time;
    ListPick pick;
    harness.frame([&](MenuCanvas& canvas) {
        canvas.covered = covered;
        // The id must be the one that first() asks for, since the scroll position is looked up by
        // it.
        pick = selectable_list(canvas, "servers", rect, rows, selection, kRowHeight, 16.0f);
    });
    return pick;
}

// The first row the list keeps, read in a frame of its own.
std::uint64_t first(test::MenuHarness& harness) {
    // No list is drawn in this frame, so reading the position neither scrolls nor selects. It does
    // replace the recording, so callers look at the painter first. With nothing saved the answer
    // is 9999, which no expected row matches.
    std::optional<ListScroll> scroll;
    harness.frame([&](MenuCanvas& canvas) { scroll = saved_scroll_offset(canvas, "servers"); });
    return scroll ? scroll->first : 9999;
}

TEST(MenuList, FollowsTheSelectionAndKeepsWhereTheWheelLeftIt) {
    const std::vector<ListRow> rows = numbered_rows(100);
    struct Step {
        const char* what;
        std::optional<std::size_t> selection;
        float wheel;
        std::uint64_t first;
    };
    // Each step starts from the row the previous one left. Selection 42 as the last of ten rows
    // gives 42 - 10 + 1 = 33, and 43 gives 34. The wheel's 66 / 22 = 3 rows then lead to 31, where
    // 43 is outside the window 31 to 40 but pulls nothing back because it has not changed.
    // Selection 35 lies inside that window; 20 lies above it and becomes the first row. The last
    // step is held at 100 - 10 = 90.
    const Step kSteps[] = {
        {"first drawn: the selection on the last visible row", 42, 0.0f, 33},
        {"one down, past the window", 43, 0.0f, 34},
        {"wheel up three rows of 22", 43, 66.0f, 31},
        {"the same selection does not move it back", 43, 0.0f, 31},
        {"a selection inside the window leaves it", 35, 0.0f, 31},
        {"a selection above the window brings it to the top", 20, 0.0f, 20},
        {"no selection keeps it", std::nullopt, 0.0f, 20},
        {"wheel down four rows", std::nullopt, -88.0f, 24},
        {"wheel down past the end stops at row count - visible", std::nullopt, -2000.0f, 90},
    };
    test::MenuHarness harness;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        draw(harness, pointer_at(kInside, step.wheel), rows, step.selection);
        // Taken before first() runs its own frame, which would leave no row texts to read.
        const std::vector<std::string> names = drawn_row_names(harness.painter);
        ASSERT_EQ(names.size(), 10u);
        EXPECT_EQ(names.front(), "row " + std::to_string(step.first));
        // The saved position must agree with the row actually drawn on top, in the same frame that
        // moved it.
        EXPECT_EQ(first(harness), step.first);
    }
}

TEST(MenuList, WheelMovesWholeRowsOverTheListOnly) {
    const std::vector<ListRow> rows = numbered_rows(100);
    struct Case {
        const char* what;
        MenuInput input;
        bool covered;
        std::uint64_t first;
    };
    // Every case starts with row 5 on top. A wheel of 0.6 is far less than half a row, yet moves
    // one: past the noise limit the step is at least a row. 33 px make two rows, 5 - 2 = 3, and
    // 500 px would pass the top and stop at 0. The rect's edge counts as inside, one pixel further
    // does not.
    const Case kCases[] = {
        {"0.4 up is noise", pointer_at(kInside, 0.4f), false, 5},
        {"0.4 down is noise", pointer_at(kInside, -0.4f), false, 5},
        {"0.6 up is one row", pointer_at(kInside, 0.6f), false, 4},
        {"0.6 down is one row", pointer_at(kInside, -0.6f), false, 6},
        {"33 px is round(1.5) = 2 rows", pointer_at(kInside, 33.0f), false, 3},
        {"on the rect's corner", pointer_at({kTenRows.x1, kTenRows.y1}, 22.0f), false, 4},
        {"pointer beside the list", pointer_at({kTenRows.x1 + 1.0f, 150.0f}, 22.0f), false, 5},
        {"no pointer",
         [] {
             // Built by hand because pointer_at always sets a pointer. The wheel alone would be
             // worth one row, so staying at 5 shows that the pointer is required.
             MenuInput input;
             input.wheel = {0.0f, 22.0f};
             return input;
         }(),
         false, 5},
        {"covered", pointer_at(kInside, 22.0f), true, 5},
        {"up past the top", pointer_at(kInside, 500.0f), false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        test::MenuHarness harness;
        draw(harness, pointer_at(kInside), rows, 14);  // first 14 - 10 + 1 = 5
        ASSERT_EQ(first(harness), 5u);
        // The selection stays 14, as in the frame before, so it does not move the list. Otherwise
        // the cases that end at 4, 3 or 0 would be pulled back to show row 14.
        draw(harness, c.input, rows, 14, kTenRows, c.covered);
        EXPECT_EQ(first(harness), c.first);
    }
}

TEST(MenuList, OverflowingRowsLeaveRoomForTheThumb) {
    const std::vector<ListRow> rows = numbered_rows(100);
    test::MenuHarness harness;
    // Selection and wheel act in the same frame here: row 0 is newly selected, yet the list ends
    // at its last rows, so the wheel has the final say.
    draw(harness, pointer_at(kInside, -2000.0f), rows, 0);  // scrolled to the end, first 90
    const std::vector<RectCall> thumb = thumbs(harness.painter);
    ASSERT_EQ(thumb.size(), 1u);
    // Track 216 long; thumb max(10 x 216 / 100, 16) = 21.6 at the track's end.
    EXPECT_FLOAT_EQ(thumb[0].rect.x0, kTenRows.x1 - 5.0f);
    EXPECT_FLOAT_EQ(thumb[0].rect.x1, kTenRows.x1 - 1.0f);
    EXPECT_FLOAT_EQ(thumb[0].rect.y1 - thumb[0].rect.y0, 21.6f);
    EXPECT_FLOAT_EQ(thumb[0].rect.y1, kTenRows.y1 - 2.0f);
    EXPECT_FLOAT_EQ(thumb[0].rounding, 2.0f);
    // Odd rows carry the faint band, the width of the list less 8.
    for (const RectCall& band : harness.painter.calls_of<RectCall>()) {
        // The band ends at x 492, clear of the thumb, which starts at 495.
        if (band.fill == Rgba{6, 6, 6, 0}) {
            EXPECT_FLOAT_EQ(band.rect.x1, kTenRows.x1 - 8.0f);
        }
    }
}

TEST(MenuList, RowsThatFitHaveNoScrollbarAndNeverScroll) {
    const std::vector<ListRow> rows = numbered_rows(3);
    // 110 high, room for floor(111 / 22) = 5 rows, so three rows leave nothing to scroll.
    const Rect five_rows{100.0f, 100.0f, 500.0f, 210.0f};
    test::MenuHarness harness;
    for (const float wheel : {0.0f, -200.0f, 200.0f, -22.0f}) {
        SCOPED_TRACE(wheel);
        draw(harness, pointer_at({200.0f, 120.0f}, wheel), rows, 1, five_rows);
        EXPECT_TRUE(thumbs(harness.painter).empty());
        EXPECT_EQ(drawn_row_names(harness.painter),
                  (std::vector<std::string>{"row 0", "row 1", "row 2"}));
        EXPECT_EQ(first(harness), 0u);
    }
    // The loop's last call was first(), whose frame holds no rows, so the list is drawn once more
    // before its fills are read.
    draw(harness, pointer_at({200.0f, 120.0f}), rows, 1, five_rows);
    std::vector<RectCall> selected;
    for (const RectCall& call : harness.painter.calls_of<RectCall>()) {
        if (call.fill == kSelectedFill) {
            selected.push_back(call);
        }
    }
    ASSERT_EQ(selected.size(), 1u);
    // Row 1 spans 100 + 22 = 122 to 144. Its fill reaches the full right edge at 500, as no room
    // is set aside for a thumb.
    EXPECT_EQ(selected[0].rect, (Rect{100.0f, 122.0f, 500.0f, 144.0f}));
}

TEST(MenuList, CellColoursAndSecondLines) {
    std::vector<ListRow> rows(3);
    rows[0].cells = {{"gold zero", 6.0f, kGold}, {"First\nsecond zero", 150.0f, kGold}};
    rows[1].cells = {{"gold one", 6.0f, kGold}, {"dim\ndim second", 150.0f, kDim}};
    rows[2].cells = {{"plain two", 6.0f, opaque(0x102030)}};
    test::MenuHarness harness;
    // The pointer is outside the list so that no row is hovered and only the selection of row 1
    // can change colours.
    draw(harness, pointer_at({700.0f, 700.0f}), rows, 1);
    struct Case {
        const char* text;
        Rgba colour;
    };
    // Gold turns cream in the selected row, while dim and other colours stay as given. A line
    // break splits a cell into two texts: the second line under gold is muted, and the one under
    // dim stays dim.
    const Case kCases[] = {
        {"gold zero", kGold}, {"gold one", kCream},    {"plain two", opaque(0x102030)},
        {"First", kGold},     {"second zero", kMuted}, {"dim", kDim},
        {"dim second", kDim},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::optional<TextCall> call = text_named(harness.painter, c.text);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->colour(), c.colour);
    }
    // The second line is 0.76 of the first and lies below it.
    const TextCall main_line = text_named(harness.painter, "First").value();
    const TextCall second = text_named(harness.painter, "second zero").value();
    EXPECT_FLOAT_EQ(second.text.job.size, 0.76f * main_line.text.job.size);
    EXPECT_GT(second.origin.y, main_line.origin.y);
}

TEST(MenuList, CellsElideShortOfTheNextCell) {
    // The list's rows are 400 wide (no scrollbar): a cell may take up to 10
    // short of the next one's x, or of the row's end, and never less than 20.
    const std::string long_text = "a text far too long to fit in the room it is given here";
    std::vector<ListRow> rows(1);
    rows[0].cells = {{long_text, 0.0f, kGold},
                     {long_text, 100.0f, kGold},
                     {long_text, 102.0f, kGold},
                     {long_text, 250.0f, kGold}};
    test::MenuHarness harness;
    draw(harness, pointer_at({700.0f, 700.0f}), rows, std::nullopt);
    const std::vector<TextCall> texts = harness.painter.calls_of<TextCall>();
    ASSERT_EQ(texts.size(), 4u);
    // In order: 100 - 0 - 10 = 90; 102 - 100 - 10 = -8, raised to 20; 250 - 102 - 10 = 138; and
    // 400 - 250 - 10 = 140 up to the row's end.
    const float room[] = {90.0f, 20.0f, 138.0f, 140.0f};
    for (std::size_t k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(texts[k].joined().ends_with("..."));
        EXPECT_LE(texts[k].text.width, room[k]);
        EXPECT_FLOAT_EQ(texts[k].origin.x, kTenRows.x0 + rows[0].cells[k].x);
    }
}

TEST(MenuList, ClickAndDoubleClickPickTheRow) {
    const std::vector<ListRow> rows = numbered_rows(5);
    // Row 2 spans y 144 to 166.
    const Point on_row_two{200.0f, 150.0f};
    // The click count travels with the press itself, so the double click does not depend on the
    // time between frames.
    auto press = [&](std::uint32_t clicks) {
        MenuInput input = pointer_at(on_row_two);
        input.buttons_down[0] = true;
        input.presses.push_back({0, on_row_two, clicks});
        return input;
    };
    struct Step {
        const char* what;
        MenuInput input;
        std::optional<std::size_t> clicked;
        bool double_click;
    };
    // The order matters: a single click is reported on the release, not on the press, while a
    // double click is reported at once on its second press. The release after that reports a plain
    // click again, so a caller sees row 2 picked three times in all.
    const Step kSteps[] = {
        {"the pointer comes over the list", pointer_at(on_row_two), std::nullopt, false},
        {"first press", press(1), std::nullopt, false},
        {"its release clicks", pointer_at(on_row_two), 2, false},
        {"the second press is a double click", press(2), 2, true},
        {"its release clicks once more", pointer_at(on_row_two), 2, false},
    };
    test::MenuHarness harness;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        const ListPick pick = draw(harness, step.input, rows, std::nullopt);
        EXPECT_EQ(pick.clicked, step.clicked);
        EXPECT_EQ(pick.double_click, step.double_click);
    }
}

TEST(MenuColumns, FlexibleColumnTakesTheRestButNeverLessThan60) {
    test::MenuHarness harness;
    const std::vector<ColumnSpec> columns = {
        {"Name", {"Alpha", "A much longer server name\nwith a second line"}},
        {"Map", {"Canyon"}},
        {"Ping", {"120"}},
    };
    harness.frame([&](MenuCanvas& canvas) {
        // A fixed column is as wide as its title plus 18 or its widest cell, whichever is more,
        // and only the first line of a two-line cell enters the expected width. Measuring needs
        // the canvas, so the cases are built inside the frame.
        const float name = std::max(measure_display_text(canvas, "Name", 20.0f) + 18.0f,
                                    measure_text(canvas, "A much longer server name", 16.0f));
        const float ping = std::max(measure_display_text(canvas, "Ping", 20.0f) + 18.0f,
                                    measure_text(canvas, "120", 16.0f));
        struct Case {
            const char* what;
            float right;
            float map_width;
        };
        // Column 1, "Map", is the flexible one. With room to spare, "Ping" starts at 1000 - 18 -
        // ping, so it ends 18 short of the right edge. With the right edge at 100 the rest would
        // be negative, and the 60 minimum applies even though the columns then run past the edge.
        const Case kCases[] = {
            {"room to spare", 1000.0f, 1000.0f - 40.0f - 18.0f - (name + 22.0f) - ping},
            {"too narrow", 100.0f, 60.0f},
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.what);
            const std::vector<float> xs =
                column_positions(canvas, 40.0f, c.right, columns, 1, 16.0f);
            ASSERT_EQ(xs.size(), 3u);
            EXPECT_FLOAT_EQ(xs[0], 40.0f);
            EXPECT_FLOAT_EQ(xs[1], 40.0f + name + 22.0f);
            EXPECT_FLOAT_EQ(xs[2] - xs[1], c.map_width);
        }
    });
}

TEST(MenuTableHeader, StripTitlesAndTheRectBelow) {
    test::MenuHarness harness;
    const HeaderColumn columns[] = {{10.0f, "Name"}, {300.0f, "Ping"}};
    Rect below;
    harness.frame([&](MenuCanvas& canvas) {
        below = table_header_row(canvas, {100.0f, 50.0f, 700.0f, 400.0f}, columns);
    });
    // The header takes the top 40 of the rect, 50 to 90, and leaves the other three edges alone.
    EXPECT_EQ(below, (Rect{100.0f, 90.0f, 700.0f, 400.0f}));
    const std::vector<TextCall> ping = harness.painter.texts("Ping");
    ASSERT_EQ(ping.size(), 1u);
    EXPECT_EQ(ping[0].colour(), kMuted);
    EXPECT_EQ(ping[0].text.job.family, FontFamily::display);
    EXPECT_EQ(harness.painter.calls_of<test::MeshCall>().size(), 1u);
}

TEST(MenuScrollArea, OffsetClampedAndThumbSized) {
    const Rect area{100.0f, 100.0f, 400.0f, 400.0f};  // 300 high, track 296
    struct Case {
        const char* what;
        float content;
        // One frame is run for each entry, and the offset adds up over them.
        std::vector<float> wheels;
        float offset;
        // Thumb length; 0 for none.
        float thumb;
    };
    // Unlike the list, the area scrolls by pixels: a wheel of -50 gives offset 50. The limit is
    // content less 300, so 900 stops at 600. The thumb is 296 x 300 / 900 = 98.67 long; for 30000
    // it would be 2.96 and is raised to 16.
    const Case kCases[] = {
        {"short content", 200.0f, {-50.0f}, 0.0f, 0.0f},
        {"three times the rect: a third of the track", 900.0f, {-50.0f}, 50.0f, 296.0f / 3.0f},
        {"scrolled back up past the top", 900.0f, {-50.0f, 80.0f}, 0.0f, 296.0f / 3.0f},
        {"down past the end", 900.0f, {-5000.0f}, 600.0f, 296.0f / 3.0f},
        {"a long content's thumb keeps 16", 30000.0f, {-100.0f}, 100.0f, 16.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        test::MenuHarness harness;
        // A clamped offset is never negative, so -1 cannot pass for a result.
        float offset = -1.0f;
        for (const float wheel : c.wheels) {
            harness.pointer_at(150.0f, 150.0f);
            harness.wheel(0.0f, wheel);
            harness.frame([&](MenuCanvas& canvas) {
                offset = menu_scroll_area(canvas, "credits", area, c.content);
            });
        }
        EXPECT_FLOAT_EQ(offset, c.offset);
        const std::vector<RectCall> thumb = thumbs(harness.painter);
        // Leaving here also keeps short content out of the position formula below, where content
        // less 300 would be negative.
        if (c.thumb == 0.0f) {
            EXPECT_TRUE(thumb.empty());
            continue;
        }
        ASSERT_EQ(thumb.size(), 1u);
        EXPECT_FLOAT_EQ(thumb[0].rect.y1 - thumb[0].rect.y0, c.thumb);
        EXPECT_FLOAT_EQ(thumb[0].rect.x0, area.x1 - 4.0f);
        EXPECT_FLOAT_EQ(thumb[0].rect.x1, area.x1);
        const float max_offset = c.content - 300.0f;
        // The thumb's top runs over the track length the thumb leaves free, starting 2 below the
        // area's top. At offset 600 of 600 it is 102 + 197.33 = 299.33, which puts the bottom at
        // 398, 2 above the area's end.
        EXPECT_FLOAT_EQ(thumb[0].rect.y0, 102.0f + c.offset * (296.0f - c.thumb) / max_offset);
    }
}

TEST(MenuRowHighlight, FillsBySelectionHoverAndParity) {
    const Rect row{10.0f, 20.0f, 210.0f, 42.0f};
    struct Fill {
        Rect rect;
        Rgba fill;
    };
    struct Case {
        bool selected;
        bool hovered;
        bool odd;
        std::vector<Fill> fills;
    };
    // Selection wins over hover, and hover over the odd row's band; the fills do not add up. A
    // selected row has two rects, the fill and then a gold bar 3 wide at its left edge, and they
    // are compared in drawing order. A plain even row draws nothing.
    const Case kCases[] = {
        {true, true, true, {{row, kSelectedFill}, {{10.0f, 20.0f, 13.0f, 42.0f}, kGold}}},
        {false, true, true, {{row, {25, 27, 13, 70}}}},
        {false, false, true, {{row, {6, 6, 6, 0}}}},
        {false, false, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.hovered << c.odd);
        test::MenuHarness harness;
        harness.frame(
            [&](MenuCanvas& canvas) { row_highlight(canvas, row, c.selected, c.hovered, c.odd); });
        const std::vector<RectCall> fills = harness.painter.calls_of<RectCall>();
        // The counts must match before the loop, which indexes both vectors by the same k.
        ASSERT_EQ(fills.size(), c.fills.size());
        for (std::size_t k = 0; k < fills.size(); ++k) {
            EXPECT_EQ(fills[k].rect, c.fills[k].rect);
            EXPECT_EQ(fills[k].fill, c.fills[k].fill);
            EXPECT_EQ(fills[k].rounding, 0.0f);
        }
    }
}

}  // namespace
}  // namespace kr::menu
