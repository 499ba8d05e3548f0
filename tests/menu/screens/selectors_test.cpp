/*
 * Checks the widgets used to choose maps, a health floor and bots: what they paint and how clicks
 * change the data behind them. Each widget is one function called every frame, which paints and
 * handles input in the same call. Rotations and bot lists belong to the caller and are edited in
 * place, the health floor is kept by the host, and the plain map list only reports a click.
 * MenuHarness supplies the input and records the drawing, so a test moves the pointer, runs a
 * frame, presses or releases, and runs another. The last test renders a whole menu frame and reads
 * its pixels instead.
 */
#include "menu/screens/selectors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../menu_frame_rig.h"
#include "menu/menu_frame.h"
#include "menu/menu_state.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"
#include "support/recording_painter.h"
#include "support/rgba_pixels.h"

namespace kr::menu {
namespace {

using test::MenuHarness;
using test::TextCall;

// Gold is for values and place numbers, kBright for gold text on the selected row, kName for names
// in full colour and kDim for maps outside the rotation.
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kBright = opaque(0xF3EACD);
constexpr Rgba kName = opaque(0xE3D6B0);
constexpr Rgba kDim = opaque(0xB4AA8A);

// The only text of the frame that reads `text`.
TextCall only_text(const MenuHarness& menu, const std::string& text) {
    // An ASSERT returns without a value and cannot be used in a function that returns one. The
    // count is therefore only an EXPECT, and an empty call is returned so that front() never runs
    // on an empty vector.
    const std::vector<TextCall> found = menu.painter.texts(text);
    EXPECT_EQ(found.size(), 1u) << text;
    return found.empty() ? TextCall{} : found.front();
}

// ---- Map lists ----

TEST(WorldColour, KnowsTheFourWorldsByTheirExactNames) {
    struct Case {
        const char* world;
        std::uint32_t colour;
    };
    // The match is exact, so a different case or a trailing blank counts as an unknown world.
    // Unknown names, the empty one and "Special" share one fallback colour.
    for (const Case& c : {Case{"Green", 0x5CC846}, Case{"Blue", 0x4A8CE0}, Case{"Red", 0xD85A40},
                          Case{"Moon", 0xB8C4D6}, Case{"Special", 0xB4AA8A},
                          Case{"green", 0xB4AA8A}, Case{"Green ", 0xB4AA8A}, Case{"", 0xB4AA8A}}) {
        EXPECT_EQ(world_colour(c.world), opaque(c.colour)) << c.world;
    }
}

// Rotations and choices refer to a map by its path, the first field; the rows show the third and
// fourth, name and world.
const std::vector<MissionRow> kMaps{{"missions/alpha.ron", "alpha", "Alpha", "Green"},
                                    {"missions/birch.ron", "birch", "Birch", "Moon"},
                                    {"missions/cedar.ron", "cedar", "Cedar", "Red"}};
// These copies read kMaps while the program starts up, so they have to stay below it: variables of
// one source file are initialised in the order they are written.
const std::string kA = kMaps[0].path;
const std::string kB = kMaps[1].path;
const std::string kC = kMaps[2].path;
// The list's rows start below the panel's 2 px frame and the 40 px header.
constexpr Rect kList{100.0f, 100.0f, 700.0f, 500.0f};
// The list's top at 100, plus 2 for the frame and 40 for the header.
constexpr float kFirstRowTop = 142.0f;
constexpr float kMapRowHeight = 35.0f;

float map_row_middle(std::size_t row) {
    // Row 2, for example, has its middle at 142 + 2 * 35 + 17.5 = 229.5.
    return kFirstRowTop + kMapRowHeight * static_cast<float>(row) + kMapRowHeight / 2.0f;
}

TEST(RotationList, NumbersTheRotationAndHighlightsItsFirstMap) {
    MenuHarness menu;
    // The rotation runs opposite to the list order: Birch on row 1 has place 1 and Alpha on row 0
    // has place 2. A list that numbered its own rows would fail here.
    std::vector<std::string> rotation{kB, kA};
    menu.frame([&](MenuCanvas& c) { rotation_choice_list(c, "rot", kList, kMaps, rotation); });

    const TextCall second = only_text(menu, "2");
    const TextCall first = only_text(menu, "1");
    // A's place in gold; B's "1" lit as the selected row's gold is.
    EXPECT_EQ(second.colour(), kGold);
    EXPECT_EQ(first.colour(), kBright);
    EXPECT_NEAR(second.origin.y + second.text.height / 2.0f, map_row_middle(0), 1.5f);
    EXPECT_NEAR(first.origin.y + first.text.height / 2.0f, map_row_middle(1), 1.5f);
    // Maps in the rotation in full colour, the others dimmed.
    EXPECT_EQ(only_text(menu, "Alpha").colour(), kName);
    EXPECT_EQ(only_text(menu, "Green").colour(), world_colour("Green"));
    EXPECT_EQ(only_text(menu, "Birch").colour(), kName);
    EXPECT_EQ(only_text(menu, "Cedar").colour(), kDim);
    EXPECT_EQ(only_text(menu, "Red").colour(), kDim);
    // B's row is the highlighted one: the selection fill covers exactly it.
    bool highlighted = false;
    for (const test::RectCall& r : menu.painter.calls_of<test::RectCall>()) {
        // Row 1 spans 142 + 35 = 177 to 212, and 102 to 698 is the list's width inside its 2 px
        // frame. These are whole numbers that a float holds exactly, so == is fine.
        highlighted |= r.rect.y0 == kFirstRowTop + kMapRowHeight &&
                       r.rect.y1 == kFirstRowTop + 2 * kMapRowHeight && r.rect.x0 == 102.0f &&
                       r.rect.x1 == 698.0f;
    }
    EXPECT_TRUE(highlighted);
    // Drawing without a click must leave the caller's rotation as it was.
    EXPECT_EQ(rotation, (std::vector<std::string>{kB, kA}));
}

TEST(RotationList, ClicksAddAndRemoveButNeverEmptyItAndADoubleClickLeavesOneMap) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::size_t row;
        bool double_click;
        std::vector<std::string> after;
    };
    // A click toggles a map: it is appended if absent, and its first entry is removed if present,
    // unless it is the only one. A double click leaves just the clicked map, which also clears out
    // a path that has no row.
    const Case cases[] = {
        {"the only map stays", {kA}, 0, false, {kA}},
        {"another map is appended", {kA}, 1, false, {kA, kB}},
        {"a map of two is removed", {kA, kB}, 0, false, {kB}},
        {"a twice-listed map loses its first place only", {kA, kB, kA}, 0, false, {kB, kA}},
        {"a double click on a map outside", {kB, kA}, 2, true, {kC}},
        {"a double click on a map inside", {kB, kA, kC}, 1, true, {kB}},
        {"a double click on the only map", {kA}, 0, true, {kA}},
        {"a double click mends a vanished entry", {"missions/gone.ron"}, 0, true, {kA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness menu;
        std::vector<std::string> rotation = c.before;
        const auto body = [&](MenuCanvas& canvas) {
            rotation_choice_list(canvas, "rot", kList, kMaps, rotation);
        };
        menu.pointer_at(400.0f, map_row_middle(c.row));
        menu.frame(body);
        // A double click always begins with a single one, which has already changed the rotation.
        // From B, A, C a double click on B first removes it, leaving A, C, and the second press
        // must still end with B alone.
        menu.click(body);
        if (c.double_click) {
            menu.press(0, 2);
            menu.frame(body);
            menu.release();
            menu.frame(body);
        }
        EXPECT_EQ(rotation, c.after);
    }
}

TEST(RotationList, ATwiceListedMapIsNumberedByItsFirstPlace) {
    // Alpha is at places 1 and 3 and shows 1, Birch shows 2, and Cedar, which is not in the
    // rotation, shows nothing. The fourth path matches no map and adds no text, since there is one
    // result per map.
    EXPECT_EQ(
        rotation_position_texts(kMaps, std::vector<std::string>{kA, kB, kA, "missions/x.ron"}),
        (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(rotation_position_texts(kMaps, std::vector<std::string>{}),
              (std::vector<std::string>{"", "", ""}));
}

TEST(RotationList, ThePlaceColumnHoldsTwoDigits) {
    MenuHarness menu;
    std::vector<std::string> rotation{kA};
    float digits = 0.0f;
    float hash = 0.0f;
    // Text is measured through the canvas, which exists only while the frame is drawn, so both
    // widths are carried out in variables.
    menu.frame([&](MenuCanvas& c) {
        rotation_choice_list(c, "rot", kList, kMaps, rotation);
        digits = measure_text(c, "99", 26.0f);
        hash = measure_display_text(c, "#", 20.0f);
    });
    // If the heading were the wider of the two, the check on the Name column would not show that
    // room is kept for two digits.
    EXPECT_GT(digits, hash);
    // The Name column starts 12 px after room for "99" from the place column.
    const TextCall name = only_text(menu, "Name");
    // The place column starts at 102 + 16 = 118. The half pixel allows for the text being placed
    // on rounded positions.
    EXPECT_GE(name.origin.x + 0.5f, 102.0f + 16.0f + digits + 12.0f);
    const TextCall place = only_text(menu, "#");
    EXPECT_NEAR(place.origin.x, 118.0f, 0.5f);
}

TEST(MapList, HighlightsTheChoiceAndReportsClicksWithoutApplyingThem) {
    MenuHarness menu;
    MapClick click;
    std::string choice;
    const auto body = [&](MenuCanvas& c) {
        const MapClick now = map_choice_list(c, "maps", kList, kMaps, choice);
        // Only a frame with a click is kept; otherwise a later frame without one would overwrite
        // the result.
        if (now.clicked) {
            click = now;
        }
    };
    menu.pointer_at(400.0f, map_row_middle(2));
    menu.frame(body);
    // No row matches an empty choice: nothing is selected.
    for (const test::RectCall& r : menu.painter.calls_of<test::RectCall>()) {
        // A selected row is recognised by a narrow bar at its side, under 4 px wide and as high as
        // the row, so no rectangle of that shape may appear.
        EXPECT_FALSE(r.rect.x1 - r.rect.x0 < 4.0f && r.rect.y1 - r.rect.y0 == kMapRowHeight);
    }
    menu.click(body);
    EXPECT_TRUE(click.clicked);
    EXPECT_EQ(click.row, 2u);
    // The widget leaves the choice to its caller, which here does not apply it. The names keep
    // their full colour too, as this list does not dim the maps that are not chosen.
    EXPECT_TRUE(choice.empty());
    EXPECT_EQ(only_text(menu, "Alpha").colour(), kName);
    EXPECT_EQ(only_text(menu, "Moon").colour(), world_colour("Moon"));
}

// ---- Health floor ----

TEST(HealthFloor, ShowsTheHostsValueAndWritesEveryStepEvenAtTheEnds) {
    struct Case {
        std::uint32_t stored;
        bool right;
        std::string shown_before;
        std::uint32_t written;
        std::string shown_after;
    };
    constexpr Rect kRow{100.0f, 100.0f, 400.0f, 136.0f};
    // The value runs from 0, shown as "classic", to 3. Left at 0 writes 0 again and Right at 3
    // writes 3 again, while 2 goes up to 3 and 1 goes down to 0.
    for (const Case& c :
         {Case{0, false, "classic", 0, "classic"}, Case{3, true, "at least 3", 3, "at least 3"},
          Case{2, true, "at least 2", 3, "at least 3"},
          Case{1, false, "at least 1", 0, "classic"}}) {
        SCOPED_TRACE(c.shown_before);
        MenuHarness menu;
        test::RecordingMenuHost host;
        host.health_packs = c.stored;
        const auto body = [&](MenuCanvas& canvas) {
            health_floor_row(canvas, host, "health", kRow);
        };
        // Both points lie 18 px in from an end of the row, which is half its height of 36: 100 +
        // 18 for the left arrow and 400 - 18 for the right one.
        menu.pointer_at(c.right ? 382.0f : 118.0f, 118.0f);
        menu.frame(body);
        EXPECT_EQ(menu.painter.texts(c.shown_before).size(), 1u);
        menu.click(body);
        EXPECT_EQ(host.calls_to("set_min_health_packs"),
                  std::vector<std::string>{"set_min_health_packs " + std::to_string(c.written)});
        // The row keeps no copy of the value, so another frame is needed to show what the host now
        // holds.
        menu.frame(body);
        EXPECT_EQ(menu.painter.texts(c.shown_after).size(), 1u);
    }
}

// ---- Bot rows ----

TEST(BotNames, TheTagAndTrailingWhiteSpaceComeOff) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // The tag matches in either case, with or without a blank before it, and white space includes
    // the ideographic and the no-break space. "Hum [BOT]  " loses its end blanks, the tag and then
    // the blank before it. A name that would end up empty is kept whole, its leading blanks
    // included.
    for (const Case& c :
         {Case{"Ada [Bot]", "Ada"}, Case{"[Bot]", "[Bot]"}, Case{"Hum [BOT]  ", "Hum"},
          Case{"Max  ", "Max"}, Case{"Eve\u3000", "Eve"}, Case{"Ivo [bot]\u00A0", "Ivo"},
          Case{"  [bot]", "  [bot]"}, Case{"Kit[bot]", "Kit"}, Case{"Bot 4", "Bot 4"},
          Case{"", ""}}) {
        EXPECT_EQ(strip_bot_tag(c.name), c.shown) << c.name;
    }
}

// Ten names, as many as the limit of ten bots these tests pass, so a full list uses each name
// once.
const std::vector<std::string> kRoster{"Ada [Bot]", "Bea [Bot]", "Cyd [Bot]", "Dan [Bot]",
                                       "Eli [Bot]", "Fay [Bot]", "Gus [Bot]", "Hal [Bot]",
                                       "Ida [Bot]", "Jon [Bot]"};
std::vector<TankChoice> four_tanks() {
    std::vector<TankChoice> tanks(4);
    tanks[0].label = "Light";
    tanks[1].label = "Medium";
    tanks[2].label = "Heavy";
    tanks[3].label = "Baby Boss";
    // Only the fourth tank is locked, and bots are offered the other three.
    tanks[3].locked = true;
    return tanks;
}

TEST(BotSetups, ANewGameStartsWithThreeBotsOnTheFirstThreeTanks) {
    const std::vector<TankChoice> bot_tanks = bot_tank_choices(four_tanks());
    ASSERT_EQ(bot_tanks.size(), 3u);
    EXPECT_EQ(bot_tanks[2].label, "Heavy");
    // Bot i takes roster name i and tank i, with the skills going up from Bronze to Gold.
    EXPECT_EQ(default_bot_setups(kRoster, bot_tanks),
              (std::vector<BotSetup>{{"Ada [Bot]", BotSkill::Bronze, 0, TeamChoice::Auto},
                                     {"Bea [Bot]", BotSkill::Silver, 1, TeamChoice::Auto},
                                     {"Cyd [Bot]", BotSkill::Gold, 2, TeamChoice::Auto}}));
    // A shorter roster gives fewer bots instead of made-up names, and the tank index is 0 even
    // when there are no tanks to choose from.
    EXPECT_EQ(default_bot_setups(std::vector<std::string>{"Solo"}, {}),
              (std::vector<BotSetup>{{"Solo", BotSkill::Bronze, 0, TeamChoice::Auto}}));
}

TEST(BotRows, RowHeightFollowsTheAreaWithinItsBounds) {
    // The height is held between 30 and 44: 312 px is too little for ten rows and their extras,
    // 600 is more than they need, and 407 falls in between.
    EXPECT_EQ(bot_row_height(312.0f, 10), 30.0f);
    EXPECT_EQ(bot_row_height(600.0f, 10), 44.0f);
    EXPECT_EQ(bot_row_height(407.0f, 10), 37.0f);
    // A full list is just its rows, 10 * 30 = 300. Below the limit the add button takes another 40
    // under the rows, so nine bots need 9 * 30 + 40 = 310.
    EXPECT_EQ(bot_content_height(10, 10, 30.0f), 300.0f);
    EXPECT_EQ(bot_content_height(9, 10, 30.0f), 310.0f);
}

// A panel whose list area is 312 px high: rows of 30 px from y = 142.
constexpr Rect kBotPanel{100.0f, 100.0f, 900.0f, 456.0f};
constexpr float kBotTop = 142.0f;
constexpr float kBotRow = 30.0f;
// Each row's remove button is reached at this x, 18 px inside the panel's right frame.
constexpr float kRemoveX = 880.0f;

float bot_row_middle(std::size_t row) {
    // Row 1, for example, has its middle at 142 + 30 + 15 = 187.
    return kBotTop + kBotRow * static_cast<float>(row) + kBotRow / 2.0f;
}

struct BotRig {
    MenuHarness menu;
    std::vector<TankChoice> tanks = bot_tank_choices(four_tanks());
    std::vector<std::string> roster = kRoster;
    // Members are initialised in the order they are declared, and the bots are built from the
    // tanks, so tanks has to stay above this line.
    std::vector<BotSetup> bots = default_bot_setups(kRoster, tanks);
    bool teams = false;

    void frame() {
        menu.frame(
            [&](MenuCanvas& c) { bot_rows_panel(c, bots, tanks, roster, 10, teams, kBotPanel); });
    }
    void click_at(float x, float y) {
        // Move, press and release each get a frame, so the panel sees the pointer arrive before
        // the button goes down and comes up.
        menu.pointer_at(x, y);
        frame();
        menu.press();
        frame();
        menu.release();
        frame();
    }
    void click_text(const std::string& text, std::size_t row) {
        frame();
        const std::vector<TextCall> found = menu.painter.texts(text);
        ASSERT_FALSE(found.empty()) << text;
        // The text gives only the column's x; the row comes from the argument. Any visible value
        // of a column can thus be used to aim at a row that shows something else. 3 px to the
        // right lands inside the text.
        click_at(found.front().origin.x + 3.0f, bot_row_middle(row));
    }
    void add() {
        frame();
        const std::vector<TextCall> found = menu.painter.texts("+ Add bot");
        ASSERT_EQ(found.size(), 1u);
        // The button sits 6 px below the last row and is 34 high, hence the 17 to its middle. With
        // three bots that is 142 + 90 + 23 = 255.
        click_at(found.front().origin.x + 5.0f,
                 kBotTop + kBotRow * static_cast<float>(bots.size()) + 6.0f + 17.0f);
    }
};

TEST(BotRows, TheHeadingTheRowsAndTheirValues) {
    BotRig rig;
    rig.frame();
    EXPECT_EQ(rig.menu.painter.texts("Bots  3/10").size(), 1u);
    for (const char* shown : {"Ada", "Bea", "Cyd", "Bronze", "Silver", "Gold", "Light", "Medium",
                              "Heavy", "+ Add bot"}) {
        EXPECT_EQ(rig.menu.painter.texts(shown).size(), 1u) << shown;
    }
    // No Team column outside team modes, and the stored team is left alone.
    EXPECT_TRUE(rig.menu.painter.texts("Team").empty());
    // The team is hidden, not reset: once teams is switched on, all three bots show the Auto they
    // had from the start.
    EXPECT_TRUE(rig.menu.painter.texts("Auto").empty());
    rig.teams = true;
    rig.frame();
    EXPECT_EQ(rig.menu.painter.texts("Team").size(), 1u);
    EXPECT_EQ(rig.menu.painter.texts("Auto").size(), 3u);
    // A name in its row, the values in gold.
    const TextCall name = only_text(rig.menu, "Bea");
    EXPECT_NEAR(name.origin.y + name.text.height / 2.0f, bot_row_middle(1), 1.5f);
    EXPECT_NEAR(name.origin.x, 102.0f + 14.0f, 0.5f);
    EXPECT_EQ(only_text(rig.menu, "Silver").colour(), kGold);
}

TEST(BotRows, CellsStepForwardAndWrap) {
    BotRig rig;
    rig.teams = true;
    // Gold, Heavy and Blue are the last values of their columns, so one click on each must come
    // round to the first one.
    rig.click_text("Gold", 2);
    EXPECT_EQ(rig.bots[2].skill, BotSkill::Bronze);
    rig.click_text("Heavy", 2);
    EXPECT_EQ(rig.bots[2].tank, 0u);
    rig.bots[0].team = TeamChoice::Blue;
    rig.click_text("Blue", 0);
    EXPECT_EQ(rig.bots[0].team, TeamChoice::Auto);
    // Row 2 has become Bronze as well, so the text is found twice. Both are in the same column,
    // and the argument 0 picks the row.
    rig.click_text("Bronze", 0);
    EXPECT_EQ(rig.bots[0].skill, BotSkill::Silver);
    // A tank beyond the list shows nothing and comes back into range.
    rig.bots[1].tank = 7;
    rig.frame();
    // Row 1 was the only one with Medium, so the text is gone from the whole panel while its index
    // is out of range.
    EXPECT_TRUE(rig.menu.painter.texts("Medium").empty());
    rig.click_text("Light", 1);  // the Tank column's x, on row 1: (7 + 1) mod 3
    EXPECT_EQ(rig.bots[1].tank, 2u);
}

TEST(BotRows, RemovingAndAddingKeepTheRosterOrder) {
    BotRig rig;
    // Takes Bea out of the middle, so that the next free roster name is not simply the one after
    // the last bot.
    rig.click_at(kRemoveX, bot_row_middle(1));
    ASSERT_EQ(rig.bots.size(), 2u);
    EXPECT_EQ(rig.bots[1].name, "Cyd [Bot]");
    rig.add();
    ASSERT_EQ(rig.bots.size(), 3u);
    // The first unused name is taken, but the new bot goes to the end of the list, with the lowest
    // skill, tank 0 and no fixed team.
    EXPECT_EQ(rig.bots[2], (BotSetup{"Bea [Bot]", BotSkill::Bronze, 0, TeamChoice::Auto}));
    rig.add();
    EXPECT_EQ(rig.bots.back().name, "Dan [Bot]");

    // A one-name roster in use: the name is made from the new count.
    BotRig single;
    single.roster = {"Solo [Bot]"};
    single.bots = default_bot_setups(single.roster, single.tanks);
    single.add();
    ASSERT_EQ(single.bots.size(), 2u);
    // One bot plus the new one makes 2. The name is made up because the roster's only entry is
    // already taken.
    EXPECT_EQ(single.bots[1].name, "Bot 2");
}

TEST(BotRows, AtTheLimitTheAddButtonIsGoneUntilABotLeaves) {
    BotRig rig;
    // Fills the list directly rather than through the button, so the starting state does not rely
    // on add().
    rig.bots.clear();
    for (const std::string& name : kRoster) {
        rig.bots.push_back({name, BotSkill::Bronze, 0, TeamChoice::Auto});
    }
    rig.frame();
    EXPECT_TRUE(rig.menu.painter.texts("+ Add bot").empty());
    EXPECT_EQ(rig.menu.painter.texts("Bots  10/10").size(), 1u);
    // Ten rows fill 300 of the 312 px: nothing scrolls, the last row sits
    // at 9 row heights down.
    const TextCall last = only_text(rig.menu, "Jon");
    // A scrolled list would move this row away from 142 + 9 * 30 + 15 = 427.
    EXPECT_NEAR(last.origin.y + last.text.height / 2.0f, bot_row_middle(9), 1.5f);
    rig.click_at(kRemoveX, bot_row_middle(0));
    ASSERT_EQ(rig.bots.size(), 9u);
    // Nine bots are below the limit again, and this frame draws the button that was missing at
    // ten.
    rig.frame();
    EXPECT_EQ(rig.menu.painter.texts("+ Add bot").size(), 1u);
}

TEST(BotRows, UnderADialogTheRemoveButtonsNeitherReactNorSound) {
    BotRig rig;
    // Tells the harness that something lies above the panel. The same pointer and button input
    // then reaches no widget: nothing is hovered, no sound is played and no bot goes.
    rig.menu.covered = true;
    rig.click_at(kRemoveX, bot_row_middle(0));
    EXPECT_EQ(rig.bots.size(), 3u);
    EXPECT_TRUE(rig.menu.sounds.empty());
    EXPECT_EQ(rig.menu.hovered, 0u);
    // Uncovered, the same press sounds and the click removes.
    rig.menu.covered = false;
    rig.menu.pointer_at(kRemoveX, bot_row_middle(0));
    rig.frame();
    rig.menu.press();
    rig.frame();
    // Checked while the button is still down, so the sound belongs to the press. click_at would
    // release it before the test could look.
    EXPECT_EQ(rig.menu.sounds, std::vector<std::uint8_t>{1});
    rig.menu.release();
    rig.frame();
    EXPECT_EQ(rig.bots.size(), 2u);
}

TEST(BotRows, RowsScrolledOutOfTheAreaAreCutOffAndTakeNoClicks) {
    BotRig rig;
    // A short panel: a list area of 80 px with rows of 30 px.
    std::vector<BotSetup>& bots = rig.bots;
    // The list area runs from 142 to 220: two full rows and the top 18 px of the third.
    const Rect panel{100.0f, 100.0f, 900.0f, 222.0f};
    const auto body = [&](MenuCanvas& c) {
        bot_rows_panel(c, bots, rig.tanks, rig.roster, 10, false, panel);
    };
    // The third row spans 202..232, below the area's bottom at 220.
    rig.menu.pointer_at(kRemoveX, 226.0f);
    rig.menu.frame(body);
    rig.menu.click(body);
    EXPECT_EQ(bots.size(), 3u);
    for (const TextCall& text : rig.menu.painter.calls_of<TextCall>()) {
        // If the third name is painted at all, it must be clipped to the list area, so that
        // nothing of it shows over the panel's lower edge.
        if (text.joined() == "Cyd") {
            EXPECT_EQ(text.clip, (Rect{102.0f, 142.0f, 898.0f, 220.0f}));
        }
    }
}

TEST(BotRowsInAGuiLayer, TheOddRowStripeBrightensTheRowUnderIt) {
    KR_HEADLESS_GPU(g);
    test::RecordingMenuHost host;
    host.profiles = {{"Ada", "1.0", "3", "1200"}};
    host.player = "Ada";
    MenuState state = new_menu_state(Screen::MainMenu);
    push_screen(state, Screen::Garage);
    std::vector<TankChoice> tanks = bot_tank_choices(four_tanks());
    std::vector<BotSetup> bots = default_bot_setups(kRoster, tanks);
    MenuScreens screens;
    // Puts a body with nothing but the bot panel in the Garage slot. Garage is also on top of the
    // stack, so this is the screen the frame draws.
    screens.screens[static_cast<std::size_t>(Screen::Garage)] =
        [&](MenuCanvas& c, MenuState&, MenuHost&) -> std::optional<MenuAction> {
        bot_rows_panel(c, bots, tanks, kRoster, 10, false, kBotPanel);
        return std::nullopt;
    };
    const std::vector<std::uint8_t> pixels =
        test::gpu_menu_frame(g, state, host, screens, {0.0, 0.0, 0.0, 1.0}).pixels;
    // Left of the names, where only the panel's fill lies; the fill grows
    // lighter downwards, so the odd row must outshine the even one below.
    const auto at = [&](std::size_t row) {
        // x 108 lies between the panel's inner edge at 102 and the names, which begin at 116, so
        // no glyph can affect the sample. 1280 is the width of the image.
        return test::rgba_pixel_at(pixels, 1280, 108, static_cast<int>(bot_row_middle(row)));
    };
    const test::RgbaPixel even_above = at(0);
    const test::RgbaPixel odd = at(1);
    const test::RgbaPixel even_below = at(2);
    // Samples rows 1 and 2, at y 187 and 217. Without the stripe the lower row would be the
    // lighter one, so a lead of at least 4 in every channel can only come from the stripe.
    EXPECT_GE(odd.r, even_below.r + 4) << int(odd.r) << " " << int(even_below.r);
    EXPECT_GE(odd.g, even_below.g + 4);
    EXPECT_GE(odd.b, even_below.b + 4);
    // The row above is darker even without the stripe, so the comparison with the row below is the
    // one that proves it.
    EXPECT_GT(odd.r, even_above.r);
}

}  // namespace
}  // namespace kr::menu
