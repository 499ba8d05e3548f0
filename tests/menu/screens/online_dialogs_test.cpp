#include "menu/screens/online_dialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"

// The master-servers and password dialogs through the whole menu frame with
// the built-in screens, opened over the Online screen as it opens them. The
// window is 1280 x 720 points, so canvas and screen coordinates agree.
namespace kr::menu {
namespace {

using test::MenuFrameRig;
using Rows = std::vector<std::string>;
using Stack = std::vector<Screen>;

constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kError = opaque(0xF5806E);
const std::string kHint = "Use host or host:port (port 28100 if left out)";

// The master-servers dialog's 720 x 586 card centred on the canvas: its
// content starts at (308, 143), the rows 56 apart from y 183, each field
// 602 wide with its remove square at the content's right edge.
Point field_centre(int row) {
    return {609.0f, 207.0f + 56.0f * static_cast<float>(row)};
}
Point remove_centre(int row) {
    return {948.0f, 207.0f + 56.0f * static_cast<float>(row)};
}
constexpr Point kMasterCancel{727.0f, 607.0f};
constexpr Point kMasterSave{902.0f, 607.0f};
constexpr Point kPasswordJoin{872.0f, 484.0f};

struct Dialogs : MenuFrameRig {
    Dialogs() {
        state = new_menu_state(Screen::MainMenu);
        push_screen(state, Screen::Online);
        // The browser's own first search is over: only the dialogs search.
        state.browser_started = true;
    }
    void open_masters(Rows rows, std::size_t focus = 0) {
        state.master_dialog = MasterServersDialog{std::move(rows), focus, false};
    }
    Rows rows() const { return state.master_dialog ? state.master_dialog->rows : Rows{}; }
    bool drawn(const std::string& text) const { return !overlay.texts(text).empty(); }
    // A click at p whose release frame also gets `keys`.
    std::optional<MenuAction> click_with_keys(Point p, const std::vector<MenuKey>& keys) {
        menu.pointer_at(p.x, p.y);
        frame();
        menu.press();
        frame();
        menu.release();
        for (const MenuKey k : keys) {
            menu.key(k);
        }
        return frame();
    }
};

TEST(MasterServersDialog, TheEntryCheckPassesHostsAndPortsAndFailsTheRest) {
    struct Case {
        const char* entry;
        bool valid;
    };
    const Case cases[] = {
        {"master.example.org", true},
        {"192.0.2.7:28100", true},
        {"IP:192.0.2.7:28100", true},
        {"ip:master.example.org:28100", true},
        {"[::1]:28100", true},
        {"master.example.org:+28100", true},
        {"master.example.org:65535", true},
        {"IP:", false},
        // Only "IP:" and "ip:" are prefixes: this is a host "Ip" with a port that is none.
        {"Ip:master.example.org", false},
        {"[::1]", false},
        {"[::1]:", false},
        {"::1", false},
        {"fe80::1", false},
        {"[192.0.2.7]:28100", false},
        {"master.example.org:", false},
        {"master.example.org:+", false},
        {"master.example.org:-1", false},
        {"master.example.org:65536", false},
        {"master.example.org:28100:1", false},
        {":28100", false},
        {"master example.org", false},
        {"master,example.org", false},
        {"master\u3000example.org", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valid_master_entry(c.entry), c.valid) << c.entry;
    }
}

TEST(MasterServersDialog, SaveStoresTheTrimmedEntriesOnceAndRefreshesAsTheSourceAsks) {
    struct Case {
        const char* name;
        Rows rows;
        const char* stored;
        bool internet;
        std::vector<std::string> stores;
        std::size_t refreshes;
    };
    const Case cases[] = {
        {"two entries", {" b ", "", "c"}, "b", true, {"set_master_servers b, c"}, 1},
        {"unchanged", {" b"}, "b", true, {}, 0},
        {"all blank, internet", {"", "  "}, "b", true, {"set_master_servers "}, 0},
        {"all blank, LAN", {""}, "b", false, {"set_master_servers "}, 1},
        {"blank over blank", {""}, "", true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs d;
        d.host.master_list = c.stored;
        d.state.browse_internet = c.internet;
        d.open_masters(c.rows);
        d.click_at(kMasterSave);
        EXPECT_FALSE(d.state.master_dialog);
        EXPECT_EQ(d.host.calls_to("set_master_servers"), c.stores);
        EXPECT_EQ(d.host.calls_to("refresh_servers").size(), c.refreshes);
        EXPECT_EQ(d.state.screen_stack, (Stack{Screen::MainMenu, Screen::Online}));
    }
}

TEST(MasterServersDialog, AnInvalidEntryKeepsTheRowsAndShowsTheHintUntilARemoval) {
    Dialogs d;
    d.host.master_list = "old";
    d.open_masters({"good:28100", "::1"}, 1);
    // Enter saves from the keyboard.
    d.menu.key(MenuKey::Enter);
    d.frame();
    ASSERT_TRUE(d.state.master_dialog);
    EXPECT_TRUE(d.state.master_dialog->show_hint);
    EXPECT_EQ(d.rows(), (Rows{"good:28100", "::1"}));
    EXPECT_TRUE(d.host.calls_to("set_master_servers").empty());
    d.frame();
    const std::vector<test::TextCall> hint = d.overlay.texts(kHint);
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint[0].colour(), kError);

    // The X of the hovered remove square lights in gold.
    d.menu.pointer_at(remove_centre(1).x, remove_centre(1).y);
    d.frame();
    std::size_t gold_strokes = 0;
    for (const test::LineCall& line : d.overlay.calls_of<test::LineCall>()) {
        gold_strokes += line.colour == kGold && line.from.x > 924.0f ? 1 : 0;
    }
    EXPECT_EQ(gold_strokes, 2u);
    d.click_at(remove_centre(1));
    ASSERT_TRUE(d.state.master_dialog);
    EXPECT_EQ(d.rows(), Rows{"good:28100"});
    EXPECT_FALSE(d.state.master_dialog->show_hint);
    d.frame();
    EXPECT_FALSE(d.drawn(kHint));
    // The focus was on the removed last row: it comes to the new last one.
    EXPECT_EQ(d.state.master_dialog->focus, 0u);
}

TEST(MasterServersDialog, TabWrapsAndAClickFocusesAFieldForTyping) {
    Dialogs d;
    d.open_masters({"a", "b", "c"}, 1);
    d.menu.key(MenuKey::Tab);
    d.frame();
    EXPECT_EQ(d.state.master_dialog->focus, 2u);
    // Text typed with the Tab goes to the row that had the focus.
    d.menu.type("3");
    d.menu.key(MenuKey::Tab);
    d.frame();
    EXPECT_EQ(d.state.master_dialog->focus, 0u);
    d.menu.type("1");
    d.frame();
    EXPECT_EQ(d.rows(), (Rows{"a1", "b", "c3"}));

    d.click_at(field_centre(1));
    EXPECT_EQ(d.state.master_dialog->focus, 1u);
    d.menu.type("2");
    d.frame();
    EXPECT_EQ(d.rows(), (Rows{"a1", "b2", "c3"}));
    // Typing stops at 63 characters; a longer stored entry keeps its length.
    d.menu.type(std::string(70, 'x'));
    d.frame();
    EXPECT_EQ(d.rows()[1].size(), 63u);
}

TEST(MasterServersDialog, AddGivesTheNewRowTheFocusAndStopsAtSixRows) {
    Dialogs d;
    d.open_masters({"a", "b", "c", "d", "e"});
    d.frame();
    ASSERT_TRUE(d.drawn("+ Add"));
    d.click_at(MenuFrameRig::centre_of(d.overlay, "+ Add"));
    ASSERT_EQ(d.rows(), (Rows{"a", "b", "c", "d", "e", ""}));
    EXPECT_EQ(d.state.master_dialog->focus, 5u);
    d.menu.type("f");
    d.frame();
    EXPECT_EQ(d.rows().back(), "f");
    EXPECT_FALSE(d.drawn("+ Add"));
    EXPECT_TRUE(d.drawn("Save"));
}

TEST(MasterServersDialog, CancelWinsOverSaveAndLeavesTheSettingAlone) {
    struct Case {
        const char* name;
        Point button;
        std::vector<MenuKey> keys;
    };
    const Case cases[] = {
        {"Cancel clicked", kMasterCancel, {}},
        {"Cancel clicked with Enter", kMasterCancel, {MenuKey::Enter}},
        {"Save clicked with Escape", kMasterSave, {MenuKey::Escape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs d;
        d.host.master_list = "old";
        d.open_masters({"new"});
        EXPECT_FALSE(d.click_with_keys(c.button, c.keys));
        EXPECT_FALSE(d.state.master_dialog);
        EXPECT_TRUE(d.host.calls_to("set_master_servers").empty());
        EXPECT_TRUE(d.host.calls_to("refresh_servers").empty());
        // Escape was the dialog's: the Online screen stays.
        EXPECT_EQ(d.state.screen_stack, (Stack{Screen::MainMenu, Screen::Online}));
    }
    // With no rows the keys still close or save.
    Dialogs d;
    d.open_masters({});
    d.menu.key(MenuKey::Escape);
    d.frame();
    EXPECT_FALSE(d.state.master_dialog);
}

TEST(PasswordDialog, EnterJoinsWithWhatWasTypedAndTheBrowsersTeam) {
    Dialogs d;
    d.state.join_team = TeamChoice::Blue;
    d.state.password_prompt = PendingJoin{"IP:192.0.2.7:28000", ""};
    d.frame();
    EXPECT_TRUE(d.drawn("This server needs a password."));
    EXPECT_TRUE(d.drawn("IP:192.0.2.7:28000"));
    d.menu.key(MenuKey::Enter);
    EXPECT_EQ(d.frame(),
              std::optional<MenuAction>(Join{"IP:192.0.2.7:28000", "", TeamChoice::Blue}));
    EXPECT_FALSE(d.state.password_prompt);

    // The Join button sends the typed one; Escape closes without a join.
    d.state.password_prompt = PendingJoin{"IP:192.0.2.7:28000", ""};
    d.menu.type("pw");
    d.frame();
    EXPECT_EQ(d.click_at(kPasswordJoin),
              std::optional<MenuAction>(Join{"IP:192.0.2.7:28000", "pw", TeamChoice::Blue}));
    d.state.password_prompt = PendingJoin{"IP:192.0.2.7:28000", "pw"};
    d.menu.key(MenuKey::Escape);
    EXPECT_FALSE(d.frame());
    EXPECT_FALSE(d.state.password_prompt);
    EXPECT_EQ(d.state.screen_stack, (Stack{Screen::MainMenu, Screen::Online}));
}

TEST(PasswordDialog, TheSeventeenthCharacterIsIgnoredAndTheFieldShowsStars) {
    Dialogs d;
    d.state.password_prompt = PendingJoin{"IP:192.0.2.7:28000", ""};
    d.menu.type("abcdefghijklmnopq");
    d.menu.key(MenuKey::Tab);
    d.frame();
    d.menu.type("r");
    d.frame();
    ASSERT_TRUE(d.state.password_prompt);
    EXPECT_EQ(d.state.password_prompt->password, "abcdefghijklmnop");
    EXPECT_TRUE(d.drawn(std::string(16, '*')));
    EXPECT_FALSE(d.drawn("abcdefghijklmnop"));
    // Characters, not bytes, count.
    d.state.password_prompt = PendingJoin{"IP:192.0.2.7:28000", ""};
    d.menu.type("ééééééééééééééééé");
    d.frame();
    EXPECT_EQ(d.state.password_prompt->password, "éééééééééééééééé");
}

}  // namespace
}  // namespace kr::menu
