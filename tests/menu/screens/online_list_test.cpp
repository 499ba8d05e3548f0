/*
 * Checks the server browser's list and details panel, from the row order to the painted pixels.
 * Sorting, selection and cell building are plain functions called straight on hand-made rows. The
 * table and the details are drawn through a menu harness frame, and the tests then read back the
 * texts, rectangles, polygons and circles that its painter recorded. Pointer input is queued on
 * the harness before a frame and acts when that frame is drawn, so a click needs several frames in
 * order. Sort column, direction and selected address live in the menu state between them.
 */
#include "menu/screens/online_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_state.h"
#include "menu/screens/online_details.h"
#include "support/menu_harness.h"
#include "support/recording_painter.h"

namespace kr::menu {
namespace {

using test::MenuHarness;
using test::TextCall;

// Cream is the ordinary text of a row that can be joined; grey marks incompatible rows and the
// messages shown in place of content.
constexpr Rgba kCream = opaque(0xE3D6B0);
constexpr Rgba kGrey = opaque(0x74705E);
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kRed = opaque(0xF5806E);
// Shared by the sort arrow, the padlocks and the orange facts of the Info tab, so tests also look
// at the shape or the position to tell them apart.
constexpr Rgba kOrange = opaque(0xE28E52);
// Green is the dot of a player whose third field is 1, blue of one whose third field is 2; a 0
// there draws no dot.
constexpr Rgba kGreen = opaque(0x5CC846);
constexpr Rgba kBlue = opaque(0x4A8CE0);

// The browser's list frame and what it holds, on the 1280 x 720 canvas.
constexpr Rect kFrame{56.0f, 228.0f, 832.0f, 558.0f};
// The frame's top is 228 and the headings take 42, so rows start at 270; half of a 46 high row
// brings the first middle to 293.
constexpr float kFirstRowMiddle = 270.0f + 23.0f;
constexpr float kRowHeight = 46.0f;

// A row that can be joined unless the test clears the flag. Fields not set here keep the defaults
// of ServerRow.
ServerRow server(std::string address, std::string name) {
    ServerRow row;
    row.address = std::move(address);
    row.name = std::move(name);
    row.compatible = true;
    return row;
}

// Order checks compare addresses because the names may be equal, or differ by case alone, where
// the order still matters.
std::vector<std::string> addresses(const std::vector<ServerRow>& rows) {
    std::vector<std::string> out;
    for (const ServerRow& row : rows) {
        out.push_back(row.address);
    }
    return out;
}

// A text's origin is its top edge and y grows downwards, so half the height is added.
float middle_y(const TextCall& t) {
    return t.origin.y + t.text.height / 2.0f;
}

// The only text of the frame that reads `text`.
TextCall only_text(const MenuHarness& menu, const std::string& text) {
    // EXPECT is used because ASSERT cannot return from a function with a result. A missing text
    // gives a blank call, so the caller's later checks fail without reading from an empty vector.
    const std::vector<TextCall> found = menu.painter.texts(text);
    EXPECT_EQ(found.size(), 1u) << text;
    return found.empty() ? TextCall{} : found.front();
}

// ---- Order ----

TEST(ServerListOrder, ServerIgnoresCaseThroughUnicodeAndMapComparesBytes) {
    // The literal is split after \x89 because a hex escape takes every hex digit that follows: the
    // C of "COLE" would otherwise become part of it.
    std::vector<ServerRow> rows{server("e",
                                       "\xC3\x89"
                                       "COLE"),
                                server("b", "Beta"), server("a", "alpha")};
    // Key 0 is the server name: alpha, Beta and École give a, b, e.
    sort_server_rows(rows, 0, true);
    EXPECT_EQ(addresses(rows), (std::vector<std::string>{"a", "b", "e"}));
    sort_server_rows(rows, 0, false);
    EXPECT_EQ(addresses(rows), (std::vector<std::string>{"e", "b", "a"}));
    // "É" lower-cased is "é", after every ASCII letter; a byte order of the
    // upper-case forms would have put it after "alpha" too, but "Beta"
    // before "alpha".
    EXPECT_TRUE(server_row_order(server("a", "alpha"), server("b", "Beta"), 0, true));
    // Names that differ by case alone are equal, so neither comes before the other, as a sort's
    // comparison requires. The address does not break the tie either: "a" before "b" would have
    // made this true.
    EXPECT_FALSE(server_row_order(server("a", "ALPHA"), server("b", "alpha"), 0, true));
    // Beyond ASCII too: "éa" before "Éb", which their bytes would reverse.
    EXPECT_TRUE(server_row_order(server("1",
                                        "\xC3\xA9"
                                        "a"),
                                 server("2",
                                        "\xC3\x89"
                                        "b"),
                                 0, true));
    // The same tie with the addresses the other way round.
    EXPECT_FALSE(server_row_order(server("b", "alpha"), server("a", "ALPHA"), 0, true));

    // Key 1 is the map and key 2 the mode, both compared by bytes: 'Z' (0x5A) and 'S' (0x53) come
    // before 'a' (0x61) and 's' (0x73). Ignoring case, the maps would swap and the modes would
    // tie.
    ServerRow alpha = server("1", "x");
    alpha.map = "alpha";
    alpha.mode = "scrum";
    ServerRow zeta = server("2", "x");
    zeta.map = "Zeta";
    zeta.mode = "Scrum";
    std::vector<ServerRow> maps{alpha, zeta};
    sort_server_rows(maps, 1, true);
    EXPECT_EQ(addresses(maps), (std::vector<std::string>{"2", "1"}));
    EXPECT_TRUE(server_row_order(zeta, alpha, 2, true));
}

TEST(ServerListOrder, EqualRowsKeepTheHostsOrderInBothDirections) {
    struct Case {
        std::uint64_t key;
        bool ascending;
        std::vector<std::string> order;
    };
    std::vector<ServerRow> given;
    // Rows a and c agree in every value, so their relative order shows whether a sort is stable.
    const std::uint32_t counts[] = {3, 5, 3, 1};
    const std::uint32_t pings[] = {90, 20, 90, 300};
    const bool locked[] = {false, true, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
        ServerRow row = server(std::string(1, static_cast<char>('a' + i)), "same");
        row.player_count = counts[i];
        row.ping_ms = pings[i];
        row.needs_password = locked[i];
        given.push_back(row);
    }
    // Descending is not the ascending result reversed: by players, 3 up gives d a c b, and a plain
    // reversal would put c before a. Key 99 names no column and sorts as the padlock column 5
    // does.
    const Case kCases[] = {
        {3, true, {"d", "a", "c", "b"}},
        {3, false, {"b", "a", "c", "d"}},
        {4, true, {"b", "a", "c", "d"}},
        {4, false, {"d", "a", "c", "b"}},
        // The padlock column: open servers first ascending, locked first
        // descending.
        {5, true, {"a", "c", "b", "d"}},
        {5, false, {"b", "d", "a", "c"}},
        {0, true, {"a", "b", "c", "d"}},
        {0, false, {"a", "b", "c", "d"}},
        {99, true, {"a", "c", "b", "d"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.ascending ? " up" : " down"));
        // A fresh copy for each case, since the order left by an earlier sort would otherwise
        // decide the ties.
        std::vector<ServerRow> rows = given;
        sort_server_rows(rows, c.key, c.ascending);
        EXPECT_EQ(addresses(rows), c.order);
    }
}

TEST(ServerListSelection, AVanishedSelectionGoesToTheFirstCompatibleRowOrNone) {
    ServerRow old = server("old", "Old");
    old.compatible = false;
    const std::vector<ServerRow> rows{old, server("x", "X"), server("y", "Y")};

    std::optional<std::string> selected = "old";
    keep_selection(rows, selected);
    EXPECT_EQ(selected, "old") << "a present row stays selected, joinable or not";

    // The incompatible first row is passed over, so the choice falls on x.
    selected = "gone";
    keep_selection(rows, selected);
    EXPECT_EQ(selected, "x");

    // Having no selection is treated like a vanished one.
    selected.reset();
    keep_selection(rows, selected);
    EXPECT_EQ(selected, "x");

    // With no compatible row left the selection is cleared, and does not fall back to a row that
    // cannot be joined.
    selected = "gone";
    keep_selection(std::vector<ServerRow>{old}, selected);
    EXPECT_EQ(selected, std::nullopt);
}

// ---- Cells ----

TEST(ServerListCells, PlayersCountHumansAndPingsTakeTheirColours) {
    struct Case {
        std::uint32_t players;
        std::uint32_t bots;
        std::uint32_t ping;
        bool compatible;
        const char* players_text;
        Rgba ping_colour;
    };
    // The blanks hold the humans, players less bots: 5 with 2 bots gives (3), and without bots
    // they are left out. One player with 3 bots gives (0), where an unsigned 1 - 3 would wrap to a
    // huge number. Pings below 80 are gold, from 200 red and cream between; an incompatible row is
    // grey whatever its ping.
    const Case kCases[] = {
        {5, 2, 79, true, "5/8 (3)", kGold},  {1, 3, 80, true, "1/8 (0)", kCream},
        {4, 0, 199, true, "4/8", kCream},    {0, 0, 200, true, "0/8", kRed},
        {2, 2, 10, false, "2/8 (0)", kGrey}, {8, 1, 999, false, "8/8 (7)", kGrey},
    };
    std::vector<ServerRow> rows;
    for (const Case& c : kCases) {
        ServerRow row = server("a", "S");
        row.player_count = c.players;
        row.bot_count = c.bots;
        row.max_players = 8;
        row.ping_ms = c.ping;
        row.compatible = c.compatible;
        rows.push_back(row);
    }
    // Four column positions go in but three text cells come out: server, players and ping. The
    // last position gets no text.
    const std::vector<ListRow> cells = server_row_cells(rows, {16.0f, 300.0f, 400.0f, 500.0f});
    ASSERT_EQ(cells.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.players_text);
        ASSERT_EQ(cells[i].cells.size(), 3u);
        const Rgba text_colour = c.compatible ? kCream : kGrey;
        EXPECT_EQ(cells[i].cells[0].colour, text_colour);
        EXPECT_EQ(cells[i].cells[1].text, c.players_text);
        EXPECT_EQ(cells[i].cells[1].x, 300.0f);
        EXPECT_EQ(cells[i].cells[1].colour, text_colour);
        EXPECT_EQ(cells[i].cells[2].text, std::to_string(c.ping));
        EXPECT_EQ(cells[i].cells[2].colour, c.ping_colour);
    }
}

TEST(ServerListCells, TheServerCellShowsNameMapAndModeCleaned) {
    ServerRow arena = server("a", "Arena");
    arena.map = "Frostbite";
    arena.mode = "Team Scrum";
    arena.modded = true;
    // Markup and control characters from the network are dropped, and a
    // line feed in the name cannot start the cell's second line.
    ServerRow den = server("b", "<color:ff0000>Den\nof\x07 Foxes");
    den.map = "Lush";
    den.mode = "Scrum";
    // A cell is one string whose line feed parts the name from the map and mode. That is why the
    // line feed inside "Den\nof" has to become a blank, while the tag and the \x07 vanish without
    // one.
    EXPECT_EQ(server_name_cells(std::vector<ServerRow>{arena, den}),
              (std::vector<std::string>{"Arena  [modded]\nFrostbite  \xC2\xB7  Team Scrum",
                                        "Den of Foxes\nLush  \xC2\xB7  Scrum"}));
}

// ---- The table ----

std::vector<ServerRow> three_servers() {
    // The names are already in alphabetical order, so the starting sort keeps Alpha, Bravo and
    // Charlie at indices 0, 1 and 2. Two of the three are locked, and Bravo has more bots than
    // players.
    ServerRow a = server("IP:1.0.0.1:28000", "Alpha");
    a.player_count = 5;
    a.bot_count = 2;
    a.max_players = 8;
    a.ping_ms = 40;
    ServerRow b = server("IP:1.0.0.2:28000", "Bravo");
    b.needs_password = true;
    b.player_count = 1;
    b.bot_count = 3;
    b.max_players = 8;
    b.ping_ms = 120;
    ServerRow c = server("IP:1.0.0.3:28000", "Charlie");
    c.needs_password = true;
    c.ping_ms = 250;
    return {a, b, c};
}

// The arrow's polygons: #E28E52 triangles in the header strip.
std::vector<test::PolygonCall> arrows(const MenuHarness& menu) {
    std::vector<test::PolygonCall> out;
    for (const test::PolygonCall& p : menu.painter.calls_of<test::PolygonCall>()) {
        // Padlock bodies have the same orange but are rectangles, so the three corners settle that
        // this is the arrow.
        if (p.fill == kOrange && p.points.size() == 3) {
            out.push_back(p);
        }
    }
    return out;
}

// The table over the browser's frame, drawn each frame from `rows`.
struct ListRig {
    // The harness and the state last across frames, while `pick` is overwritten by each draw: read
    // it before drawing again.
    MenuHarness menu;
    MenuState state = new_menu_state(Screen::Online);
    std::vector<ServerRow> rows = three_servers();
    ListPick pick;

