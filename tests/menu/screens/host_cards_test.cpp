// The Host tab's bot cards: the grid's size and capacity, the names on the
// cards, adding, removing and clicking through a bot's values, in the
// whole menu frame over the recording host.

#include "menu/screens/host_cards.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;

// The list area of the Online screen's Host tab.
constexpr Rect kArea{474.0f, 228.0f, 1224.0f, 560.0f};
constexpr Point kAway{1270.0f, 20.0f};

TEST(HostCards, TheGridFitsRowsForTheLimitAndTheAddCard) {
    struct Case {
        const char* name;
        Rect area;
        std::uint64_t limit;
        float width;
        float height;
        std::size_t capacity;
    };
    const Case kCases[] = {
        // 4 rows: (332 - 30) / 4 = 75.5 high, (750 - 20) / 3 wide.
        {"standard", kArea, 10, 730.0f / 3.0f, 75.5f, 12},
        // One row would be 332 high: cards stop at 84, and 3 rows of them
        // fit (342 / 94).
        {"few bots", kArea, 2, 730.0f / 3.0f, 84.0f, 9},
        {"20 px high", {474.0f, 228.0f, 1224.0f, 248.0f}, 10, 730.0f / 3.0f, -2.5f, 0},
        {"no height", {474.0f, 228.0f, 1224.0f, 228.0f}, 0, 730.0f / 3.0f, 0.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const BotCardGrid grid = bot_card_grid(c.area, c.limit);
        EXPECT_FLOAT_EQ(grid.card_width, c.width);
        EXPECT_FLOAT_EQ(grid.card_height, c.height);
        EXPECT_EQ(grid.capacity, c.capacity);
    }
    // The largest limit does not wrap round to one row.
    EXPECT_EQ(bot_card_grid(kArea, UINT64_MAX).capacity, 0u);
}

TEST(HostCards, TheCardNameDropsOnlyAnExactTrailingTag) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case kCases[] = {
        {"Hum [Bot]", "Hum"},  {"Hum [bot]", "Hum [bot]"}, {"[Bot]", ""},
        {"Hum[Bot]  ", "Hum"}, {"  Hum  ", "  Hum"},       {"[Bot] Hum", "[Bot] Hum"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bot_card_name(c.name), c.shown);
    }
}

struct Cards : MenuFrameRig {
    Cards() {
        host.missions = {{"missions/kr1_1.ron", "kr1_1", "Proving Ground", "Green"}};
        host.bots = {"Hum [Bot]", "Tom [bot]", "[Bot]"};
        state.screen_stack = {Screen::MainMenu, Screen::Online};
        state.online_tab = OnlineTab::Host;
        state.host_list_tab = HostList::Bots;
        menu.pointer_at(kAway.x, kAway.y);
        frame();
    }
    std::vector<BotSetup>& bots() { return state.host_form->game.bots; }
    void click(Point p) {
        click_at(p);
        menu.pointer_at(kAway.x, kAway.y);
        frame();
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const BotSetup& bot : bots()) {
            out.push_back(bot.name);
        }
        return out;
    }
    // The centre of cell k of the standard grid.
    static Point cell(std::size_t k) {
        const float w = 730.0f / 3.0f;
        return {474.0f + static_cast<float>(k % 3) * (w + 10.0f) + w / 2.0f,
                228.0f + static_cast<float>(k / 3) * 85.5f + 75.5f / 2.0f};
    }
    std::size_t shown(const std::string& text) const { return panel.texts(text).size(); }
};

TEST(HostCards, TheCardsShowTheRosterNamesWithoutTheExactTag) {
    Cards c;
    EXPECT_EQ(c.names(), (std::vector<std::string>{"Hum [Bot]", "Tom [bot]", "[Bot]"}));
    EXPECT_EQ(c.shown("Hum"), 1u);
    EXPECT_EQ(c.shown("Tom [bot]"), 1u);
    EXPECT_EQ(c.shown("[Bot]"), 0u);
    for (const char* text : {"Bronze", "Silver", "Gold", "Heavy", "Players who join replace bots",
                             "+ Add bot", "Bots  3/10"}) {
        EXPECT_EQ(c.shown(text), 1u) << text;
    }
    // The add card stands in the fourth cell.
    const Point add = MenuFrameRig::centre_of(c.panel, "+ Add bot");
    EXPECT_NEAR(add.x, Cards::cell(3).x, 1.0f);
    EXPECT_NEAR(add.y, Cards::cell(3).y, 1.0f);
}

