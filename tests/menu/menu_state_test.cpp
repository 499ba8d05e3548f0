/*
 * Checks how the menu's stack of screens and its related state change together, and that the
 * recording host the menu tests rely on keeps its own rules. A state is built with one screen,
 * changed by push, reset or pop, then compared field by field, since each change treats the focus,
 * the notice and the edited options differently. Two table tests pin down which tab a screen
 * lights and when typing has a field to go to, and a third reads the two mode bits. The last tests
 * drive the host directly: its fields set up a situation, and its call log shows what was asked of
 * it, refused requests included.
 */
#include "menu/menu_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_action.h"
#include "support/recording_menu_host.h"

namespace {

using kr::menu::MenuState;
using kr::menu::OnlineField;
using kr::menu::Screen;

// A state on Settings over MainMenu, with a focused item, a notice and
// options being edited: what every stack change has to deal with.
MenuState settings_over_main_menu() {
    // The push comes before the fields are filled in because it clears the focus and the notice;
    // in the other order those two would start out empty.
    MenuState state = kr::menu::new_menu_state(Screen::MainMenu);
    kr::menu::push_screen(state, Screen::Settings);
    state.focus_index = 4;
    state.notice = "Saved.";
    state.settings_edit = kr::menu::OptionsRecord{};
    // 144 marks this record, so a test can tell that the same edits survived and were not replaced
    // by a new record.
    state.settings_edit->max_fps = 144;
    return state;
}

TEST(MenuState, StartsWithTheOneScreenAndEverythingElseEmpty) {
    const MenuState state = kr::menu::new_menu_state(Screen::Pause);
    EXPECT_EQ(state.screen_stack, std::vector<Screen>{Screen::Pause});
    EXPECT_TRUE(state.sound_queue.empty());
    EXPECT_EQ(state.hover_id, 0u);
    EXPECT_EQ(state.last_hover_id, 0u);
    EXPECT_EQ(state.focus_index, 0u);
    EXPECT_FALSE(state.notice || state.new_player_name || state.delete_prompt ||
                 state.password_prompt || state.master_dialog || state.settings_edit ||
                 state.solo_selection);
    EXPECT_FALSE(state.key_taken || state.tally_animation.active || state.tally_animation.finished);
    // Unlike the flags above, this one starts out true.
    EXPECT_TRUE(state.browse_internet);
    EXPECT_EQ(state.join_team, kr::menu::TeamChoice::Auto);
    EXPECT_EQ(kr::menu::top_screen(state), Screen::Pause);
}

TEST(MenuState, PushAndResetKeepTheEditedOptionsAndPopDropsThem) {
    MenuState pushed = settings_over_main_menu();
    kr::menu::push_screen(pushed, Screen::Help);
    EXPECT_EQ(pushed.screen_stack,
              (std::vector<Screen>{Screen::MainMenu, Screen::Settings, Screen::Help}));
    EXPECT_EQ(pushed.focus_index, 0u);
    EXPECT_FALSE(pushed.notice);
    // An assertion that ends the test, because the next line dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(pushed.settings_edit);
    EXPECT_EQ(pushed.settings_edit->max_fps, 144);

    MenuState reset = settings_over_main_menu();
    kr::menu::reset_screen_stack(reset, Screen::Garage);
    EXPECT_EQ(reset.screen_stack, std::vector<Screen>{Screen::Garage});
    EXPECT_EQ(reset.focus_index, 0u);
    EXPECT_FALSE(reset.notice);
    ASSERT_TRUE(reset.settings_edit);
    EXPECT_EQ(reset.settings_edit->max_fps, 144);

    // Pop is the one change of the three that ends the editing: leaving Settings for MainMenu
    // drops the record along with the focus and the notice.
    MenuState popped = settings_over_main_menu();
    EXPECT_TRUE(kr::menu::pop_screen(popped));
    EXPECT_EQ(popped.screen_stack, std::vector<Screen>{Screen::MainMenu});
    EXPECT_EQ(popped.focus_index, 0u);
    EXPECT_FALSE(popped.notice);
    EXPECT_FALSE(popped.settings_edit);
}

TEST(MenuState, PopOnTheLastScreenChangesNothing) {
    MenuState state = settings_over_main_menu();
    // Reset leaves a single screen but keeps the edited options. Focus and notice are set
    // afterwards, since the reset would have cleared them and the refused pop would have nothing
    // to preserve.
    kr::menu::reset_screen_stack(state, Screen::MainMenu);
    state.focus_index = 2;
    state.notice = "Name taken";
    EXPECT_FALSE(kr::menu::pop_screen(state));
    EXPECT_EQ(state.screen_stack, std::vector<Screen>{Screen::MainMenu});
    EXPECT_EQ(state.focus_index, 2u);
    EXPECT_EQ(state.notice, "Name taken");
    ASSERT_TRUE(state.settings_edit);
    EXPECT_EQ(state.settings_edit->max_fps, 144);

    // A default-constructed state has no screen at all, so pop must return false without touching
    // the vector.
    MenuState empty;
    empty.focus_index = 1;
    EXPECT_FALSE(kr::menu::pop_screen(empty));
    EXPECT_TRUE(empty.screen_stack.empty());
    EXPECT_EQ(empty.focus_index, 1u);
    // An empty stack shows the player selection.
    EXPECT_EQ(kr::menu::top_screen(empty), Screen::PlayerSelect);
}

TEST(MenuState, EveryScreenLightsItsTab) {
    constexpr std::optional<std::uint8_t> kNone;
    // Indexed by the numeric value of Screen, so the order has to follow the enum: Settings is 10
    // and finds 3 here. An empty optional means that no tab is lit.
    const std::optional<std::uint8_t> kTabs[] = {
        2,     2,     2,      // PlayerSelect, TutorialPrompt, Tutorial: Players
        0,                    // MainMenu: Play
        1,                    // Garage
        0,     0,             // Solo, HighScores: Play
        kNone,                // Loading
        0,     0,             // CustomGame, Online: Play
        3,                    // Settings: Options
        4,     4,             // Help, Credits
        kNone,                // QuitConfirm
        kNone, kNone, kNone,  // Pause, Results, VoteMap
    };
    // 17 is the number of entries in kTabs; a new screen needs both a table entry and a higher
    // bound.
    for (std::uint8_t value = 0; value < 17; ++value) {
        // Cast so that the trace shows a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(value));
        EXPECT_EQ(kr::menu::screen_tab_group(static_cast<Screen>(value)), kTabs[value]);
    }
}

// What is typed goes to a field only while one is open: a dialog with a
// name or password, or a focused field of the Online screen; a focus left
// over on another screen takes nothing.
TEST(MenuState, ATextFieldIsOpenOnlyWhileADialogOrAFocusedOnlineFieldShows) {
    using kr::menu::MenuState;
    struct Case {
        const char* what;
        void (*change)(MenuState&);
        bool open;
    };
    // What counts is that the optional is set, not what it holds: an empty new player name opens a
    // field, while the delete prompt carries a name and still takes no typing. The Online screen
    // without a focus, and a focus without that screen, are each tested alone to show that both
    // are needed.
    const Case kCases[] = {
        {"main menu", [](MenuState&) {}, false},
        {"new player", [](MenuState& s) { s.new_player_name = ""; }, true},
        {"delete player", [](MenuState& s) { s.delete_prompt = "Tester"; }, false},
        {"password", [](MenuState& s) { s.password_prompt = kr::menu::PendingJoin{}; }, true},
        {"master servers", [](MenuState& s) { s.master_dialog = kr::menu::MasterServersDialog{}; },
         true},
        {"online, no focus", [](MenuState& s) { kr::menu::push_screen(s, Screen::Online); }, false},
        {"online address",
         [](MenuState& s) {
             kr::menu::push_screen(s, Screen::Online);
             s.browser_focus = OnlineField::Address;
         },
         true},
        {"focus left on the main menu",
         [](MenuState& s) { s.browser_focus = OnlineField::ServerName; }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MenuState state = kr::menu::new_menu_state(Screen::MainMenu);
        c.change(state);
        EXPECT_EQ(kr::menu::text_field_open(state), c.open);
    }
}

TEST(MenuAction, ModeBitsTellTeamsAndScrum) {
    struct Case {
        std::uint32_t mode;
        bool teams;
        bool scrum;
    };
    // Bit 0 stands for teams and bit 1 for scrum, read independently: 3 is binary 11 and answers
    // yes to both.
    const Case kCases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(kr::menu::is_team_mode(c.mode), c.teams);
        EXPECT_EQ(kr::menu::is_scrum_mode(c.mode), c.scrum);
    }
}

TEST(RecordingMenuHost, KeepsTheLockedTankAndPreviewRules) {
    kr::test::RecordingMenuHost host;
    // Writing the field bypasses the setter's check. While tank 3 is locked the getter answers 1
    // instead, and below the setter ignores both 3 and 7, leaving 2.
    host.tank = 3;
    EXPECT_EQ(host.player_tank(), 1u);
    host.tank = 2;
    host.set_player_tank(3);
    host.set_player_tank(7);
    EXPECT_EQ(host.player_tank(), 2u);

    host.tanks[3].locked = false;
    host.tanks[3].lock_hint.reset();
    host.set_player_tank(3);
    EXPECT_EQ(host.player_tank(), 3u);

    // A preview that yields null is not added to preview_requests, though the call log still has
    // it.
    EXPECT_EQ(host.tank_preview(4, {780, 630}), nullptr);
    EXPECT_TRUE(host.preview_requests.empty());
    host.tank_preview(1, {780, 630});
    ASSERT_EQ(host.preview_requests.size(), 1u);
    EXPECT_EQ(host.preview_requests[0].first, 1u);
    EXPECT_EQ(host.preview_requests[0].second, (kr::menu::PixelSize{780, 630}));

    // The log holds the method calls in order, whether or not they had an effect; direct writes to
    // the fields leave no entry.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"player_tank", "set_player_tank 3", "set_player_tank 7",
                                        "player_tank", "set_player_tank 3", "player_tank",
                                        "tank_preview 4 780 630", "tank_preview 1 780 630"}));
}

