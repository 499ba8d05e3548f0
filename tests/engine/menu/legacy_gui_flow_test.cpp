/*
 * Drives show_legacy_gui, which turns the legacy GUI on the dialog stack and the requests raised
 * by keys into a menu mode, a shell screen stack and an optional overlay. Tests set a GUI or raise
 * flags on a HostContext, call show_legacy_gui once per simulated frame, then compare the
 * MenuStates it changed. State carries from one call to the next, so the order of calls is part of
 * what is tested. The last test covers menu_on_screen, which reads those menus and the pending
 * dialog without any frame being run.
 */
#include "engine/menu/legacy_gui_flow.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "gameplay/action_maps.h"
#include "menu/menu_action.h"
#include "menu/menu_state.h"
#include "support/local_client_host.h"
#include "support/recording_host.h"

namespace kr::engine {
namespace {

using G = LegacyGui;
using menu::MenuMode;
using menu::Screen;
using Screens = std::vector<Screen>;

// A client joined to its own game once the boot has counted the play.
void join_after_boot(HostContext& host) {
    test::join_local_client(host);
    gameplay::create_action_map(host.console.action_maps, "MoveMap");
    host.console.booted = true;
    host.legacy.front_end = true;
}

// That game with the menus as the boot leaves them.
class LegacyGuiFlow : public ::testing::Test {
protected:
    // Runs after the members below are built, so host is complete when it is joined. Tests that
    // need several independent games call join_after_boot on their own HostContext instead.
    LegacyGuiFlow() { join_after_boot(host); }

