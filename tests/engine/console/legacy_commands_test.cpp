/*
 * Drives legacy_console_command with a bound action and the text of its value, then looks at what
 * changed in a HostContext. The effects land in several places: commands queued on the local link,
 * request flags and counters among the key functions, the chat and move state of the client, the
 * dialog stack, the settings and the console log. By custom here "1" is a key going down and "0"
 * the same key coming up, and the tests pin down which actions ignore the second. The dialog stack
 * and the boot preferences are also tested by direct calls. The last test loads a mission, because
 * asking for a new tank depends on a tank that exists in the world.
 */
#include "engine/console/legacy_commands.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "engine/console/legacy_gui.h"
#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "game/world.h"
#include "gameplay/client_play.h"
#include "gameplay/messages.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"
#include "platform/panic.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"
#include "support/host_dialogs.h"
#include "support/local_client_host.h"
#include "support/recording_host.h"

namespace kr::engine {
namespace {

using gameplay::BindAction;
using gameplay::ClientCommand;
using gameplay::ObjectCommand;
using gameplay::ObjectCommandKind;
using shell::SettingValue;

// A client joined to its own server through the local link, with the video
// set up, as the player's keys find it in a local game.
class LegacyCommands : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the joined host, its queue and its
    // settings start afresh and no test depends on another.
    LegacyCommands() { test::join_local_client(host); }

    // Calls the command directly with no key map between, so a test can also hand over texts that
    // are neither "1" nor "0", such as "0.5" or "abc", to see how the number is read.
    void press(BindAction action, std::string_view value) {
        legacy_console_command(host, action, value);
    }

    // The host is const here, so reading takes nothing off the queue. A test that wants the
    // commands of one press alone must clear host.link.events before it.
    std::vector<ClientCommand> sent() const { return test::queued_commands(host); }
    std::vector<std::string> log_texts() const { return test::console_texts(host); }

