// The Online screen's Host tab in the whole menu frame over the recording
// host: the first form, the text fields and their focus, the steppers and
// their ends, the rotation's Random order, the team row, and Host sending
// the form as edited.

#include "menu/screens/host_tab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;

// The tab's content runs from (56, 184) to (1224, 610): the left column's
// controls from x 82 to 430, the right-hand list from x 474.
constexpr Point kNameField{256.0f, 248.0f};
// Same row as the port stepper, y 322: the password field fills the left part and the stepper's
// arrows stand at x 283 and 411.
constexpr Point kPasswordField{165.0f, 322.0f};
// Each stepper's arrows are squares of its height at its two ends.
constexpr Point kPortLeft{283.0f, 322.0f};
// The arrow is centred half its height in from the column's right edge: 430 - 411 = 19, so this
// stepper is 38 high. The three steppers below have 430 - 413 = 17 and are 34 high.
constexpr Point kPortRight{411.0f, 322.0f};
constexpr Point kModeLeft{189.0f, 379.0f};
constexpr Point kModeRight{413.0f, 379.0f};
constexpr Point kRoundLeft{189.0f, 421.0f};
constexpr Point kRoundRight{413.0f, 421.0f};
constexpr Point kPlayersLeft{189.0f, 463.0f};
constexpr Point kPlayersRight{413.0f, 463.0f};
// These lie in the band from 570 to 608 that the team row also uses, so the centre is y 589 for
// both.
constexpr Point kTankLeft{553.0f, 589.0f};
constexpr Point kTankRight{755.0f, 589.0f};
// The team row's three segments share (792, 570) to (1224, 608).
constexpr Point kTeamBlue{1152.0f, 589.0f};
// A click here yields the Host action when the form allows it. The point lies below the content
// rect, whose bottom edge is 610.
constexpr Point kHost{1130.0f, 671.0f};
// Outside the tab's content. The pointer is parked here between clicks so that it rests on no
// control.
constexpr Point kAway{1270.0f, 20.0f};

// The first row supplies the mission and the one-map rotation of a new form. The other two show
// their file stem as the name, so a test can find the map's row by the text "kr1_5".
std::vector<MissionRow> development_maps() {
    return {{"missions/kr1_1.ron", "kr1_1", "Proving Ground", "Green"},
            {"missions/kr1_5.ron", "kr1_5", "kr1_5", "Green"},
            {"missions/poweruptest.ron", "poweruptest", "poweruptest", "Special"}};
}

// The fixture draws no frame in its constructor. The form is made in the first frame, so a test
// can still change the host's player, tank, missions or saved game before that and see the effect
// in the form.
struct HostTab : MenuFrameRig {
    HostTab() {
        host.missions = development_maps();
        // One name more than a new form takes: its roster stops at three bots.
        host.bots = {"Hum [Bot]", "Tom [Bot]", "Mal [Bot]", "Ri [Bot]"};
        host.master_list = "master.korvel.example:27950";
        // Without a player the server name falls back to a fixed one instead of "<player>'s game".
        host.player.reset();
        state.screen_stack = {Screen::MainMenu, Screen::Online};
        state.online_tab = OnlineTab::Host;
        menu.pointer_at(kAway.x, kAway.y);
    }
    // Precondition: a frame with the Host tab open has run. Before that the optional is empty and
    // dereferencing it is undefined behaviour.
    HostGame& form() { return *state.host_form; }
    // Returns what the click itself produced. The extra frame afterwards redraws the panel with
    // the changed state, so shown() and centre_of() read the result of the click; the action of
    // that extra frame is dropped.
    std::optional<MenuAction> click(Point p) {
        const std::optional<MenuAction> action = click_at(p);
        menu.pointer_at(kAway.x, kAway.y);
        frame();
        return action;
    }
    // The text goes to whichever field has the focus when the frame runs, so click a field first.
    std::optional<MenuAction> type(const std::string& text) {
        menu.type(text);
        return frame();
    }
    std::size_t shown(const std::string& text) const { return panel.texts(text).size(); }
};

