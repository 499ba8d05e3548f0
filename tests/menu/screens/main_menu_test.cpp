/*
 * Runs the main menu inside the whole menu frame and checks how its four cards, the details panel
 * and the bottom row of buttons respond. Keys, hovering and clicks all work on one focus index,
 * which decides the card that Enter or the Play button opens and the title shown in the details.
 * Opening a card either pushes a screen or returns an action, so the tests look at both the stack
 * and the result. Layout is checked against fixed canvas positions and the recorded text calls.
 */
#include "menu/screens/main_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::RecordedTexture;
using Stack = std::vector<Screen>;

// Card i spans (40, 142 + 115 i) to (460, 237 + 115 i).
Point card_centre(int i) {
    // The middle of the span above: x is (40 + 460) / 2 = 250 and y is 142 + 95 / 2 = 189.5 for
    // card 0. Card 3 is at 534.5.
    return {250.0f, 189.5f + 115.0f * static_cast<float>(i)};
}
// Points inside buttons of the bottom row, well below the last card, which ends at 582. A click
// here therefore never hovers a card or changes the focus on its way.
constexpr Point kPlay{1120.0f, 669.0f};
constexpr Point kChat{140.0f, 669.0f};

// The rig on the main menu, the pointer away from every card.
struct MainMenu : MenuFrameRig {
    // All the keys go into one frame, which matters where their order within a frame is tested. To
    // give each key a frame of its own, call this once per key.
    std::optional<MenuAction> keys(std::initializer_list<MenuKey> pressed) {
        for (MenuKey key : pressed) {
            menu.key(key);
        }
        return frame();
    }
    // The title drawn at the details panel's top-left corner, (516, 168).
    std::string details_title() const {
        for (const test::TextCall& t : panel.calls_of<test::TextCall>()) {
            // The x must match exactly, while y may be up to 4 px lower because glyphs start a
            // little below the top of their line. With no such text the result is an empty string,
            // which equals no card's title.
            if (t.origin.x == 516.0f && t.origin.y >= 168.0f && t.origin.y < 172.0f) {
                return t.joined();
            }
        }
        return {};
    }
};

TEST(MainMenu, EnterOpensTheFocusedCard) {
    struct Case {
        const char* name;
        std::vector<MenuKey> moves;
        const char* focused;
        Stack stack;
        bool quick_play;
    };
    const Case cases[] = {
        {"Solo campaign", {}, "Solo campaign", {Screen::MainMenu, Screen::Solo}, false},
        {"Quick play", {MenuKey::ArrowDown}, "Quick play", {Screen::MainMenu}, true},
        {"Custom game",
         {MenuKey::ArrowDown, MenuKey::ArrowDown},
         "Custom game",
         {Screen::MainMenu, Screen::CustomGame},
         false},
        {"Up from Solo campaign wraps to On-line",
         {MenuKey::ArrowUp},
         "On-line",
         {Screen::MainMenu, Screen::Online},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainMenu m;
        // Both fields start with values that opening On-line has to change. With the defaults, a
        // missing reset could go unnoticed, and so could a reset done by the wrong card.
        m.state.browser_started = true;
        m.state.browser_focus = OnlineField::ServerName;
        m.frame();
        for (MenuKey key : c.moves) {
            // Moving the focus alone must return no action; each move has a frame of its own
            // before the details are read.
            EXPECT_FALSE(m.keys({key}));
        }
        EXPECT_EQ(m.details_title(), c.focused);
        const std::optional<MenuAction> action = m.keys({MenuKey::Enter});
        EXPECT_EQ(m.state.screen_stack, c.stack);
        EXPECT_EQ(action.has_value(), c.quick_play);
        if (c.quick_play) {
            EXPECT_TRUE(std::holds_alternative<QuickPlay>(*action));
            // Quick play pushes nothing, so the focus stays on its card. The other cards push a
            // screen, and a push sets the focus back to 0.
            EXPECT_EQ(m.state.focus_index, 1u);
        } else {
            EXPECT_EQ(m.state.focus_index, 0u);
        }
        // Only On-line makes the browser search afresh with no field focused.
        const bool online = c.stack.back() == Screen::Online;
        EXPECT_EQ(m.state.browser_started, !online);
        EXPECT_EQ(m.state.browser_focus, online ? OnlineField::None : OnlineField::ServerName);
    }
}

TEST(MainMenu, AClickOnACardBeatsEnterOnAnother) {
    MainMenu m;
    m.menu.pointer_at(card_centre(1).x, card_centre(1).y);
    m.frame();
    m.menu.press();
    m.frame();
    // The release is only queued here and is handled in the next frame, the same one that gets the
    // two keys, so click and Enter compete.
    m.menu.release();
    // The keys move the focus to Custom game and activate it; the click on
    // Quick play comes later in the frame.
    const std::optional<MenuAction> action = m.keys({MenuKey::ArrowDown, MenuKey::Enter});
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<QuickPlay>(*action));
    // The stack shows that Enter did not open Custom game as well: only one of the two may take
    // effect.
    EXPECT_EQ(m.state.screen_stack, Stack{Screen::MainMenu});
}

