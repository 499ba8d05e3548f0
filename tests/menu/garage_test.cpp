/*
 * Runs the garage screen against a recording host and a real screen stack, and checks three
 * results: which tank the host was told to save, what was painted, and whether the garage is still
 * on the stack. Input is queued on the harness first and takes effect in the next frame, where the
 * screen reads the tanks from the host and saves a changed choice back through set_player_tank.
 * The tests rely on the host's starting list, in which tanks 0 to 2 are open, 3 is locked and 0 is
 * chosen.
 */
#include "menu/screens/garage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuHarness;
using test::RecordingMenuHost;
using Stack = std::vector<Screen>;

// Row j of the list on a canvas at the origin: (40, 156 + 84 j) to
// (370, 230 + 84 j).
Point row_centre(int j) {
    // Row 0 has its centre at ((40 + 370) / 2, (156 + 230) / 2) = (205, 193); row 3, the locked
    // one, comes out at y = 445.
    return {205.0f, 193.0f + 84.0f * static_cast<float>(j)};
}

// The garage is pushed on top of the main menu, so that leaving it has a screen to return to.
// Tests set up the host before they call frame, as the screen works from the host's data while it
// draws.
struct Garage {
    MenuHarness menu;
    RecordingMenuHost host;
    MenuState state = new_menu_state(Screen::MainMenu);

    explicit Garage(float ppp = 1.0f) : menu(1280.0f, 720.0f, ppp) {
        push_screen(state, Screen::Garage);
    }
    // The result belongs to this one frame and is empty when the screen asked for no action.
    std::optional<MenuAction> frame() {
        std::optional<MenuAction> action;
        menu.frame([&](MenuCanvas& c) { action = garage_screen(c, state, host); });
        return action;
    }
};