// EXPECT lets the test run on, so a missing or different action yields a default HostGame here.
// Calling std::get on it regardless would throw, or dereference an empty optional.
HostGame hosted(const std::optional<MenuAction>& action) {
    EXPECT_TRUE(action && std::holds_alternative<Host>(*action));
    return action && std::holds_alternative<Host>(*action) ? std::get<Host>(*action).game
                                                           : HostGame{};
}

TEST(HostTab, TheFirstFormWithoutAPlayerIsTheKorvelServer) {
    HostTab t;
    // Set before the first frame, because the form copies the host's tank and replace setting when
    // it is made.
    t.host.tank = 1;
    t.host.replace = true;
    EXPECT_FALSE(t.frame());
    ASSERT_TRUE(t.state.host_form);
    const HostGame& f = t.form();
    EXPECT_EQ(f.name, "Korvel server");
    EXPECT_EQ(f.port, 28000u);
    EXPECT_EQ(f.max_players, 16u);
    EXPECT_EQ(f.game.minutes, 15u);
    EXPECT_EQ(f.game.mode, 0u);
    EXPECT_EQ(f.game.mission, "missions/kr1_1.ron");
    EXPECT_EQ(f.rotation, std::vector<std::string>{"missions/kr1_1.ron"});
    EXPECT_FALSE(f.rotation_random);
    EXPECT_EQ(f.password, "");
    EXPECT_TRUE(f.port_mapping);
    EXPECT_TRUE(f.public_server);
    EXPECT_EQ(f.game.player_tank, 1u);
    EXPECT_TRUE(f.game.replace_bots);
    EXPECT_EQ(f.game.player_team, TeamChoice::Auto);
    // Skill and tank both go up with the bot's position: the first is Bronze on tank 0, the second
    // Silver on tank 1, the third Gold on tank 2.
    const std::vector<BotSetup> bots = {{"Hum [Bot]", BotSkill::Bronze, 0, TeamChoice::Auto},
                                        {"Tom [Bot]", BotSkill::Silver, 1, TeamChoice::Auto},
                                        {"Mal [Bot]", BotSkill::Gold, 2, TeamChoice::Auto}};
    EXPECT_EQ(f.game.bots, bots);

    for (const char* text : {"Korvel server", "28000", "Battlemode", "15 min", "16 max",
                             "Forward the port on the router", "List online", "Maps  1",
                             "Bots  3/10", "Medium", "none"}) {
        EXPECT_EQ(t.shown(text), 1u) << text;
    }
    // No team mode: no team row.
    EXPECT_EQ(t.shown("Auto"), 0u);
}

TEST(HostTab, ACurrentPlayerNamesTheGameAndWithoutMastersListingIsOff) {
    HostTab t;
    t.host.player = "Ada";
    // A list of nothing but blanks counts as no master at all.
    t.host.master_list = " \t ";
    t.frame();
    EXPECT_EQ(t.form().name, "Ada's game");
    EXPECT_EQ(t.shown("List online (set a master in Join)"), 1u);
    // The disabled row keeps the value and sends it unchanged.
    const Point row = MenuFrameRig::centre_of(t.panel, "List online (set a master in Join)");
    t.click(row);
    EXPECT_TRUE(t.form().public_server);
    EXPECT_TRUE(hosted(t.click(kHost)).public_server);
}

