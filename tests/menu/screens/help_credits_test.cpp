#include "menu/screens/help_credits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame.h"
#include "menu/menu_frame_rig.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::MenuHarness;
using test::RecordingMenuHost;
using test::TextCall;
using Stack = std::vector<Screen>;

constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kValue = opaque(0xE3D6B0);
constexpr Rgba kLabel = opaque(0xB4AA8A);
constexpr Rgba kRuleTitle = opaque(0xE28E52);

// On a 1280 x 720 window the canvas starts at the origin: the Controls
// panel's content runs from (56, 184) to (544, 610), the Rules panel's from
// (596, 184) to (1224, 610), the credits panel's from (56, 184) to
// (1224, 610).
constexpr Rect kCreditsContent{56.0f, 184.0f, 1224.0f, 610.0f};

// Where a text drawn with paint_text had its box's top edge: its baseline
// lies 0.8 s below it.
float box_top(const TextCall& t, float s) {
    return t.origin.y + t.text.baseline - 0.8f * s;
}

// The lines of a prepared text as credits_lines paints them, over a canvas
// the test owns.
struct Lines {
    MenuHarness menu;
    std::vector<TextCall> drawn;
    void paint(const std::string& text, float offset) {
        menu.frame([&](MenuCanvas& c) { credits_lines(c, kCreditsContent, text, 28.0f, offset); });
        drawn = menu.painter.calls_of<TextCall>();
    }
};

std::string numbered_lines(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += "Line " + std::to_string(i) + "\n";
    }
    return text;
}

TEST(CreditsText, IsCleanedRewrittenAndCountedByLineFeeds) {
    struct Case {
        const char* text;
        const char* prepared;
        std::size_t lines;
    };
    const Case cases[] = {
        {"a\nb\n", "a\nb\n", 2},
        {"a\nb", "a\nb", 2},
        {"a\n\nb", "a\n\nb", 3},
        {"", "", 0},
        {"\n", "\n", 1},
        {"a\r\nb\r\n", "a\nb\n", 2},
        {"{product} and {product}", "Korvel and Korvel", 1},
        {"{product}{product}\n{product", "KorvelKorvel\n{product", 2},
        {"<b>Art</b>\tMo\x01\x7f", "Art\tMo\x7f", 1},
        {"bad \xc3 byte", "bad \xef\xbf\xbd byte", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string prepared = prepare_credits(c.text);
        EXPECT_EQ(prepared, c.prepared);
        EXPECT_EQ(credits_line_count(prepared), c.lines);
    }
}

TEST(CreditsLines, PaintOnlyTheLinesInViewWithTheFirstInGold) {
    // 426 / 28: lines 0 to 15 reach into the content rect; line 16's top,
    // 184 + 448, lies below it.
    Lines lines;
    lines.paint(numbered_lines(2000), 0.0f);
    ASSERT_EQ(lines.drawn.size(), 16u);
    EXPECT_EQ(lines.drawn.front().joined(), "Line 0");
    EXPECT_EQ(lines.drawn.front().colour(), kGold);
    EXPECT_EQ(lines.drawn.back().joined(), "Line 15");
    EXPECT_EQ(lines.drawn.back().colour(), kValue);
    for (const TextCall& t : lines.drawn) {
        SCOPED_TRACE(t.joined());
        EXPECT_EQ(t.clip, kCreditsContent);
        EXPECT_NEAR(t.origin.x + t.text.width / 2.0f, 640.0f, 1.0f);
    }
    EXPECT_NEAR(box_top(lines.drawn[1], 24.0f), 184.0f + 28.0f, 1.0f);
    EXPECT_EQ(lines.menu.painter.clip_depth(), 0u);

    // Scrolled by 50: line 0 (top 134) is gone with its gold, line 1 (top
    // 162, bottom 190) still reaches in, and line 17's top, 610, lies on
    // the bottom edge: still in.
    lines.paint(numbered_lines(2000), 50.0f);
    ASSERT_EQ(lines.drawn.size(), 17u);
    EXPECT_EQ(lines.drawn.front().joined(), "Line 1");
    EXPECT_EQ(lines.drawn.front().colour(), kValue);
    EXPECT_NEAR(box_top(lines.drawn.front(), 24.0f), 162.0f, 1.0f);
    EXPECT_EQ(lines.drawn.back().joined(), "Line 17");
    EXPECT_TRUE(std::none_of(lines.drawn.begin(), lines.drawn.end(),
                             [](const TextCall& t) { return t.colour() == kGold; }));
}

TEST(CreditsLines, AnEmptyFirstLineIsStillTheGoldOne) {
    Lines lines;
    lines.paint("\nSecond\nThird", 0.0f);
    ASSERT_EQ(lines.drawn.size(), 2u);
    EXPECT_EQ(lines.drawn[0].joined(), "Second");
    EXPECT_EQ(lines.drawn[0].colour(), kValue);
    EXPECT_NEAR(box_top(lines.drawn[0], 24.0f), 184.0f + 28.0f, 1.0f);
    EXPECT_NEAR(box_top(lines.drawn[1], 24.0f), 184.0f + 56.0f, 1.0f);
}

TEST(CreditsScreen, ShowsTheHostsTextPreparedAndScrollsIt) {
    MenuFrameRig rig;
    rig.state.screen_stack = {Screen::MainMenu, Screen::Credits};
    rig.host.credits = "{product}\n\nBy the {product} team, for {product}\r\n" + numbered_lines(40);
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.host.calls_to("credits_text").size(), 1u);
    ASSERT_EQ(rig.panel.texts("Korvel").size(), 1u);
    EXPECT_EQ(rig.panel.texts("Korvel")[0].colour(), kGold);
    const std::vector<TextCall> team = rig.panel.texts("By the Korvel team, for Korvel");
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0].colour(), kValue);
    EXPECT_NEAR(box_top(team[0], 24.0f), 184.0f + 56.0f, 1.0f);
    EXPECT_TRUE(rig.panel.texts("Line 39").empty());

    // The wheel over the panel scrolls it; the offset outlives the screen.
    rig.menu.pointer_at(640.0f, 400.0f);
    rig.menu.wheel(0.0f, -5000.0f);
    rig.frame();
    EXPECT_TRUE(rig.panel.texts("Korvel").empty());
    ASSERT_EQ(rig.panel.texts("Line 39").size(), 1u);
    rig.state.screen_stack = {Screen::MainMenu, Screen::Help};
    rig.frame();
    rig.state.screen_stack = {Screen::MainMenu, Screen::Credits};
    rig.frame();
    EXPECT_EQ(rig.panel.texts("Line 39").size(), 1u);

    // No text: nothing to show and nothing to scroll.
    rig.host.credits.clear();
    rig.frame();
    EXPECT_TRUE(rig.panel.texts("Line 39").empty());
}