TEST(Garage, TheArrowKeysStepOverTheLockedTank) {
    struct Case {
        const char* name;
        std::uint64_t stored;
        std::vector<MenuKey> keys;
        std::uint64_t chosen;
    };
    // In the last two rows both keys arrive in the same frame and their steps add up to zero.
    // Nothing may be saved then, not even the same tank again.
    const Case cases[] = {
        {"Down from 2 wraps past the locked 3", 2, {MenuKey::ArrowDown}, 0},
        {"Up from 0 wraps past the locked 3", 0, {MenuKey::ArrowUp}, 2},
        {"Right acts as Down", 1, {MenuKey::ArrowRight}, 2},
        {"Left acts as Up", 1, {MenuKey::ArrowLeft}, 0},
        {"both directions cancel", 1, {MenuKey::ArrowDown, MenuKey::ArrowUp}, 1},
        {"Right and Left cancel", 0, {MenuKey::ArrowLeft, MenuKey::ArrowRight}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Garage g;
        g.host.tank = c.stored;
        for (MenuKey key : c.keys) {
            g.menu.key(key);
        }
        EXPECT_FALSE(g.frame());
        EXPECT_EQ(g.host.tank, c.chosen);
        // A changed choice is saved exactly once, and an unchanged one isn't written back.
        EXPECT_EQ(g.host.calls_to("set_player_tank").size(), c.chosen == c.stored ? 0u : 1u);
        EXPECT_EQ(g.state.screen_stack, (Stack{Screen::MainMenu, Screen::Garage}));
    }
}

TEST(Garage, WithEveryOtherTankLockedTheKeysKeepTheChoice) {
    Garage g;
    // Starting at 1 leaves tank 0, the stored one, as the only open tank. The step to the next
    // open row then comes round to where it began and must end there without a save.
    for (std::size_t i = 1; i < g.host.tanks.size(); ++i) {
        g.host.tanks[i].locked = true;
    }
    g.menu.key(MenuKey::ArrowDown);
    g.frame();
    g.menu.key(MenuKey::ArrowUp);
    g.frame();
    EXPECT_EQ(g.host.tank, 0u);
    EXPECT_TRUE(g.host.calls_to("set_player_tank").empty());
}

TEST(Garage, ALockedRowNeitherClicksNorSounds) {
    Garage g;
    const Point locked = row_centre(3);
    g.menu.pointer_at(locked.x, locked.y);
    g.frame();
    // 0 stands for no hovered widget: the pointer is on the locked row, yet the row doesn't count
    // as one.
    EXPECT_EQ(g.menu.hovered, 0u);
    g.menu.press();
    g.frame();
    EXPECT_TRUE(g.menu.sounds.empty());
    g.menu.release();
    g.frame();
    EXPECT_TRUE(g.host.calls_to("set_player_tank").empty());
    EXPECT_EQ(g.menu.painter.texts("locked").size(), 1u);

    // An unlocked row sounds on the press and is saved on the click.
    const Point medium = row_centre(1);
    g.menu.pointer_at(medium.x, medium.y);
    g.frame();
    // The id is made from the name and the row's index, so this line must follow if the screen
    // names its rows differently.
    EXPECT_EQ(g.menu.hovered, widget_id("tank", std::uint64_t{1}));
    g.menu.press();
    g.frame();
    // The list was still empty after the press on the locked row, so this single entry comes from
    // the open one.
    EXPECT_EQ(g.menu.sounds, std::vector<std::uint8_t>{1});
    g.menu.release();
    g.frame();
    EXPECT_EQ(g.host.calls_to("set_player_tank"), std::vector<std::string>{"set_player_tank 1"});
    EXPECT_EQ(g.host.tank, 1u);
}

// Sees where the stack stood when the tank was saved.
struct WatchingHost : RecordingMenuHost {
    // Not owned, and read without a null check on each save, so it must be set before the first
    // frame that can save.
    const MenuState* state = nullptr;
    std::vector<Stack> stacks_at_save;
    void set_player_tank(std::uint64_t index) override {
        // Stores a copy of the stack before the save is passed on, so a later pop can't change
        // what was seen.
        stacks_at_save.push_back(state->screen_stack);
        RecordingMenuHost::set_player_tank(index);
    }
};

TEST(Garage, TheChoiceIsSavedBeforeEnterLeaves) {
    MenuHarness menu;
    WatchingHost host;
    MenuState state = new_menu_state(Screen::MainMenu);
    push_screen(state, Screen::Garage);
    host.state = &state;
    // Both keys arrive in one frame, where the order matters: the arrow has to choose and save
    // tank 1 while the garage is still on the stack, and only then may Enter remove it.
    menu.key(MenuKey::ArrowDown);
    menu.key(MenuKey::Enter);
    menu.frame([&](MenuCanvas& c) { garage_screen(c, state, host); });
    EXPECT_EQ(host.tank, 1u);
    EXPECT_EQ(host.stacks_at_save, std::vector<Stack>{(Stack{Screen::MainMenu, Screen::Garage})});
    EXPECT_EQ(state.screen_stack, Stack{Screen::MainMenu});
}

TEST(Garage, OkReturnsToTheMainMenu) {
    Garage g;
    g.frame();
    const std::vector<test::TextCall> ok = g.menu.painter.texts("OK");
    ASSERT_EQ(ok.size(), 1u);
    // OK lies from (-240, -76) to (-40, -22) off the canvas's bottom-right.
    g.menu.pointer_at(1140.0f, 671.0f);
    // On the 1280 x 720 canvas the button covers 1040 to 1240 by 644 to 698, so the pointer is at
    // its centre. This frame sees the hover before the press.
    g.frame();
    g.menu.press();
    g.frame();
    g.menu.release();
    // Going back changes only the stack; the frame returns no action for it.
    EXPECT_FALSE(g.frame());
    EXPECT_EQ(g.state.screen_stack, Stack{Screen::MainMenu});
}

TEST(Garage, CoveredNoKeyActs) {
    Garage g;
    // The same two keys save and leave in the test of Enter above, so it is the cover alone that
    // stops them here.
    g.menu.covered = true;
    g.menu.key(MenuKey::ArrowDown);
    g.menu.key(MenuKey::Enter);
    g.frame();
    EXPECT_TRUE(g.host.calls_to("set_player_tank").empty());
    EXPECT_EQ(g.state.screen_stack, (Stack{Screen::MainMenu, Screen::Garage}));
}

TEST(Garage, ThePreviewIsAskedAtThePixelSizeOfItsCell) {
    // The cell is 520 x 420 points, which at 1.5 pixels per point makes the 780 x 630 expected
    // below.
    Garage g(1.5f);
    g.host.tank = 2;
    g.frame();
    EXPECT_EQ(g.host.calls_to("tank_preview"), std::vector<std::string>{"tank_preview 2 780 630"});
    EXPECT_EQ(g.menu.painter.texts("3D preview").size(), 1u);

    auto picture = std::make_shared<test::RecordedTexture>();
    picture->name = "preview";
    picture->width = 780;
    picture->height = 630;
    // From here on the host has a picture, so the placeholder text must give way to it. The bounds
    // below are in points, although the picture's size is in pixels.
    g.host.preview = picture;
    g.frame();
    EXPECT_TRUE(g.menu.painter.texts("3D preview").empty());
    std::vector<test::ImageCall> shown;
    for (const test::ImageCall& image : g.menu.painter.calls_of<test::ImageCall>()) {
        if (image.texture == "preview") {
            shown.push_back(image);
        }
    }
    ASSERT_EQ(shown.size(), 1u);
    // Inside the cell (400, 156) to (920, 576).
    EXPECT_GE(shown[0].rect.x0, 400.0f);
    EXPECT_GE(shown[0].rect.y0, 156.0f);
    EXPECT_LE(shown[0].rect.x1, 920.0f);
    EXPECT_LE(shown[0].rect.y1, 576.0f);
}

TEST(Garage, TheStatsShowTheChosenTankAndTheFirstHint) {
    struct Case {
        std::optional<std::string> hint;
        std::string shown;
    };
    const Case cases[] = {
        // A hint that ends its own sentence gets no second full stop.
        {"Win the campaign.", "Baby Boss: Win the campaign."},
        {"Win the campaign", "Baby Boss: Win the campaign."},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Garage g;
        g.host.tank = 2;
        g.host.tanks[3].lock_hint = c.hint;
        // The first hint of the list, even on a tank that is not chosen.
        g.host.tanks[1].lock_hint = std::nullopt;
        g.frame();
        const test::RecordingPainter& p = g.menu.painter;
        // The name on its row and above the meters.
        EXPECT_EQ(p.texts("Heavy").size(), 2u);
        for (const char* label : {"Speed", "Acceleration", "Handling", "Armor"}) {
            EXPECT_EQ(p.texts(label).size(), 1u) << label;
        }
        std::string hint;
        for (const test::TextCall& t : p.calls_of<test::TextCall>()) {
            // The hint shares its colour with the locked label, which is therefore left out. A
            // hint may be painted in several pieces, so they are joined with blanks before the
            // comparison.
            if (t.colour() == opaque(0xE28E52) && t.joined() != "locked") {
                hint += (hint.empty() ? "" : " ") + t.joined();
            }
        }
        EXPECT_EQ(hint, c.shown);
    }
}

TEST(Garage, AnEmptyTankListSavesNothing) {
    Garage g;
    g.host.tanks.clear();
    g.menu.key(MenuKey::ArrowDown);
    g.frame();
    // Even with no tanks the preview is requested for the stored index 0, here at one pixel per
    // point. A host must therefore cope with an index that its list doesn't have.
    EXPECT_EQ(g.host.calls_to("tank_preview"), std::vector<std::string>{"tank_preview 0 520 420"});
    EXPECT_TRUE(g.host.calls_to("set_player_tank").empty());
    EXPECT_EQ(g.menu.painter.texts("Tanks").size(), 1u);
    EXPECT_EQ(g.menu.painter.texts("3D preview").size(), 1u);
}

}  // namespace
}  // namespace kr::menu