TEST(MainMenu, TheFocusFollowsTheLastHoveredCardAndPlayOpensIt) {
    MainMenu m;
    m.menu.pointer_at(card_centre(2).x, card_centre(2).y);
    m.frame();
    // Taking the pointer away does not undo the hover: the focus stays on card 2, so the pointer
    // can travel to the Play button without losing the choice.
    m.menu.pointer_gone();
    m.frame();
    EXPECT_EQ(m.state.focus_index, 2u);
    EXPECT_EQ(m.details_title(), "Custom game");
    EXPECT_FALSE(m.click_at(kPlay));
    EXPECT_EQ(m.state.screen_stack, (Stack{Screen::MainMenu, Screen::CustomGame}));
}

// The pointer takes the focus as it comes onto a card; resting there it
// leaves the arrow keys their say.
TEST(MainMenu, APointerRestingOnACardLeavesTheArrowsTheirSay) {
    MainMenu m;
    m.menu.pointer_at(card_centre(0).x, card_centre(0).y);
    m.frame();
    EXPECT_EQ(m.state.focus_index, 0u);
    m.keys({MenuKey::ArrowDown});
    EXPECT_EQ(m.state.focus_index, 1u);
    // A frame with no new input and the pointer still on card 0. The focus must stay at 1 and not
    // return to the card under the pointer.
    m.frame();
    EXPECT_EQ(m.state.focus_index, 1u);
    EXPECT_EQ(m.details_title(), "Quick play");
    const std::optional<MenuAction> action = m.keys({MenuKey::Enter});
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<QuickPlay>(*action));
    m.menu.pointer_at(card_centre(3).x, card_centre(3).y);
    m.frame();
    EXPECT_EQ(m.state.focus_index, 3u);
}

TEST(MainMenu, UnderTheQuitConfirmationHoverFocusesNoCard) {
    MainMenu m;
    // Pushed through push_screen, as the menu itself would do, so the focus is 0 before the
    // pointer moves onto card 3.
    push_screen(m.state, Screen::QuitConfirm);
    m.menu.pointer_at(card_centre(3).x, card_centre(3).y);
    m.frame();
    EXPECT_EQ(m.state.focus_index, 0u);
    EXPECT_EQ(m.state.screen_stack, (Stack{Screen::MainMenu, Screen::QuitConfirm}));
    // Still drawn underneath.
    EXPECT_EQ(m.details_title(), "Solo campaign");
}

TEST(MainMenu, TheSoloCardShowsTheNextLevelUnderItsPicture) {
    float line_top[2] = {};
    // The same level is drawn without and with its picture, and the bool serves as the index:
    // line_top[0] is without, line_top[1] with.
    for (const bool with_picture : {false, true}) {
        SCOPED_TRACE(with_picture);
        MainMenu m;
        m.host.overview.mission = "kr1_3";
        m.host.overview.mission_title = "Bridge";
        m.host.overview.level = 3;
        if (with_picture) {
            auto texture = std::make_shared<RecordedTexture>();
            texture->name = "kr1_3";
            texture->width = 200;
            texture->height = 100;
            m.host.images = {{image_key::Mission{"kr1_3"}, texture}};
        }
        m.frame();
        // The picture is asked for in both rounds, so the first one covers a host that has none to
        // give, and the line then moves up into its place.
        EXPECT_FALSE(m.host.calls_to("ui_image Mission kr1_3").empty());
        const std::vector<test::TextCall> next = m.panel.texts("Next: level 3  \u00B7  Bridge");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].origin.x, 516.0f);
        line_top[with_picture] = next[0].origin.y;
    }
    // The glyphs start a little below the line's box at 218.
    EXPECT_NEAR(line_top[0], 218.0f, 4.0f);
    // The picture's frame runs from 218 to 218 + 7 + 100 + 7; the line
    // stands 18 below it.
    EXPECT_NEAR(line_top[1] - line_top[0], 114.0f + 18.0f, 0.01f);
}