std::vector<BindingRow> bindings(std::size_t n) {
    std::vector<BindingRow> rows;
    for (std::size_t i = 0; i < n; ++i) {
        rows.push_back({"Action " + std::to_string(i), {"Key " + std::to_string(i), "Other"}});
    }
    return rows;
}

TEST(HelpScreen, DrawsTheBindingsThatFitAndTheSixRules) {
    MenuFrameRig rig;
    rig.state.screen_stack = {Screen::MainMenu, Screen::Help};
    rig.host.bindings = bindings(14);
    rig.host.bindings[1].keys.clear();
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.host.calls_to("bindable_actions").size(), 1u);

    // 426 px of content: rows at 48 + 34 k while they end by 426, k < 11.
    for (std::size_t k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        const std::vector<TextCall> label = rig.panel.texts("Action " + std::to_string(k));
        const std::vector<TextCall> key = rig.panel.texts("Key " + std::to_string(k));
        if (k >= 11) {
            EXPECT_TRUE(label.empty());
            EXPECT_TRUE(key.empty());
            continue;
        }
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].colour(), kLabel);
        EXPECT_NEAR(label[0].origin.x, 56.0f, 1.0f);
        EXPECT_NEAR(box_top(label[0], 22.0f), 232.0f + 34.0f * static_cast<float>(k), 1.0f);
        if (k == 1) {
            EXPECT_TRUE(key.empty());
            continue;
        }
        ASSERT_EQ(key.size(), 1u);
        EXPECT_EQ(key[0].colour(), kValue);
        EXPECT_NEAR(key[0].origin.x + key[0].text.width, 544.0f, 1.0f);
    }
    EXPECT_TRUE(rig.panel.texts("Other").empty());

    ASSERT_EQ(rig.panel.texts("Controls").size(), 1u);
    EXPECT_EQ(rig.panel.texts("Controls")[0].colour(), kGold);
    ASSERT_EQ(rig.panel.texts("Rules").size(), 1u);
    EXPECT_NEAR(rig.panel.texts("Rules")[0].origin.x, 596.0f, 1.0f);
    // The titles go down the Rules panel in their order, each at least a
    // row below the one before.
    float last = 0.0f;
    for (const char* title : {"Goal", "Power-ups", "Reload", "Pads", "Scrum", "Solo"}) {
        SCOPED_TRACE(title);
        const std::vector<TextCall> t = rig.panel.texts(title);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].colour(), kRuleTitle);
        const float top = box_top(t[0], 22.0f);
        EXPECT_GE(top, last + 46.0f - 1.0f);
        last = top;
    }
    EXPECT_NEAR(box_top(rig.panel.texts("Goal")[0], 22.0f), 232.0f, 1.0f);
    EXPECT_EQ(rig.panel.texts("Three lives. Quick kills in a row multiply the points.").size(), 1u);
}