    void draw() {
        menu.frame([&](MenuCanvas& c) {
            pick = server_list_table(c, state, rows, kFrame, {"empty", ""});
        });
    }
    // The pointer comes, presses and lets go.
    void click(Point at) {
        // The three steps need a frame each, so that the table sees the pointer over its target
        // before the press, and the press before the release. A row click is reported in the
        // release frame, so `pick` still holds it when this returns.
        menu.pointer_at(at.x, at.y);
        draw();
        menu.press();
        draw();
        menu.release();
        draw();
    }
};

TEST(ServerListTable, HeadingClicksSortAndTheArrowFollows) {
    ListRig rig;
    MenuHarness& menu = rig.menu;
    rig.draw();
    ASSERT_EQ(arrows(menu).size(), 1u);
    // Under "Server" at first, pointing up.
    const std::vector<Point> first = arrows(menu)[0].points;
    EXPECT_EQ(
        std::min_element(first.begin(), first.end(), [](Point a, Point b) { return a.y < b.y; })->y,
        246.0f);
    // Headings are found by their painted text, which is why a frame was drawn first; the click
    // points need no column positions.
    const TextCall ping = only_text(menu, "Ping");
    const Point heading{ping.origin.x + ping.text.width / 2.0f, middle_y(ping)};
    const TextCall players = only_text(menu, "Players");
    const Point players_heading{players.origin.x + 4.0f, middle_y(players)};

    struct Step {
        Point at;
        std::uint64_t column;
        bool ascending;
        float apex;
    };
    // A click on a new column sorts it ascending, a second one there flips the direction, and
    // moving on to Players starts ascending again although Ping was descending. As y grows
    // downwards, an apex at 246 points up and one at 254 down.
    const Step kSteps[] = {{heading, 4, true, 246.0f},
                           {heading, 4, false, 254.0f},
                           {players_heading, 3, true, 246.0f}};
    for (const Step& s : kSteps) {
        rig.click(s.at);
        EXPECT_EQ(rig.state.sort_column, s.column);
        EXPECT_EQ(rig.state.sort_ascending, s.ascending);
        // One more frame, drawn wholly from the sort state that the click left.
        rig.draw();
        const std::vector<test::PolygonCall> shown = arrows(menu);
        ASSERT_EQ(shown.size(), 1u);
        const std::vector<Point>& p = shown[0].points;
        // The apex is the point away from the two at the base.
        const float apex = p[0].y == p[1].y ? p[2].y : (p[0].y == p[2].y ? p[1].y : p[0].y);
        EXPECT_EQ(apex, s.apex);
        // 10 px after the heading's end.
        const TextCall title = only_text(menu, s.column == 4 ? "Ping" : "Players");
        const float centre =
            (std::min({p[0].x, p[1].x, p[2].x}) + std::max({p[0].x, p[1].x, p[2].x})) / 2.0f;
        EXPECT_NEAR(centre, title.origin.x + title.text.width + 10.0f, 1.5f);
        EXPECT_FALSE(rig.pick.clicked) << "a heading click selects no row";
    }
}

TEST(ServerListTable, RowsShowTheirCellsPadlocksAndTakeClicks) {
    ListRig rig;
    MenuHarness& menu = rig.menu;
    rig.draw();
    // Players cells have one line and sit at the row's middle: 293 for Alpha and 339 for Bravo.
    EXPECT_NEAR(middle_y(only_text(menu, "5/8 (3)")), kFirstRowMiddle, 1.5f);
    EXPECT_NEAR(middle_y(only_text(menu, "1/8 (0)")), kFirstRowMiddle + kRowHeight, 1.5f);
    EXPECT_TRUE(menu.painter.texts("empty").empty());

    // A padlock (its filled body) on each protected row, at its middle.
    std::vector<float> bodies;
    for (const test::RectCall& r : menu.painter.calls_of<test::RectCall>()) {
        // The sort arrow is orange too, but is painted as a polygon and so is not counted here.
        if (r.fill == kOrange) {
            bodies.push_back((r.rect.y0 + r.rect.y1) / 2.0f);
            EXPECT_NEAR(r.rect.width(), 12.4f, 1e-3f);
        }
    }
    ASSERT_EQ(bodies.size(), 2u);
    // Bodies sit 3.6 below their row's middle: 342.6 for Bravo and 388.6 for Charlie. Alpha is
    // open and has none.
    EXPECT_NEAR(bodies[0], kFirstRowMiddle + kRowHeight + 3.6f, 1e-3f);
    EXPECT_NEAR(bodies[1], kFirstRowMiddle + 2.0f * kRowHeight + 3.6f, 1e-3f);

    const TextCall charlie = only_text(menu, "Charlie");
    const Point on_charlie{charlie.origin.x + 4.0f, middle_y(charlie)};
    rig.click(on_charlie);
    // The pick gives the row's index, while the state keeps its address, which still names the
    // same server after a new sort or search.
    EXPECT_EQ(rig.pick.clicked, std::optional<std::size_t>(2));
    EXPECT_EQ(rig.state.selected_server, "IP:1.0.0.3:28000");

    // A double click acts in its press frame.
    menu.press(0, 2);
    rig.draw();
    EXPECT_TRUE(rig.pick.double_click);
}

TEST(ServerListTable, AnEmptyListShowsTheMessageAndNoPadlocks) {
    MenuHarness menu;
    MenuState state = new_menu_state(Screen::Online);
    menu.frame([&](MenuCanvas& c) {
        server_list_table(c, state, {}, kFrame, {"No servers found.", "Second line"});
    });
    const TextCall first = only_text(menu, "No servers found.");
    const TextCall second = only_text(menu, "Second line");
    // The frame is given by its corners, so its centre is (56 + 832) / 2 = 444. The first line
    // lies near the middle of the space under the headings, (270 + 558) / 2 = 414, and the second
    // 34 below it.
    EXPECT_NEAR(first.origin.x + first.text.width / 2.0f, 444.0f, 1.0f);
    EXPECT_NEAR(middle_y(first), 413.0f, 1.0f);
    EXPECT_NEAR(middle_y(second), 447.0f, 1.0f);
    EXPECT_EQ(first.colour(), kGrey);
    for (const test::RectCall& r : menu.painter.calls_of<test::RectCall>()) {
        EXPECT_NE(r.fill, kOrange);
    }
}

// ---- Details ----

// The texts of the frame painted in `colour` at x, joined by blanks (a
// wrapped paragraph paints one text a line).
std::string painted(const MenuHarness& menu, Rgba colour, float x) {
    // Joins in painting order, so a value wrapped over two lines reads as one again. Other text of
    // the same colour in that column would be joined in too, so an equal result also shows that
    // there was none.
    std::string out;
    for (const TextCall& t : menu.painter.calls_of<TextCall>()) {
        if (t.colour() == colour && std::abs(t.origin.x - x) < 1.5f) {
            out += (out.empty() ? "" : " ") + t.joined();
        }
    }
    return out;
}

// The panel's content starts at x 866, and the values stand 92 to the right of that.
constexpr float kValueX = 866.0f + 92.0f;

TEST(ServerDetails, PlayersListByScoreThenNameIgnoringCase) {
    MenuHarness menu;
    ServerRow row = server("a", "S");
    // With no detailed players the bare names are listed instead. They carry no team, hence no
    // dots.
    row.player_names = {"bob", "Al"};
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Players); });
    EXPECT_LT(middle_y(only_text(menu, "Al")), middle_y(only_text(menu, "bob")));
    EXPECT_NEAR(middle_y(only_text(menu, "Al")), 240.0f + 13.0f, 1.5f);
    EXPECT_TRUE(menu.painter.calls_of<test::CircleFilledCall>().empty());

    // The two bare names are still set, yet the detailed players take the first three rows, 26
    // apart: 253, 279 and 305. The higher score comes first, and A and b tie at 10, so their names
    // decide.
    row.players = {{"b", 10, 1}, {"x", -2, 0}, {"A", 10, 2}};
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Players); });
    const float a = middle_y(only_text(menu, "A"));
    const float b = middle_y(only_text(menu, "b"));
    const float x = middle_y(only_text(menu, "x"));
    EXPECT_NEAR(a, 253.0f, 1.5f);
    EXPECT_NEAR(b, 279.0f, 1.5f);
    EXPECT_NEAR(x, 305.0f, 1.5f);
    EXPECT_NEAR(middle_y(only_text(menu, "-2")), x, 1.5f);
    EXPECT_EQ(menu.painter.texts("10").size(), 2u);
    const std::vector<test::CircleFilledCall> dots =
        menu.painter.calls_of<test::CircleFilledCall>();
    // The player x has a 0 as third field and gets no dot. The dots follow the sorted rows: A's
    // blue one first, then b's green one.
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].fill, kBlue);
    EXPECT_NEAR(dots[0].centre.y, 253.0f, 1e-3f);
    EXPECT_EQ(dots[1].fill, kGreen);
    EXPECT_EQ(dots[1].centre.x, 872.0f);

    EXPECT_TRUE(player_order({"A", 10, 0}, {"b", 10, 0}));
    EXPECT_FALSE(player_order({"b", 10, 0}, {"A", 10, 0}));
    // By bytes É (C3 89) would come before é (C3 A9); with case ignored the second letters decide,
    // a before b.
    EXPECT_TRUE(player_order({"\xC3\xA9"
                              "a",
                              0, 0},
                             {"\xC3\x89"
                              "b",
                              0, 0}));
    EXPECT_TRUE(player_order({"z", 1, 0}, {"a", 0, 0}));
    EXPECT_EQ(players_from_names(std::vector<std::string>{"bob"}),
              (std::vector<ServerPlayer>{{"bob", 0, 0}}));

    // Both lists have to be empty for the message, since names alone would still be listed.
    row.players.clear();
    row.player_names.clear();
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Players); });
    EXPECT_EQ(only_text(menu, "Nobody is playing").colour(), kGrey);
}