    HostContext host;
};

// Chat is a toggle that acts on the press alone: whether the line is already open decides between
// opening and closing. The dialog stack has to follow chat_open both ways.
TEST_F(LegacyCommands, ChatPressOpensTheMessageDialogReleaseDoesNothingSecondPressCloses) {
    press(BindAction::Chat, "1");
    EXPECT_TRUE(host.client.client_play.chat.chat_open);
    EXPECT_FALSE(host.client.client_play.chat.chat_team);
    EXPECT_EQ(host.legacy.dialogs, (std::vector<LegacyDialog>{{LegacyGui::MessageHud, 0}}));

    // Typed text is put in by hand, so that the release can be seen to keep it and the closing
    // press to clear it.
    host.client.client_play.chat.chat_text = "hello";
    press(BindAction::Chat, "0");
    EXPECT_TRUE(host.client.client_play.chat.chat_open);
    EXPECT_EQ(host.client.client_play.chat.chat_text, "hello");
    EXPECT_EQ(host.legacy.dialogs.size(), 1u);

    press(BindAction::Chat, "1");
    EXPECT_FALSE(host.client.client_play.chat.chat_open);
    EXPECT_EQ(host.client.client_play.chat.chat_text, "");
    EXPECT_TRUE(host.legacy.dialogs.empty());

    // The team key opens the line for the team; a text that is no number is
    // no press.
    press(BindAction::TeamChat, "abc");
    EXPECT_FALSE(host.client.client_play.chat.chat_open);
    press(BindAction::TeamChat, "1");
    EXPECT_TRUE(host.client.client_play.chat.chat_open);
    EXPECT_TRUE(host.client.client_play.chat.chat_team);
}

// Uses a bare host in place of the fixture's, which has already joined and has its video set up.
// The chat state still opens, but no dialog is pushed.
TEST_F(LegacyCommands, ChatBeforeTheVideoIsSetUpLeavesTheDialogsAlone) {
    HostContext fresh;
    // Only the echo is off, which keeps console lines out of the test run's own output; the log
    // still works.
    fresh.console.log.echo = false;
    legacy_console_command(fresh, BindAction::Chat, "1");
    EXPECT_TRUE(fresh.client.client_play.chat.chat_open);
    EXPECT_TRUE(fresh.legacy.dialogs.empty());
}

// A mode other than zero goes to 0, and zero goes to 2. The mode before is not remembered:
// starting from 5, two presses give 0 and then 2, not 5 again.
TEST_F(LegacyCommands, ToggleLogModeFromFiveTurnsLoggingOffThenOn) {
    host.console.log.log_mode = 5;
    press(BindAction::ToggleLogMode, "1");
    EXPECT_EQ(host.console.log.log_mode, 0u);
    // The release must not count as a second toggle, or holding the key briefly would turn logging
    // off and straight back on.
    press(BindAction::ToggleLogMode, "0");
    EXPECT_EQ(host.console.log.log_mode, 0u);
    press(BindAction::ToggleLogMode, "1");
    EXPECT_EQ(host.console.log.log_mode, 2u);
    // Comparing the whole list also shows that the release between the two presses wrote no line.
    EXPECT_EQ(log_texts(), (std::vector<std::string>{"Setting console logging to off...",
                                                     "Setting console logging to on..."}));
    for (const ConsoleLine& line : host.console.log.lines) {
        EXPECT_EQ(line.level, LogLevel::normal);
    }
}

// The pending path is a single optional, so a new press replaces a path that has not been used
// yet, while the numbering still moves on.
TEST_F(LegacyCommands, ScreenshotsAreNumberedFromOneAndOnlyTheLastPathIsPending) {
    // The release neither asks for a picture nor uses up a number: the first press after it still
    // gets 00001.
    press(BindAction::Screenshot, "0");
    EXPECT_FALSE(host.console.key_functions.pending_screenshot);
    const char* const kPaths[] = {"screenshots/screenshot_00001.png",
                                  "screenshots/screenshot_00002.png",
                                  "screenshots/screenshot_00003.png"};
    for (const char* path : kPaths) {
        press(BindAction::Screenshot, "1");
        EXPECT_EQ(host.console.key_functions.pending_screenshot, std::optional<std::string>(path));
    }
}

// The counter holds the last number used, so the path carries the counter plus one, padded with
// zeros to five digits. 1233 gives 1234 and so 01234; 123455 gives 123456, whose sixth digit is
// kept and not cut.
TEST_F(LegacyCommands, ScreenshotNumbersHaveAtLeastFiveDigits) {
    struct Case {
        float counter_before;
        const char* path;
    };
    const Case kCases[] = {
        {8, "screenshots/screenshot_00009.png"},       {9, "screenshots/screenshot_00010.png"},
        {11, "screenshots/screenshot_00012.png"},      {122, "screenshots/screenshot_00123.png"},
        {1233, "screenshots/screenshot_01234.png"},    {12344, "screenshots/screenshot_12345.png"},
        {123455, "screenshots/screenshot_123456.png"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        // The counter is set anew for each case, so the rows do not depend on their order.
        host.console.key_functions.screenshot_counter = c.counter_before;
        EXPECT_EQ(next_screenshot_path(host.console.key_functions), c.path);
    }
}

// This action does not look at its value, so one full key stroke queues the command twice.
TEST_F(LegacyCommands, CycleTankSendsItsCommandOnPressAndOnRelease) {
    press(BindAction::CycleTank, "1");
    press(BindAction::CycleTank, "0");
    const ClientCommand cycle = ObjectCommand{ObjectCommandKind::CycleTank, {}};
    EXPECT_EQ(sent(), (std::vector<ClientCommand>{cycle, cycle}));
}

// The actions do not all read their value alike. ToggleCamera takes "0.5" as set because it is not
// zero, while TogglePlayerAi reads an integer, gets 0 and sends nothing. A word such as "abc"
// counts as zero for the camera.
TEST_F(LegacyCommands, CommandsAreSentOnlyWhileTheValueIsSet) {
    struct Case {
        BindAction action;
        const char* value;
        std::vector<ClientCommand> commands;
    };
    const ClientCommand camera = ObjectCommand{ObjectCommandKind::ToggleCamera, {}};
    const ClientCommand ai = ObjectCommand{ObjectCommandKind::TogglePlayerAI, {}};
    const Case kCases[] = {
        {BindAction::ToggleCamera, "1", {camera}},
        {BindAction::ToggleCamera, "0.5", {camera}},
        {BindAction::ToggleCamera, "0", {}},
        {BindAction::ToggleCamera, "abc", {}},
        {BindAction::TogglePlayerAi, "1", {ai}},
        {BindAction::TogglePlayerAi, "0", {}},
        // The integer reading stops at the point: 0.5 is no press.
        {BindAction::TogglePlayerAi, "0.5", {}},
        {BindAction::VoteYes, "1", {gameplay::CastVote{true}}},
        {BindAction::VoteNo, "1", {gameplay::CastVote{false}}},
        {BindAction::VoteNo, "0", {}},
        {BindAction::VoteMenu, "1", {gameplay::MapListRequest{}}},
        {BindAction::VoteMenu, "0", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(gameplay::bind_action_name(c.action)) + " " + c.value);
        // Without this the commands of earlier rows would still be queued, and the rows that
        // expect an empty list would fail.
        host.link.events.clear();
        press(c.action, c.value);
        EXPECT_EQ(sent(), c.commands);
    }
}

TEST_F(LegacyCommands, VotesNeedAConnection) {
    // Only the session is taken away; the same two presses queue a CastVote each while it is
    // there, as the table above shows.
    host.link.player_session.reset();
    press(BindAction::VoteYes, "1");
    press(BindAction::VoteNo, "1");
    EXPECT_TRUE(sent().empty());
}

// Besides queueing its command, the press flips local_ai_driving in the server state itself. That
// needs the state to be in its place, so the same press panics while the state is lent out.
TEST_F(LegacyCommands, TogglePlayerAiInvertsTheServerFlagAndStopsWhileTheStateIsLent) {
    press(BindAction::TogglePlayerAi, "1");
    EXPECT_TRUE(host.rules.server_state->local_ai_driving);
    press(BindAction::TogglePlayerAi, "1");
    EXPECT_FALSE(host.rules.server_state->local_ai_driving);

    test::RecordingHost hooks;
    lend_server_state(host.rules, hooks, [&](gameplay::ServerState&, gameplay::HostHooks&) {
        // EXPECT_THROW catches the panic inside the callback, so the callback returns normally and
        // the lending can end in the usual way.
        EXPECT_THROW(press(BindAction::TogglePlayerAi, "1"), platform::Panic);
    });
}

// The vote menu press has two effects: the flag checked here and the MapListRequest checked in the
// table of commands.
TEST_F(LegacyCommands, VoteMenuAndQuitRaiseTheirRequests) {
    press(BindAction::VoteMenu, "1");
    EXPECT_TRUE(host.console.key_functions.vote_menu_requested);

    press(BindAction::Quit, "0");
    EXPECT_FALSE(host.quit_requested);
    // This is the scale a paused local game runs at, so the test quits from a paused game.
    // Quitting has to put the scale back to 1, or the slowdown would stay in force.
    host.time_scale = SettingValue::Text{"0.00001"};
    press(BindAction::Quit, "1");
    EXPECT_TRUE(host.quit_requested);
    EXPECT_EQ(host.time_scale, std::optional<SettingValue>(SettingValue::Int{1}));
}

TEST_F(LegacyCommands, ToggleFullScreenWhileWindowedAsksForFullScreenAtTheCurrentMode) {
    set_video_mode(host.frame, host.user.vars, 1024, 768, 24, 0);
    // Cleared so that the flag seen after the press can only have been raised by the press.
    host.frame.video_mode_pending = false;
    press(BindAction::ToggleFullScreen, "1");
    EXPECT_TRUE(host.frame.display.full_screen);
    EXPECT_TRUE(host.frame.video_mode_pending);
    EXPECT_EQ(host.frame.display.window, (DisplayMode{1024, 768}));
    EXPECT_EQ(host.frame.display.bit_depth, 24u);
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.full_screen"), "1");
    // The setting is one text of width, height and bit depth, parted by spaces. The toggle must
    // leave all three as they were.
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.resolution"), "1024 768 24");

    // Zero is not ignored by this action: the second call takes the display back to a window, and
    // the setting follows it.
    press(BindAction::ToggleFullScreen, "0");
    EXPECT_FALSE(host.frame.display.full_screen);
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.full_screen"), "0");
}

// The same key raises one of two requests, depending on whether a game is being played, and never
// both here.
TEST_F(LegacyCommands, HelpOutsideTheGameAsksForHelpAndInTheGamePauses) {
    press(BindAction::ToggleHelp, "1");
    EXPECT_TRUE(host.console.key_functions.help_requested);
    EXPECT_FALSE(host.console.key_functions.pause_requested);

    // The first press left this raised; it is cleared to show that the press in the game does not
    // raise it again.
    host.console.key_functions.help_requested = false;
    host.legacy.front_end = true;
    host.rules.server_state->multiplayer = false;
    // The play screen is at the bottom with the message dialog above it, so an open dialog on top
    // does not stop the key from counting as pressed in the game.
    host.legacy.dialogs = {{LegacyGui::PlayGui, 0}, {LegacyGui::MessageHud, 0}};
    press(BindAction::ToggleHelp, "1");
    EXPECT_FALSE(host.console.key_functions.help_requested);
    EXPECT_TRUE(host.console.key_functions.pause_requested);
    // The slowdown comes with the pause because multiplayer was set to false above; a network game
    // would pause without it.
    EXPECT_EQ(host.time_scale, std::optional<SettingValue>(SettingValue::Text{"0.00001"}));
}

// Two separate decisions are tested. The pause follows front_end alone. The slowdown needs the
// pause and also a game known to be local: multiplayer is false, or the solo campaign flag is
// true. The last row has multiplayer false but no front_end, so neither happens.
TEST_F(LegacyCommands, EscapePausesAndSlowsOnlyALocalGame) {
    struct Case {
        const char* name;
        bool front_end;
        // Three states matter: an empty value means that nothing has been set yet, and it does not
        // count as false. The row with no server started is therefore paused but not slowed.
        std::optional<bool> multiplayer;
        std::optional<bool> solo;
        bool paused;
        bool slowed;
    };
    const Case kCases[] = {
        {"local game", true, false, std::nullopt, true, true},
        {"solo campaign", true, true, true, true, true},
        {"network game", true, true, std::nullopt, true, false},
        {"no server started", true, std::nullopt, std::nullopt, true, false},
        {"before the play was counted", false, false, std::nullopt, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.legacy.front_end = c.front_end;
        host.rules.server_state->multiplayer = c.multiplayer;
        host.rules.server_state->solo_campaign = c.solo;
        // Both results are put back before each press, since a pause or a time scale left by the
        // row before would hide a press that did nothing.
        host.console.key_functions.pause_requested = false;
        host.time_scale.reset();
        press(BindAction::EscapeFromGame, "1");
        EXPECT_EQ(host.console.key_functions.pause_requested, c.paused);
        EXPECT_EQ(host.time_scale.has_value(), c.slowed);
    }
}

// The movement keys store the value as it was given, so 0.5 stays 0.5. Turning stores the speed
// from the settings, and a release puts the speed at 0. Fire counts presses and releases alike, so
// one stroke makes 2.
TEST_F(LegacyCommands, MovementKeysAndFireFillTheMoveState) {
    // A set speed makes the source of the turn value plain: the press passes "1", yet 0.1 is what
    // is stored.
    shell::set_setting_value(host.user.vars, "input.keyboard_turn_speed",
                             SettingValue::Float{0.1f});
    press(BindAction::MoveForward, "1");
    press(BindAction::MoveLeft, "0.5");
    press(BindAction::TurnLeft, "1");
    press(BindAction::PanDown, "1");
    press(BindAction::PanDown, "0");
    press(BindAction::Fire, "1");
    press(BindAction::Fire, "0");
    const gameplay::MoveState& move = host.client.client_play.move;
    EXPECT_EQ(shell::setting_value_to_string(move.move_forward), "1");
    EXPECT_EQ(shell::setting_value_to_string(move.move_left), "0.5");
    EXPECT_EQ(shell::setting_value_to_string(move.turn_left_speed), "0.1");
    EXPECT_EQ(shell::setting_value_to_string(move.pan_down_speed), "0");
    EXPECT_EQ(shell::setting_value_to_string(move.fire_count), "2");
}

// The sensitivity is held between 0 and 1, so 5 acts as 1 and -2 as 0. A missing or an empty
// setting acts as 0.25. Inverting changes only the sign of the pitch.
TEST_F(LegacyCommands, MouseStepsUseTheClampedSensitivityTheFieldOfViewAndTheInvertSwitch) {
    // The step of one value under the given settings, from a still mouse.
    const auto pitch_step = [&](const char* sensitivity, const char* invert) {
        host.client.client_play.move = {};
        // Removed first so that a null argument really means no setting, and not the value left by
        // the call before.
        shell::remove_setting(host.user.vars, "input.mouse_sensitivity");
        if (sensitivity != nullptr) {
            shell::set_setting_value(host.user.vars, "input.mouse_sensitivity",
                                     SettingValue::Text{sensitivity});
        }
        shell::set_setting_value(host.user.vars, "input.invert_mouse", SettingValue::Text{invert});
        press(BindAction::Pitch, "10");
        return shell::setting_value_to_string(host.client.client_play.move.pitch_step);
    };
    // Without a field of view the step is nothing.
    EXPECT_EQ(pitch_step(nullptr, "0"), "0");

    // Stays set for the rest of the test, so every step from here on can differ from nothing.
    host.console.key_functions.camera_fov = SettingValue::Int{90};
    const std::string quarter = pitch_step("0.25", "0");
    // Guards the comparisons below: if the step were still 0, several of them would hold without
    // showing anything.
    EXPECT_NE(quarter, "0");
    EXPECT_EQ(pitch_step(nullptr, "0"), quarter);
    EXPECT_EQ(pitch_step("", "0"), quarter);
    // The order in which the two arguments run is not fixed, which does no harm because each call
    // sets up its own state and returns its own text.
    EXPECT_EQ(pitch_step("5", "0"), pitch_step("1", "0"));
    EXPECT_EQ(pitch_step("-2", "0"), pitch_step("0", "0"));
    EXPECT_EQ(pitch_step("0.25", "1"), "-" + quarter);

    host.client.client_play.move = {};
    // The last call left the sensitivity at 0.25 and the invert switch on. The yaw still comes out
    // positive, so the switch does not reach it.
    press(BindAction::Yaw, "10");
    EXPECT_EQ(shell::setting_value_to_string(host.client.client_play.move.yaw_step), quarter);
}

// Despite its name the action copies the value: free look lasts as long as the key is held.
TEST_F(LegacyCommands, FreeLookFollowsTheValue) {
    press(BindAction::ToggleFreeLook, "1");
    EXPECT_TRUE(host.console.key_functions.free_look);
    press(BindAction::ToggleFreeLook, "0");
    EXPECT_FALSE(host.console.key_functions.free_look);
}

// The length goes 1, 2, 3 and back to 1. The first press starts from a missing setting and writes
// 1; a release must not even create the setting.
TEST_F(LegacyCommands, ResizeMessagesCyclesTheChatLength) {
    const char* const kLengths[] = {"1", "2", "3", "1", "2"};
    press(BindAction::ResizeMessages, "0");
    EXPECT_FALSE(shell::has_setting(host.user.vars, "hud.chat_length"));
    for (const char* length : kLengths) {
        press(BindAction::ResizeMessages, "1");
        EXPECT_EQ(shell::get_setting_string(host.user.vars, "hud.chat_length"), length);
    }
}

TEST_F(LegacyCommands, ConsoleOnlyFunctionsAreCountedAndDoNothingElse) {
    press(BindAction::ToggleConsole, "1");
    press(BindAction::ToggleConsole, "0");
    press(BindAction::DoProfile, "1");
    press(BindAction::ToggleScriptTrace, "1");
    // These actions are accepted but leave no trace, not even a count, and that includes Unknown.
    for (const BindAction inert :
         {BindAction::ToggleFirstPerson, BindAction::PageMessagesUp, BindAction::PageMessagesDown,
          BindAction::StartDemoRecording, BindAction::StopDemoRecording,
          BindAction::DropCameraAtPlayer, BindAction::DropPlayerAtCamera,
          BindAction::CycleDebugRenderMode, BindAction::CycleRenderMode, BindAction::Unknown}) {
        press(inert, "1");
    }
    // The whole map is compared, so a count for any other action would fail too. toggleConsole
    // stands at 2 because its release is counted as well.
    EXPECT_EQ(host.console.key_functions.command_use_counts,
              (std::map<std::string, std::uint32_t>{
                  {"doProfile", 1}, {"toggleConsole", 2}, {"toggleScriptTrace", 1}}));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(host.console.log.lines.empty());
    EXPECT_TRUE(host.legacy.dialogs.empty());
}

// The fixture has joined the server but no tank was made for the player, so there is nothing to
// replace and no command goes out.
TEST_F(LegacyCommands, SpawnWithoutALocalTankDoesNothing) {
    press(BindAction::Spawn, "1");
    EXPECT_TRUE(sent().empty());
}

// The list runs from bottom to top, each entry a dialog with its layer. A new one goes below the
// first dialog of a higher layer, but never below the bottom entry. Here layer 1 lands between 0
// and 2, although PlayGui at the bottom has layer 5.
TEST_F(LegacyCommands, DialogsArePushedAboveTheirLayerAndTheContentStaysAtTheBottom) {
    using G = LegacyGui;
    host.legacy.dialogs = {{G::PlayGui, 5}, {G::PlayerListGui, 0}, {G::EndGameGui, 2}};
    test::push_dialog(host, G::MessageHud, 1);
    EXPECT_EQ(host.legacy.dialogs,
              (std::vector<LegacyDialog>{
                  {G::PlayGui, 5}, {G::PlayerListGui, 0}, {G::MessageHud, 1}, {G::EndGameGui, 2}}));
    // A dialog already up moves; a layer above all goes on top.
    test::push_dialog(host, G::PlayerListGui, 3);
    EXPECT_EQ(host.legacy.dialogs,
              (std::vector<LegacyDialog>{
                  {G::PlayGui, 5}, {G::MessageHud, 1}, {G::EndGameGui, 2}, {G::PlayerListGui, 3}}));
    test::pop_dialog(host, G::EndGameGui);
    // This dialog is not up, and popping it changes nothing.
    test::pop_dialog(host, G::loadingGui);
    EXPECT_EQ(
        host.legacy.dialogs,
        (std::vector<LegacyDialog>{{G::PlayGui, 5}, {G::MessageHud, 1}, {G::PlayerListGui, 3}}));
    // With the list empty there is no content to stay above, so the pushed dialog becomes the
    // bottom entry.
    host.legacy.dialogs.clear();
    test::push_dialog(host, G::MessageHud, 4);
    EXPECT_EQ(host.legacy.dialogs, (std::vector<LegacyDialog>{{G::MessageHud, 4}}));
}

// The preferences are written into the settings of a host that has neither joined nor started
// anything, so every value found comes from this one call.
TEST(LegacyBootPrefs, WriteTheEarlierGamesDefaultsWithVerticalSyncOnAndTheLevelTwoPreset) {
    HostContext host;
    host.console.log.echo = false;
    apply_boot_prefs(host.user.vars);

    struct Case {
        const char* key;
        SettingValue value;
    };
    const Case kCases[] = {
        {"player.name", SettingValue::Text{"Bait"}},
        {"player.tank", SettingValue::Int{0}},
        {"player.team", SettingValue::Text{""}},
        {"input.auto_turn", SettingValue::Int{0}},
        {"net.lag_threshold", SettingValue::Int{400}},
        {"input.link_mouse_sensitivity", SettingValue::Float{0.5f}},
        {"lighting.purge_method", SettingValue::Text{"lastCreated"}},
        {"video.full_screen", SettingValue::Text{"1"}},
        {"video.detail_level", SettingValue::Text{"2"}},
        {"audio.music_volume", SettingValue::Float{0.8f}},
        {"unix.openal_frequency", SettingValue::Int{44100}},
        // The text replaces the integer the preferences wrote before it.
        {"video.disable_vertical_sync", SettingValue::Text{"0"}},
        // The level-2 detail preset.
        {"terrain.screen_error", SettingValue::Int{3}},
        {"shapes.detail_adjust", SettingValue::Int{1}},
        {"shapes.shadow_detail", SettingValue::Float{0.5f}},
        {"particle.detail_adjust", SettingValue::Int{1}},
        {"terrain.use_small", SettingValue::Int{0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        const SettingValue* value = shell::find_setting_value(host.user.vars, c.key);
        // Stops the test at a missing key, since the next line reads through the pointer.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.value);
    }
    // The lock is stored scrambled, not as the plain text.
    const std::string lock = shell::get_setting_string(host.user.vars, "player.parental_lock");
    // Checked on its own, because a missing lock would also differ from "0" and pass the next
    // line.
    EXPECT_FALSE(lock.empty());
    EXPECT_NE(lock, "0");
    // Written in order: the player's keys first, the preset last.
    ASSERT_GE(host.user.vars.entries.size(), 2u);
    EXPECT_EQ(host.user.vars.entries.front().key, "player.parental_lock");
    EXPECT_EQ(host.user.vars.entries.back().key, "terrain.tex_detail");
}

// The world of a built-in mission with the local player's tank in it.
class LegacySpawn : public test::DevAssetHost {};

// The tank has to be both in the world and tied to the local player before the key is pressed. The
// three presses then cover a living tank, a release with a destroyed tank and a press with a
// destroyed tank; only the last sends a command.
TEST_F(LegacySpawn, SpawnAsksForANewTankOnlyWhenTheLocalTankIsDestroyed) {
    host_start_server(host, hooks, "missions/kr1_5.ron");
    ASSERT_TRUE(host.mission.loaded);
    ASSERT_TRUE(host.link.server_end);
    // The store is filled from the loaded definitions before it is moved into the mission load,
    // and it must not be used here after that.
    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, host.data.defs, std::nullopt);
    const std::string root = assets::path_to_text(host.data.asset_dir);
    Result<Game> built = load_mission_into_world(root, root + "/missions", *host.mission.loaded,
                                                 std::move(fields), 1);
    ASSERT_TRUE(built.ok()) << built.error();
    host.world.game = std::move(built).value();
    const auto heavy = hooks.game_data().tanks.find("GoldHeavyTank");
    ASSERT_TRUE(heavy);
    const auto object = hooks.spawn_tank(*heavy, gameplay::kOwnerPlayer, 7);
    ASSERT_TRUE(object);
    // Spawning alone does not make the tank the player's. This entry ties it to the server's end
    // of the link, and the check below confirms that the local player is now found through it.
    host.link.control_objects[*host.link.server_end] = *object;
    ASSERT_TRUE(local_player_object(host.link, host.world, host.client).first);
    const auto tank = gameplay::object_tank_handle(host.world.game->registry, *object);
    ASSERT_TRUE(tank);

    // Counts spawn commands alone, so other events on the link do not disturb the result.
    const auto spawn_commands = [&] {
        std::size_t n = 0;
        for (const HostEvent& event : host.link.events) {
            if (const auto* c = std::get_if<HostEvent::Command>(&event.detail)) {
                n += std::holds_alternative<gameplay::SpawnPlayer>(c->command) ? 1 : 0;
            }
        }
        return n;
    };
    host.link.events.clear();
    legacy_console_command(host, BindAction::Spawn, "1");
    EXPECT_EQ(spawn_commands(), 0u);

    // The flag is set directly, so no damage or game step is needed, and nothing but this flag
    // differs from the press before.
    game::find_tank(host.world.game->world, *tank)->destroyed = true;
    // Puts a message on the screen so that its removal can be seen: the release must leave it
    // there, and the press that asks for a tank must hide it.
    gameplay::show_print(host.client.client_play, gameplay::PrintWhich::center, "Press fire", "0",
                         0);
    legacy_console_command(host, BindAction::Spawn, "0");
    EXPECT_EQ(spawn_commands(), 0u);
    EXPECT_TRUE(host.client.client_play.center_print.visible);
    legacy_console_command(host, BindAction::Spawn, "1");
    EXPECT_EQ(spawn_commands(), 1u);
    EXPECT_FALSE(host.client.client_play.center_print.visible);
}

}  // namespace
}  // namespace kr::engine