// Rows past the panel's end scroll up under the wheel, whole rows only,
// until the last one ends on the list's bottom edge (610); a wheel away
// from the list moves nothing.
TEST(HelpScreen, TheWheelBringsEveryBindingIntoTheList) {
    MenuFrameRig rig;
    rig.state.screen_stack = {Screen::MainMenu, Screen::Help};
    rig.host.bindings = bindings(16);
    rig.menu.pointer_at(900.0f, 400.0f);
    rig.menu.wheel(0.0f, -1000.0f);
    rig.frame();
    EXPECT_TRUE(rig.panel.texts("Action 15").empty());

    rig.menu.pointer_at(300.0f, 400.0f);
    rig.menu.wheel(0.0f, -1000.0f);
    rig.frame();
    // 16 rows of 34 in 378 px: scrolled by 166, rows 5 to 15 are whole.
    for (std::size_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const std::vector<TextCall> label = rig.panel.texts("Action " + std::to_string(k));
        if (k < 5) {
            EXPECT_TRUE(label.empty());
            continue;
        }
        ASSERT_EQ(label.size(), 1u);
        EXPECT_NEAR(box_top(label[0], 22.0f), 232.0f - 166.0f + 34.0f * static_cast<float>(k),
                    1.0f);
        EXPECT_EQ(rig.panel.texts("Key " + std::to_string(k)).size(), 1u);
    }
    EXPECT_EQ(rig.panel.texts("Controls").size(), 1u);
}

TEST(HelpTabs, StartTheMenuAgainFromItsOwnRoot) {
    struct Case {
        const char* name;
        Stack stack;
        const char* tab;
        Stack after;
        // What Escape then leaves.
        Stack back;
    };
    const Case cases[] = {
        {"Credits over the main menu",
         {Screen::MainMenu, Screen::Help},
         "Credits",
         {Screen::MainMenu, Screen::Credits},
         {Screen::MainMenu}},
        {"Help from the credits",
         {Screen::MainMenu, Screen::Credits},
         "How to play",
         {Screen::MainMenu, Screen::Help},
         {Screen::MainMenu}},
        {"the shell's help over the player list",
         {Screen::PlayerSelect, Screen::Help},
         "Credits",
         {Screen::MainMenu, Screen::Credits},
         {Screen::MainMenu}},
        // The pause menu keeps its own root: the shell's main menu would
        // come up over the running game.
        {"Credits from the pause menu's help",
         {Screen::Pause, Screen::Help},
         "Credits",
         {Screen::Pause, Screen::Credits},
         {Screen::Pause}},
        {"Help from the pause menu's credits",
         {Screen::Pause, Screen::Credits},
         "How to play",
         {Screen::Pause, Screen::Help},
         {Screen::Pause}},
        {"the tab already shown",
         {Screen::Pause, Screen::Help},
         "How to play",
         {Screen::Pause, Screen::Help},
         {Screen::Pause}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFrameRig rig;
        rig.state.screen_stack = c.stack;
        rig.state.focus_index = 3;
        rig.frame();
        EXPECT_FALSE(rig.click_at(MenuFrameRig::centre_of(rig.panel, c.tab)));
        EXPECT_EQ(rig.state.screen_stack, c.after);
        if (c.after != c.stack) {
            EXPECT_EQ(rig.state.focus_index, 0u);
        }
        rig.menu.key(MenuKey::Escape);
        rig.frame();
        EXPECT_EQ(rig.state.screen_stack, c.back);
    }
}

TEST(HelpTabs, DoNothingUnderADialog) {
    MenuFrameRig rig;
    rig.state.screen_stack = {Screen::Pause, Screen::Help};
    rig.host.dialog = PendingDialog{"Connection lost.", false};
    rig.frame();
    rig.click_at(MenuFrameRig::centre_of(rig.panel, "Credits"));
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::Pause, Screen::Help}));
}

}  // namespace
}  // namespace kr::menu