TEST(RecordingMenuHost, TakesTheProfilesFlagOnceAndAnswersDialogs) {
    kr::test::RecordingMenuHost host;
    // With an error set, creation returns it and does not raise the profiles flag.
    host.create_error = "Please enter a player name.";
    EXPECT_EQ(host.create_player(""), "Please enter a player name.");
    EXPECT_FALSE(host.take_profiles_changed());

    host.create_error.reset();
    EXPECT_EQ(host.create_player("Al"), std::nullopt);
    EXPECT_EQ(host.current_player(), "Al");
    // Taking the flag also clears it, so the second call answers false.
    EXPECT_TRUE(host.take_profiles_changed());
    EXPECT_FALSE(host.take_profiles_changed());

    host.dialog = kr::menu::PendingDialog{"Leave the game?", true};
    // Answering removes the pending dialog and records the answer's number.
    host.answer_dialog(1);
    EXPECT_FALSE(host.pending_dialog());
    EXPECT_EQ(host.answers, std::vector<std::uint8_t>{1});

    host.play_ui_sound(kr::menu::UiSound::AudioButtonOver);
    host.play_ui_sound(kr::menu::UiSound::AudioButtonDown);
    EXPECT_EQ(host.sounds, (std::vector<kr::menu::UiSound>{kr::menu::UiSound::AudioButtonOver,
                                                           kr::menu::UiSound::AudioButtonDown}));
    // calls_to picks one method's entries out of the log, where a sound appears as its enum
    // number.
    EXPECT_EQ(host.calls_to("play_ui_sound"),
              (std::vector<std::string>{"play_ui_sound 0", "play_ui_sound 1"}));
}

}  // namespace