TEST(ServerDetails, InfoShowsTheFactsWithTheirColours) {
    struct Case {
        const char* address;
        const char* shown;
    };
    // The prefix is dropped only as the exact capitals "IP:". A lower-case one stays, "IP" is too
    // short to hold it, and "IP:" leaves an empty value for which no text is painted.
    for (const Case& c :
         {Case{"IP:10.0.0.5:28000", "10.0.0.5:28000"},
          Case{"ip:10.0.0.5:28000", "ip:10.0.0.5:28000"}, Case{"IP", "IP"}, Case{"IP:", ""}}) {
        SCOPED_TRACE(c.address);
        MenuHarness menu;
        const ServerRow row = server(c.address, "S");
        menu.frame([&](MenuCanvas& canvas) { details_area(canvas, &row, DetailsTab::Info); });
        EXPECT_EQ(menu.painter.texts(c.shown).size(), *c.shown == '\0' ? 0u : 1u);
    }

    MenuHarness menu;
    ServerRow row = server("IP:10.0.0.5:28000", "<b>Far</b> away");
    row.compatible = false;
    row.modded = true;
    row.player_count = 3;
    row.max_players = 8;
    row.bot_count = 2;
    row.ping_ms = 61;
    row.needs_password = true;
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Info); });
    EXPECT_EQ(only_text(menu, "Far away").colour(), kCream);
    EXPECT_EQ(painted(menu, kRed, kValueX), "Other game version: cannot join");
    // Two facts in one string: the password's "Needed", then the mods' text for a modded server
    // that gives no mod names.
    EXPECT_EQ(painted(menu, kOrange, kValueX), "Needed Modded (not listed)");
    // Here the first number is all players, bots included, unlike the humans in the list's blanks.
    EXPECT_EQ(only_text(menu, "3/8, 2 bots").colour(), kCream);
    EXPECT_EQ(only_text(menu, "61 ms").colour(), kCream);
    EXPECT_EQ(only_text(menu, "Hosted by a player").colour(), kCream);

    row.compatible = true;
    row.needs_password = false;
    row.dedicated = true;
    row.bot_count = 1;
    row.mods = {"tanks", "skies"};
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Info); });
    EXPECT_EQ(only_text(menu, "Same as yours").colour(), kCream);
    // The password is no longer needed, so the mod names are the only orange value left.
    EXPECT_EQ(painted(menu, kOrange, kValueX), "tanks, skies");
    EXPECT_EQ(only_text(menu, "3/8, 1 bot").colour(), kCream);
    EXPECT_EQ(only_text(menu, "Dedicated server").colour(), kCream);

    row.compatible = false;
    row.version = "2.0";
    row.modded = false;
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Info); });
    // A known version replaces the general "Other game version" wording.
    EXPECT_EQ(painted(menu, kRed, kValueX), "2.0: cannot join");
    // The mod names are still set, but with `modded` off they are not shown.
    EXPECT_EQ(menu.painter.texts("None").size(), 2u) << "no password, no mods";
}