TEST(HostTab, TheTextFieldsTakeTheirLimitsAndTheNameDecidesHost) {
    HostTab t;
    t.frame();
    t.click(kNameField);
    EXPECT_EQ(t.state.browser_focus, OnlineField::ServerName);
    // 23 letters, written straight into the form. The limit is 24, so of the typed "xyz" the x
    // still fits and "yz" is dropped.
    t.form().name = "abcdefghijklmnopqrstuvw";
    t.type("xyz");
    EXPECT_EQ(t.form().name, "abcdefghijklmnopqrstuvwx");

    t.click(kPasswordField);
    EXPECT_EQ(t.state.browser_focus, OnlineField::Password);
    // 19 characters against a limit of 16: the tail "XYZ" is cut off and the rest stays.
    t.type("0123456789abcdefXYZ");
    EXPECT_EQ(t.form().password, "0123456789abcdef");
    // The password is shown masked.
    EXPECT_EQ(t.shown("0123456789abcdef"), 0u);

    struct Case {
        const char* name;
        bool hosts;
    };
    // Host needs a name with something other than blanks in it. The check does not trim the stored
    // name.
    const Case kCases[] = {{"   ", false}, {"", false}, {" a ", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        t.click(kNameField);
        // Typing appends, so the name left by the previous case has to go first. The password is
        // not touched and is still there in the last case.
        t.form().name.clear();
        t.type(c.name);
        EXPECT_EQ(t.form().name, c.name);
        const std::optional<MenuAction> action = t.click(kHost);
        if (c.hosts) {
            const HostGame sent = hosted(action);
            // Exactly as typed: the engine gets the spaces too.
            EXPECT_EQ(sent.name, " a ");
            EXPECT_EQ(sent.password, "0123456789abcdef");
        } else {
            EXPECT_FALSE(action);
        }
    }
}

TEST(HostTab, TabOrEscapeLeavesTheNameFieldAndStaysOnTheScreen) {
    for (const MenuKey key : {MenuKey::Tab, MenuKey::Escape}) {
        SCOPED_TRACE(key == MenuKey::Tab ? "Tab" : "Escape");
        // A new fixture per key, so that the second key also starts from an unfocused, unedited
        // form.
        HostTab t;
        t.frame();
        t.click(kNameField);
        ASSERT_EQ(t.state.browser_focus, OnlineField::ServerName);
        t.menu.key(key);
        // The focused field uses up the key. Were Escape passed on to the screen as well, the
        // stack would lose Online in this same frame.
        t.frame();
        EXPECT_EQ(t.state.browser_focus, OnlineField::None);
        EXPECT_EQ(t.state.screen_stack, (std::vector<Screen>{Screen::MainMenu, Screen::Online}));
        // Typing now goes nowhere.
        t.type("q");
        EXPECT_EQ(t.form().name, "Korvel server");
    }
    // Without a focused field Escape leaves the screen.
    HostTab t;
    t.frame();
    t.menu.key(MenuKey::Escape);
    t.frame();
    EXPECT_EQ(t.state.screen_stack, std::vector<Screen>{Screen::MainMenu});
}

TEST(HostTab, AClickElsewhereDropsTheFocusAndOneOnTheFieldKeepsIt) {
    HostTab t;
    t.frame();
    t.click(kNameField);
    t.click(kNameField);
    EXPECT_EQ(t.state.browser_focus, OnlineField::ServerName);
    // One click does two things: it takes the focus from the name field and also steps the port.
    t.click(kPortRight);
    EXPECT_EQ(t.state.browser_focus, OnlineField::None);
    EXPECT_EQ(t.form().port, 28001u);
    t.click(kPasswordField);
    // With no pointer position the press hits no control, yet it still counts as a click elsewhere
    // and drops the focus.
    t.menu.pointer_gone();
    t.menu.press(1);
    t.frame();
    t.menu.release(1);
    t.frame();
    EXPECT_EQ(t.state.browser_focus, OnlineField::None);
}

TEST(HostTab, TheSteppersStepAndHoldAtTheirEnds) {
    enum class Value { Round, Players, Port };
    struct Case {
        const char* name;
        Value value;
        std::uint32_t start;
        Point arrow;
        std::uint32_t expected;
    };
    // The round length moves by 1 up to 10 minutes and by 5 from there, and the direction matters
    // at the joint: 10 goes down to 5, but 5 goes up to 6. The ends are 1 and 60 minutes, 2 and 64
    // players, ports 1024 and 65535. A step past an end leaves the value as it is.
    const Case kCases[] = {
        {"round 9 right", Value::Round, 9, kRoundRight, 10},
        {"round 10 left", Value::Round, 10, kRoundLeft, 5},
        {"round 5 right", Value::Round, 5, kRoundRight, 6},
        {"round 1 left", Value::Round, 1, kRoundLeft, 1},
        {"round 60 right", Value::Round, 60, kRoundRight, 60},
        {"players 2 left", Value::Players, 2, kPlayersLeft, 2},
        {"players 64 right", Value::Players, 64, kPlayersRight, 64},
        {"players 16 right", Value::Players, 16, kPlayersRight, 17},
        {"port 1024 left", Value::Port, 1024, kPortLeft, 1024},
        {"port 65535 right", Value::Port, 65535, kPortRight, 65535},
        {"port 28000 left", Value::Port, 28000, kPortLeft, 27999},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HostTab t;
        t.frame();
        HostGame& f = t.form();
        switch (c.value) {
            case Value::Round:
                f.game.minutes = c.start;
                break;
            case Value::Players:
                f.max_players = c.start;
                break;
            case Value::Port:
                // The cast loses nothing, as the largest start is 65535. From there a plain 16-bit
                // increment would wrap round to 0, which the case for that port rules out.
                f.port = static_cast<std::uint16_t>(c.start);
                break;
        }
        t.click(c.arrow);
        const HostGame& g = t.form();
        const std::uint32_t now = c.value == Value::Round     ? g.game.minutes
                                  : c.value == Value::Players ? g.max_players
                                                              : g.port;
        EXPECT_EQ(now, c.expected);
    }
}

TEST(HostTab, TheModeWrapsAndTheTeamRowComesWithTeamModes) {
    HostTab t;
    t.frame();
    t.click(kModeLeft);
    // Four modes, 0 to 3: left from 0 wraps to 3, and the two clicks to the right then go 3, 0, 1.
    EXPECT_EQ(t.form().game.mode, 3u);
    EXPECT_EQ(t.shown("Team Scrum"), 1u);
    t.click(kModeRight);
    t.click(kModeRight);
    EXPECT_EQ(t.form().game.mode, 1u);
    EXPECT_EQ(t.shown("Auto"), 1u);
    t.click(kTeamBlue);
    EXPECT_EQ(t.form().game.player_team, TeamChoice::Blue);
    t.click(kModeLeft);
    EXPECT_EQ(t.shown("Auto"), 0u);
    EXPECT_EQ(t.shown("Blue"), 0u);
    const HostGame sent = hosted(t.click(kHost));
    EXPECT_EQ(sent.game.mode, 0u);
    // The team picked in mode 1 outlives the row: mode 0 hides it, but the form keeps the choice
    // and sends it.
    EXPECT_EQ(sent.game.player_team, TeamChoice::Blue);
}

TEST(HostTab, TheTankStepperSkipsTheLockedFourthTankBothWays) {
    HostTab t;
    t.host.tank = 2;
    t.frame();
    t.click(kTankRight);
    // Right from tank 2 would reach the locked tank 3, so it goes on to 0. Left from 0 passes over
    // 3 in the same way and lands on 2.
    EXPECT_EQ(t.form().game.player_tank, 0u);
    EXPECT_EQ(t.shown("Light"), 1u);
    t.click(kTankLeft);
    EXPECT_EQ(t.form().game.player_tank, 2u);
    EXPECT_EQ(t.shown("Heavy"), 1u);
    // The stepper edits the form alone; the host is not told of the new tank here.
    EXPECT_TRUE(t.host.calls_to("set_player_tank").empty());
}

TEST(HostTab, OneMapLeftTurnsRandomOrderOff) {
    HostTab t;
    t.frame();
    t.form().rotation = {"missions/kr1_1.ron", "missions/kr1_5.ron"};
    // The form was changed behind the menu's back, so a frame has to redraw the Random order row
    // as enabled before it can be clicked.
    t.frame();
    t.click(MenuFrameRig::centre_of(t.panel, "Random order"));
    EXPECT_TRUE(t.form().rotation_random);
    EXPECT_EQ(t.shown("Maps  2"), 1u);
    // The first entry is the first map.
    t.form().rotation = {"missions/kr1_5.ron", "missions/kr1_1.ron"};
    t.frame();
    // The frame copies the rotation's front entry into the mission, so reordering the list is
    // enough to change the starting map.
    EXPECT_EQ(t.form().game.mission, "missions/kr1_5.ron");

    // A click on a map of the rotation takes it out.
    t.click(MenuFrameRig::centre_of(t.panel, "kr1_5"));
    EXPECT_EQ(t.form().rotation, std::vector<std::string>{"missions/kr1_1.ron"});
    // Removing the map brings three fields into line: the rotation has one entry, the random flag
    // is cleared, and the mission moves to the map that is left.
    EXPECT_FALSE(t.form().rotation_random);
    EXPECT_EQ(t.form().game.mission, "missions/kr1_1.ron");
    // Disabled with one map: a click ticks nothing.
    t.click(MenuFrameRig::centre_of(t.panel, "Random order"));
    EXPECT_FALSE(t.form().rotation_random);
    EXPECT_FALSE(hosted(t.click(kHost)).rotation_random);
}

TEST(HostTab, NoMapsLeaveAnEmptyMissionInTheRotation) {
    HostTab t;
    t.host.missions.clear();
    t.frame();
    EXPECT_EQ(t.form().game.mission, "");
    EXPECT_EQ(t.form().rotation, std::vector<std::string>{""});
    // An emptied rotation is refilled by the next frame, here with the empty mission since the
    // host has no maps. Code reading the front entry after a frame thus finds one.
    t.form().rotation.clear();
    t.frame();
    EXPECT_EQ(t.form().rotation, std::vector<std::string>{""});
}

TEST(HostTab, HostAfterTabAndScreenChangesSendsTheEditedForm) {
    HostTab t;
    HostGame saved = default_host_form(t.host);
    saved.name = "Saved game";
    saved.game.minutes = 30;
    // A saved game takes the place of the default form, and it must be there before the first
    // frame asks for it.
    t.host.host_game = saved;
    t.frame();
    EXPECT_EQ(t.form(), saved);
    t.click(kRoundRight);
    t.click(kNameField);
    t.type("!");

    // The tab and the screens are switched by writing the state instead of clicking, so the focus
    // is cleared by hand as well.
    t.state.online_tab = OnlineTab::Join;
    t.frame();
    t.state.screen_stack = {Screen::MainMenu};
    t.frame();
    t.state.screen_stack = {Screen::MainMenu, Screen::Online};
    t.state.online_tab = OnlineTab::Host;
    t.state.browser_focus = OnlineField::None;
    t.frame();

    const HostGame sent = hosted(t.click(kHost));
    EXPECT_EQ(sent.name, "Saved game!");
    // 30 is in the range of 5-minute steps, so one click gives 35.
    EXPECT_EQ(sent.game.minutes, 35u);
    // The saved game is read once, when the form is made. A second read on coming back would have
    // replaced the edits with the saved values.
    EXPECT_EQ(t.host.calls_to("saved_host_game").size(), 1u);
    // Hosting keeps the form for the next time.
    EXPECT_EQ(t.form(), sent);
}

TEST(HostTab, BackLeavesTheScreenKeepingTheForm) {
    HostTab t;
    t.frame();
    // The Back button, on the same line as Host. Leaving pops Online but does not reset the form.
    t.click({140.0f, 671.0f});
    EXPECT_EQ(t.state.screen_stack, std::vector<Screen>{Screen::MainMenu});
    EXPECT_TRUE(t.state.host_form);
}

TEST(HostTab, UnderADialogNeitherTypingNorHostActs) {
    test::MenuHarness h;
    test::RecordingMenuHost host;
    MenuState state = new_menu_state(Screen::Online);
    // The focus is set beforehand, so the typed "x" would reach the name if the dialog did not
    // block it.
    state.browser_focus = OnlineField::ServerName;
    // Marks the canvas as lying under a dialog. The tab is called directly here, without the menu
    // frame around it.
    h.covered = true;
    const Rect content{56.0f, 184.0f, 1224.0f, 610.0f};
    std::optional<MenuAction> action;
    const auto draw = [&](MenuCanvas& canvas) {
        // A click may run the draw function more than once. Stopping at the first action keeps a
        // later frame's empty result from hiding it.
        if (!action) {
            action = host_tab(canvas, state, host, content);
        }
    };
    h.type("x");
    h.frame(draw);
    EXPECT_EQ(state.host_form->name, "Korvel server");
    // The content rect matches the one in the whole frame, so the same point lands on the Host
    // button.
    h.pointer_at(kHost.x, kHost.y);
    h.click(draw);
    EXPECT_FALSE(action);
}

}  // namespace
}  // namespace kr::menu