TEST(MainMenu, TheUpdateNoticeStandsRightOfTheProductTitle) {
    float title_right[2] = {};
    float button_label[2] = {};
    float notice[2] = {};
    // Two titles of different width are needed: with one alone, a button at a fixed place could
    // pass the position checks by chance.
    const std::string titles[2] = {"Korvel 1.0", "Korvel 1.0 (a much longer build name)"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(titles[k]);
        MainMenu m;
        m.host.title = titles[k];
        m.host.newer = "2.0";
        m.frame();
        const std::vector<test::TextCall> title = m.panel.texts(titles[k]);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0].origin.x, 260.0f);
        title_right[k] = title[0].origin.x + title[0].text.width;
        const std::vector<test::TextCall> text = m.panel.texts("A new version is out");
        ASSERT_EQ(text.size(), 1u);
        notice[k] = text[0].origin.x;
        button_label[k] = MenuFrameRig::centre_of(m.panel, "Get 2.0").x;
        // The button is 250 wide from 24 right of the title; the notice 16
        // beyond it.
        EXPECT_NEAR(notice[k], title_right[k] + 24.0f + 250.0f + 16.0f, 1.0f);
        EXPECT_NEAR(button_label[k], title_right[k] + 24.0f + 125.0f, 1.0f);
        // The label's position is read before the click and not assumed, since it depends on the
        // title. Opening the page is a call to the host, so no action comes back.
        EXPECT_TRUE(m.click_at({button_label[k], 669.0f}) == std::nullopt);
        EXPECT_EQ(m.host.calls_to("open_release_page").size(), 1u);
    }
    const float moved = title_right[1] - title_right[0];
    // Makes sure the second title really is much wider; if both were about the same width, the two
    // comparisons below would prove nothing.
    EXPECT_GT(moved, 100.0f);
    EXPECT_NEAR(notice[1] - notice[0], moved, 1.0f);
    EXPECT_NEAR(button_label[1] - button_label[0], moved, 1.0f);
}

TEST(MainMenu, WithoutANewerVersionNoNoticeShows) {
    MainMenu m;
    m.frame();
    EXPECT_TRUE(m.panel.texts("A new version is out").empty());
    // The host was asked and had no newer version, so the notice is missing because of the answer
    // and not because the question was never put.
    EXPECT_FALSE(m.host.calls_to("newer_version").empty());
    EXPECT_FALSE(m.panel.texts("Korvel").empty());
}

TEST(MainMenu, TheChatButtonOpensTheCommunityChat) {
    MainMenu m;
    EXPECT_FALSE(m.click_at(kChat));
    // The link is opened through the host, which records it; the menu returns no action and stays
    // where it is.
    EXPECT_EQ(m.host.opened_links, std::vector<std::string>{std::string(kCommunityChatAddress)});
    EXPECT_EQ(m.state.screen_stack, Stack{Screen::MainMenu});
    EXPECT_FALSE(m.panel.texts("Discord").empty());
}

TEST(MainMenu, AnIdleMainMenuAsksForNoFrames) {
    MainMenu m;
    m.frame();
    // A second frame with nothing changed, so that a repaint asked for only while the menu first
    // appears does not count.
    m.frame();
    EXPECT_EQ(m.details_title(), "Solo campaign");
    // No value means that no further frame is wanted, so an idle menu costs no redrawing until
    // there is input.
    EXPECT_EQ(m.menu.ui.repaint_after(), std::nullopt);
}

}  // namespace
}  // namespace kr::menu