TEST(HostCards, AnEmptyRosterAddsNumberedBotsAndARosterItsFreeName) {
    Cards c;
    c.host.bots.clear();
    c.bots().clear();
    c.frame();
    c.click(Cards::cell(0));
    c.click(Cards::cell(1));
    EXPECT_EQ(c.names(), (std::vector<std::string>{"Bot 1", "Bot 2"}));
    EXPECT_EQ(c.bots()[1], (BotSetup{"Bot 2", BotSkill::Bronze, 0, TeamChoice::Auto}));

    Cards r;
    r.bots().erase(r.bots().begin());
    r.frame();
    r.click(Cards::cell(2));
    EXPECT_EQ(r.names(), (std::vector<std::string>{"Tom [bot]", "[Bot]", "Hum [Bot]"}));
}

TEST(HostCards, TheAddCardGoesAtTheBotLimit) {
    Cards c;
    c.bots().assign(9, BotSetup{"x", BotSkill::Bronze, 0, TeamChoice::Auto});
    c.frame();
    const Point add = MenuFrameRig::centre_of(c.panel, "+ Add bot");
    EXPECT_NEAR(add.x, Cards::cell(9).x, 1.0f);
    EXPECT_NEAR(add.y, Cards::cell(9).y, 1.0f);
    c.click(add);
    EXPECT_EQ(c.bots().size(), 10u);
    EXPECT_EQ(c.shown("+ Add bot"), 0u);
    EXPECT_EQ(c.shown("Bots  10/10"), 1u);
    c.click(Cards::cell(10));
    EXPECT_EQ(c.bots().size(), 10u);
}

TEST(HostCards, AClickOnAValueCyclesItAndTheRemoveButtonTakesTheBotOut) {
    Cards c;
    // The third bot is Gold on the Heavy tank.
    c.click(MenuFrameRig::centre_of(c.panel, "Gold"));
    EXPECT_EQ(c.bots()[2].skill, BotSkill::Bronze);
    c.click(MenuFrameRig::centre_of(c.panel, "Heavy"));
    EXPECT_EQ(c.bots()[2].tank, 0u);
    EXPECT_EQ(c.shown("Heavy"), 0u);

    // No team values outside team modes; a team mode shows them.
    EXPECT_EQ(c.shown("Auto"), 0u);
    c.state.host_form->game.mode = 1;
    c.frame();
    EXPECT_EQ(c.panel.texts("Auto").size(), 4u);
    c.bots()[0].team = TeamChoice::Blue;
    c.frame();
    // The card's value, drawn before the team row's "Blue".
    const test::TextCall blue = c.panel.texts("Blue").front();
    c.click({blue.origin.x + blue.text.width / 2.0f, blue.origin.y + blue.text.height / 2.0f});
    EXPECT_EQ(c.bots()[0].team, TeamChoice::Auto);

    // The first card's remove button: 18 px in from its right edge, on the
    // name's line.
    const float card_right = 474.0f + 730.0f / 3.0f;
    c.click({card_right - 18.0f, 228.0f + 0.3f * 75.5f});
    EXPECT_EQ(c.names(), (std::vector<std::string>{"Tom [bot]", "[Bot]"}));
    EXPECT_EQ(c.shown("Hum"), 0u);
}

TEST(HostCards, TheReplaceRowSetsTheForm) {
    Cards c;
    EXPECT_FALSE(c.state.host_form->game.replace_bots);
    c.click(MenuFrameRig::centre_of(c.panel, "Players who join replace bots"));
    EXPECT_TRUE(c.state.host_form->game.replace_bots);
}

}  // namespace
}  // namespace kr::menu