    HostContext host;
    // One recorder serves a whole test, so a check that its calls are empty also covers the frames
    // and sequences that ran earlier in that test.
    test::RecordingHost hooks;
    MenuStates menus = create_menu_states(900.0f);
};

// One frame of a sequence: what happens before it, then the menus after
// show_legacy_gui.
struct Frame {
    const char* what;
    // Gets the menus as well as the host, so a frame can imitate the player moving through
    // screens, not just a GUI change or a key request.
    std::function<void(MenuStates&, HostContext&)> before;
    MenuMode mode;
    // Bottom screen first, the one showing last: MainMenu then Settings means Settings was pushed
    // over the main menu.
    Screens shell;
    // The overlay's stack, empty for none.
    Screens overlay;
    // Defaulted so that rows can leave it out; a row for the end of a game has to set it to true.
    bool results_up = false;
};

void content(HostContext& host, G gui) {
    set_dialog_content(host, gui);
}

// Each inner list is one game played from a fresh boot, and a row's expected menus depend on the
// rows above it. Inserting or reordering rows therefore changes what later rows should expect.
const std::vector<std::vector<Frame>>& sequences() {
    const auto pause = [](MenuStates&, HostContext& h) {
        h.console.key_functions.pause_requested = true;
    };
    const auto help = [](MenuStates&, HostContext& h) {
        h.console.key_functions.help_requested = true;
    };
    const auto vote = [](MenuStates&, HostContext& h) {
        h.console.key_functions.vote_menu_requested = true;
    };
    const auto nothing = [](MenuStates&, HostContext&) {};
    // The inner lambda copies gui because it is stored in the static table and runs long after
    // this call has returned.
    const auto to = [](G gui) { return [gui](MenuStates&, HostContext& h) { content(h, gui); }; };
    constexpr MenuMode kShell = MenuMode::Shell;
    constexpr MenuMode kInGame = MenuMode::InGame;
    static const std::vector<std::vector<Frame>> kSequences = {
        {
            {"the boot's player screen", to(G::loadPlayerGui), kShell, {Screen::PlayerSelect}, {}},
            {"the player opens the Garage",
             [](MenuStates& m, HostContext&) { menu::push_screen(m.shell, Screen::Garage); },
             kShell,
             {Screen::PlayerSelect, Screen::Garage},
             {}},
            {"play resets the Garage at once", to(G::PlayGui), kInGame, {Screen::MainMenu}, {}},
            {"pause and vote in one frame: the vote is dropped",
             [](MenuStates&, HostContext& h) {
                 // With the three flags raised together only Pause reaches the overlay. The test
                 // also expects the flags to be cleared, so the vote and the help are lost rather
                 // than held for the next frame.
                 h.console.key_functions.pause_requested = true;
                 h.console.key_functions.vote_menu_requested = true;
                 h.console.key_functions.help_requested = true;
             },
             kInGame,
             {Screen::MainMenu},
             {Screen::Pause}},
            {"the same play keeps the pause",
             nothing,
             kInGame,
             {Screen::MainMenu},
             {Screen::Pause}},
            {"a vote over the pause changes nothing",
             vote,
             kInGame,
             {Screen::MainMenu},
             {Screen::Pause}},
            {"help in play is dropped", help, kInGame, {Screen::MainMenu}, {Screen::Pause}},
            {"the stack emptied: no GUI",
             [](MenuStates&, HostContext& h) { h.legacy.dialogs.clear(); },
             kShell,
             {Screen::MainMenu},
             {}},
            {"pause in the shell is dropped", pause, kShell, {Screen::MainMenu}, {}},
            {"help in the shell", help, kShell, {Screen::MainMenu, Screen::Help}, {}},
            {"help once more is not pushed twice",
             help,
             kShell,
             {Screen::MainMenu, Screen::Help},
             {}},
        },
        {
            {"a load", to(G::loadingGui), kShell, {Screen::Loading}, {}},
            {"play", to(G::PlayGui), kInGame, {Screen::MainMenu}, {}},
            {"the vote menu", vote, kInGame, {Screen::MainMenu}, {Screen::VoteMap}},
            {"the end of the game drops the overlay",
             to(G::EndGameGui),
             kInGame,
             {Screen::MainMenu},
             {},
             true},
            {"the tank screen after the game: the main menu",
             to(G::tankSelectionGui),
             kShell,
             {Screen::MainMenu},
             {}},
        },
        {
            {"a load", to(G::loadingGui), kShell, {Screen::Loading}, {}},
            {"the player screen after a load",
             to(G::loadPlayerGui),
             kShell,
             {Screen::PlayerSelect},
             {}},
        },
        {
            {"a load", to(G::loadingGui), kShell, {Screen::Loading}, {}},
            {"the marquee after a load", to(G::MarqueeGui), kShell, {Screen::MainMenu}, {}},
        },
        {
            {"the main menu's settings",
             [](MenuStates& m, HostContext& h) {
                 // The stack is set before the first show_legacy_gui, so the player GUI meets a
                 // shell already at MainMenu and Settings and must leave it alone. In the first
                 // sequence the same GUI, on untouched menus, brings up PlayerSelect.
                 menu::reset_screen_stack(m.shell, Screen::MainMenu);
                 menu::push_screen(m.shell, Screen::Settings);
                 content(h, G::loadPlayerGui);
             },
             kShell,
             {Screen::MainMenu, Screen::Settings},
             {}},
            {"the marquee from the shell",
             to(G::MarqueeGui),
             kShell,
             {Screen::MainMenu, Screen::Settings},
             {}},
            {"the message screen from the shell",
             to(G::MessageHud),
             kShell,
             {Screen::MainMenu, Screen::Settings},
             {}},
            {"the join screen", to(G::joinGameGui), kShell, {Screen::MainMenu, Screen::Online}, {}},
            {"the solo screen", to(G::soloPlayGui), kShell, {Screen::MainMenu, Screen::Solo}, {}},
            {"a connection error",
             to(G::connErrorGui),
             kShell,
             {Screen::MainMenu, Screen::Solo},
             {}},
            {"the load after it", to(G::loadingGui), kShell, {Screen::Loading}, {}},
            {"play", to(G::PlayGui), kInGame, {Screen::MainMenu}, {}},
            {"the message screen after the game",
             to(G::MessageHud),
             kShell,
             {Screen::MainMenu},
             {}},
        },
    };
    return kSequences;
}

TEST_F(LegacyGuiFlow, EachSequenceOfGuisAndRequestsMovesTheMenus) {
    for (const std::vector<Frame>& sequence : sequences()) {
        // A new host and new menus for each sequence keep a stack or a last GUI from leaking into
        // the next one; the fixture's own host and menus are not used here.
        HostContext game;
        join_after_boot(game);
        MenuStates states = create_menu_states(900.0f);
        for (const Frame& frame : sequence) {
            SCOPED_TRACE(frame.what);
            frame.before(states, game);
            show_legacy_gui(states, game, hooks);
            EXPECT_EQ(states.mode, frame.mode);
            EXPECT_EQ(states.shell.screen_stack, frame.shell);
            // A missing overlay counts as an empty stack, which lets a row write {} for no
            // overlay.
            EXPECT_EQ(states.overlay ? states.overlay->screen_stack : Screens{}, frame.overlay);
            EXPECT_EQ(states.host_cache.results_up, frame.results_up ? 1u : 0u);
            // Requests must be used up even when they are dropped. If help raised in play stayed
            // set, it would open Help later, once the shell is back.
            EXPECT_FALSE(game.console.key_functions.pause_requested);
            EXPECT_FALSE(game.console.key_functions.help_requested);
            EXPECT_FALSE(game.console.key_functions.vote_menu_requested);
            EXPECT_TRUE(hooks.calls.empty());
        }
    }
}

TEST_F(LegacyGuiFlow, TheResultsRecordWhenTheEndGameScreenCameUp) {
    content(host, G::PlayGui);
    show_legacy_gui(menus, host, hooks);
    // The clock is set before the GUI changes, since the time is taken in the call that first sees
    // EndGameGui.
    host.timers.clock_ms = 61'000;
    content(host, G::EndGameGui);
    show_legacy_gui(menus, host, hooks);
    EXPECT_EQ(menus.last_gui, static_cast<std::uint8_t>(G::EndGameGui));
    EXPECT_EQ(menus.host_cache.results_up, 1u);
    EXPECT_EQ(menus.host_cache.results_time, 61'000u);
    // The same screen later keeps its time.
    host.timers.clock_ms = 70'000;
    // The GUI is unchanged, so the second call at 70,000 must leave 61,000 in place; a time taken
    // on each frame would fail here.
    show_legacy_gui(menus, host, hooks);
    EXPECT_EQ(menus.host_cache.results_time, 61'000u);

    host.legacy.dialogs.clear();
    show_legacy_gui(menus, host, hooks);
    // 255 is the value of last_gui when the dialog stack is empty, and the results go down with
    // it.
    EXPECT_EQ(menus.last_gui, 255);
    EXPECT_EQ(menus.host_cache.results_up, 0u);
}

TEST_F(LegacyGuiFlow, LeavingTheHighScoresOfAFinishedSoloGameLeavesThatGame) {
    content(host, G::PlayGui);
    show_legacy_gui(menus, host, hooks);
    // Raised before the GUI is shown: the same call turns this request into solo_game_over_pending
    // and clears it, which marks the HighScores screen as one whose closing ends the game.
    host.solo.game_over_request = true;
    content(host, G::soloGameOverGui);
    show_legacy_gui(menus, host, hooks);
    EXPECT_EQ(menus.shell.screen_stack, (Screens{Screen::MainMenu, Screen::HighScores}));
    EXPECT_TRUE(menus.solo_game_over_pending);
    EXPECT_FALSE(host.solo.game_over_request);
    // While the table shows, the game stays.
    show_legacy_gui(menus, host, hooks);
    EXPECT_TRUE(host.link.player_session);

    // A value other than 1, held as text, so the check below proves that leaving the game writes
    // the integer 1 back.
    host.time_scale = shell::SettingValue::Text{"0.00001"};
    // Popping takes the stack from MainMenu, HighScores to MainMenu alone, and the next call reads
    // that as the player leaving the table. An assert, because the checks after it mean nothing if
    // the pop fails.
    ASSERT_TRUE(menu::pop_screen(menus.shell));
    show_legacy_gui(menus, host, hooks);
    EXPECT_FALSE(menus.solo_game_over_pending);
    EXPECT_FALSE(host.link.player_session);
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::IntForm{1}));
    // Leaving also replaces the game-over GUI on the dialog stack, so the following frame starts
    // from the tank screen.
    EXPECT_EQ(host.legacy.dialogs, (std::vector<LegacyDialog>{{G::tankSelectionGui, 0}}));
    // The tank screen the game left for keeps the player at the main menu.
    show_legacy_gui(menus, host, hooks);
    EXPECT_EQ(menus.shell.screen_stack, Screens{Screen::MainMenu});
    EXPECT_EQ(menus.mode, MenuMode::Shell);
}

TEST_F(LegacyGuiFlow, AGameOverScreenWithoutAFinishedGameLeavesNothing) {
    content(host, G::soloGameOverGui);
    show_legacy_gui(menus, host, hooks);
    EXPECT_FALSE(menus.solo_game_over_pending);
    // Takes the player back to the main menu as in the test above, but with no game_over_request
    // raised beforehand nothing is pending, so the session must survive.
    menu::reset_screen_stack(menus.shell, Screen::MainMenu);
    show_legacy_gui(menus, host, hooks);
    EXPECT_TRUE(host.link.player_session);
}

TEST_F(LegacyGuiFlow, AMenuIsOnScreenInTheShellOrOverAGameWithSomethingToShow) {
    struct Case {
        const char* name;
        MenuMode mode;
        bool overlay;
        bool dialog;
        std::uint32_t results_up;
        bool on_screen;
    };
    // The shell counts as a menu by itself. In a game one of overlay, dialog or results is enough,
    // so each of the last three rows turns on just one of them.
    const Case kCases[] = {
        {"the shell", MenuMode::Shell, false, false, 0, true},
        {"a game being played", MenuMode::InGame, false, false, 0, false},
        {"a pause over the game", MenuMode::InGame, true, false, 0, true},
        {"a dialog over the game", MenuMode::InGame, false, true, 0, true},
        {"the results", MenuMode::InGame, false, false, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MenuStates states = create_menu_states(900.0f);
        states.mode = c.mode;
        if (c.overlay) {
            states.overlay = menu::new_menu_state(Screen::Pause);
        }
        states.host_cache.results_up = c.results_up;
        // The host is shared by the cases, unlike states. Without this reset the dialog from the
        // fourth row would remain for the results row, which would then pass even if results_up
        // were ignored.
        host.legacy.pending_dialog.reset();
        if (c.dialog) {
            host.legacy.pending_dialog = PendingDialog{"Welcome", 2};
        }
        EXPECT_EQ(menu_on_screen(states, host.legacy), c.on_screen);
    }
}

}  // namespace
}  // namespace kr::engine