TEST(ServerDetails, WithoutASelectionItSaysSoAndATallPanelScrolls) {
    MenuHarness menu;
    menu.frame([&](MenuCanvas& c) { details_area(c, nullptr, DetailsTab::Info); });
    const TextCall none = only_text(menu, "No server selected");
    EXPECT_EQ(none.colour(), kGrey);
    EXPECT_EQ(none.origin.x, 866.0f);

    // Forty players: the content outgrows the panel once its height is
    // learnt, and the wheel then moves it.
    ServerRow row = server("a", "S");
    // Draws the Info tab before any scrolling, to have a position to compare with at the end.
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Info); });
    const float name_top = only_text(menu, "S").origin.y;
    for (int i = 0; i < 40; ++i) {
        // Falling scores keep the players in the order they are added, so p100 is the top row.
        // Forty rows of 26 make 1040, more than the whole canvas height.
        row.players.push_back({"p" + std::to_string(100 + i), 100 - i, 0});
    }
    // The pointer has to be over the panel for the wheel to reach it.
    menu.pointer_at(1000.0f, 400.0f);
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Players); });
    const float before = middle_y(only_text(menu, "p100"));
    menu.wheel(0.0f, -60.0f);
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Players); });
    // A negative wheel step moves the content up. Half of the 60 is enough to pass, so the check
    // does not depend on the exact distance.
    EXPECT_LT(middle_y(only_text(menu, "p100")), before - 30.0f);
    // The Info tab keeps its own place.
    menu.frame([&](MenuCanvas& c) { details_area(c, &row, DetailsTab::Info); });
    // Exact equality holds because the scroll offset belongs to the Players tab alone.
    EXPECT_EQ(only_text(menu, "S").origin.y, name_top);
}

}  // namespace
}  // namespace kr::menu
