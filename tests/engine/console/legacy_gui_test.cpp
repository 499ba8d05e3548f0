/*
 * Checks how the dialog stack, the mouse cursor, the movement keys and the player's session change
 * together as screens come up and leave. The first test runs the stack functions on a bare
 * LegacyGuiPart with recorded effects, and the others go through a HostContext, where the effects
 * reach real action maps, HUD fields and loading state. Stacks are listed from the lowest layer to
 * the highest. LegacyDialogs supplies a joined client, and MenuOperations adds recorded sound and
 * a play screen already up. Steps inside a test build on the stack left by the step before, so
 * their order matters.
 */
#include "engine/console/legacy_gui.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_user_files.h"
#include "engine/host/loading_phases.h"
#include "gameplay/action_maps.h"
#include "gameplay/client_play.h"
#include "gameplay/server_state.h"
#include "support/host_dialogs.h"
#include "support/local_client_host.h"
#include "support/recording_audio.h"
#include "support/recording_dialog_effects.h"
#include "support/recording_host.h"

namespace kr::engine {
namespace {

using G = LegacyGui;
using Stack = std::vector<LegacyDialog>;

// A client joined to its own network game, after the boot, with the video
// set up and "MoveMap" loaded but not active.
class LegacyDialogs : public ::testing::Test {
protected:
    // The maps are made before any dialog is shown, because play coming up switches "MoveMap" on
    // and needs it to exist. The boot is marked done because cursor changes touch
    // play_input_active only from then on.
    LegacyDialogs() {
        test::join_local_client(host);
        gameplay::create_action_map(host.console.action_maps, "GlobalActionMap");
        gameplay::create_action_map(host.console.action_maps, "MoveMap");
        host.console.booted = true;
    }

    // Searches the names of the active maps, which come back in lower case, so "MoveMap" has to be
    // looked for as "movemap".
    bool move_map_active() const {
        const std::vector<std::string> names =
            gameplay::lookup_map_names(host.console.action_maps, false, true);
        return std::find(names.begin(), names.end(), "movemap") != names.end();
    }
    // The cursor shown with the mouse given back, or hidden with the
    // capture asked for.
    void expect_cursor(bool shown) const {
        // The two flags are opposites only once the boot is done. Before that dialog_open still
        // follows the stack while play_input_active keeps its value, so tests of that time check
        // each flag by itself.
        EXPECT_EQ(host.legacy.dialog_open, shown);
        EXPECT_EQ(host.legacy.play_input_active, !shown);
    }

    HostContext host;
};

// The stack alone, its effects recorded: each starts with a dialog newly up
// or ends with one leaving, never with one that only moves; nothing changes
// before the video is up.
TEST(LegacyDialogStack, AsksItsEffectsOnlyWhenADialogComesUpOrLeaves) {
    using Calls = std::vector<std::string>;
    LegacyGuiPart legacy;
    legacy.front_end = true;
    test::RecordingDialogEffects effects;
    effects.video = false;
    push_dialog(legacy, effects, G::PlayGui, 0);
    // Without video the push above leaves no trace, but the menu screen still reports that loading
    // begins: that effect does not depend on the video.
    set_menu_screen(legacy, effects, G::loadingGui, {});
    EXPECT_TRUE(legacy.dialogs.empty());
    EXPECT_EQ(effects.calls, Calls{"loading_begins"});

    effects.video = true;
    effects.calls.clear();
    // Showing play as the content brings the player list up with it, on the same layer and after
    // it. The list asks for no effect of its own, so both calls belong to play.
    set_dialog_content(legacy, effects, G::PlayGui);
    EXPECT_EQ(legacy.dialogs, (Stack{{G::PlayGui, 0}, {G::PlayerListGui, 0}}));
    EXPECT_EQ(effects.calls, (Calls{"play_shown", "play_keys on"}));
    // The end-game screen is new here and adds one call. The next two pushes only change layers,
    // EndGameGui from 1 to 0 and PlayGui from 0 to 2, so the record stays at three calls.
    push_dialog(legacy, effects, G::EndGameGui, 1);
    push_dialog(legacy, effects, G::EndGameGui, 0);
    push_dialog(legacy, effects, G::PlayGui, 2);
    EXPECT_EQ(effects.calls, (Calls{"play_shown", "play_keys on", "end_game_shown"}));
    EXPECT_TRUE(legacy.dialog_open);

    effects.calls.clear();
    effects.boot_done = false;
    // Popping play switches its keys off, and popping the end-game screen asks for nothing.
    // PlayerListGui is still on the stack afterwards, but it does not keep the cursor shown.
    pop_dialog(legacy, effects, G::PlayGui);
    pop_dialog(legacy, effects, G::EndGameGui);
    EXPECT_EQ(effects.calls, Calls{"play_keys off"});
    // Before the boot is done the cursor goes without asking for the mouse.
    EXPECT_FALSE(legacy.dialog_open);
    EXPECT_FALSE(legacy.play_input_active);

    // A solo campaign's play shows no player list.
    effects.calls.clear();
    effects.solo = true;
    // New content clears layer 0, so the player list left from the step before goes too. Play had
    // been popped, so it counts as newly up and asks for both its effects again.
    set_menu_screen(legacy, effects, G::PlayGui, {});
    EXPECT_EQ(legacy.dialogs, (Stack{{G::PlayGui, 0}}));
    EXPECT_EQ(effects.calls, (Calls{"play_shown", "play_keys on"}));
}

TEST_F(LegacyDialogs, AMessageDialogOfLayerZeroGoesAboveThePlayScreen) {
    host.legacy.dialogs = {{G::PlayGui, 0}};
    // Play was put on the stack directly, without its player list. On equal layers the later
    // dialog goes after the earlier one, so MessageHud at 0 follows PlayGui at 0.
    test::push_dialog(host, G::MessageHud, 0);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::PlayGui, 0}, {G::MessageHud, 0}}));
}

TEST_F(LegacyDialogs, PlayComingUpResetsTheHudShowsThePlayerListAndTakesTheMovementKeys) {
    // Old values are put in first, because a reset of fields already at their defaults would prove
    // nothing.
    host.client.client_play.hud.score_visible = true;
    host.client.client_play.team_text = "  You are on the BLUE team.";
    host.timers.clock_ms = 5000;
    test::set_dialog_content(host, G::PlayGui);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::PlayGui, 0}, {G::PlayerListGui, 0}}));
    EXPECT_FALSE(host.client.client_play.hud.score_visible);
    EXPECT_FALSE(host.client.client_play.hud.lives_visible);
    // The team line waits for its moment.
    EXPECT_EQ(host.client.client_play.team_text, "");
    EXPECT_FALSE(host.client.client_play.timer_queue.empty());
    EXPECT_TRUE(move_map_active());

    // A solo campaign has no player list and shows the score and the lives.
    HostContext solo;
    test::join_local_client(solo);
    gameplay::create_action_map(solo.console.action_maps, "MoveMap");
    // The flag has to be set before play is shown, since the choice between the player list and
    // the score with the lives is made as play comes up.
    solo.rules.server_state->solo_campaign = true;
    test::set_dialog_content(solo, G::PlayGui);
    EXPECT_EQ(solo.legacy.dialogs, (Stack{{G::PlayGui, 0}}));
    EXPECT_TRUE(solo.client.client_play.hud.score_visible);
    EXPECT_TRUE(solo.client.client_play.hud.lives_visible);
}

TEST_F(LegacyDialogs, ADialogAlreadyUpMovesWithoutStartingAgain) {
    test::set_dialog_content(host, G::PlayGui);
    test::push_dialog(host, G::EndGameGui, 2);
    EXPECT_EQ(host.loading.progress_text, "0");
    // What the first showing started is changed, and must stay so.
    gameplay::deactivate_action_map(host.console.action_maps, "MoveMap");
    host.client.client_play.hud.score_visible = true;
    host.loading.progress_text = "0.5";
    // Play moves from layer 0 to 1, above the player list. EndGameGui then drops from 2 to 0 and
    // lands behind PlayerListGui, the dialog already on that layer, which leaves play on top. A
    // second start would switch the map on, hide the score and put the progress back to "0".
    test::push_dialog(host, G::PlayGui, 1);
    test::push_dialog(host, G::EndGameGui, 0);
    EXPECT_EQ(host.legacy.dialogs,
              (Stack{{G::PlayerListGui, 0}, {G::EndGameGui, 0}, {G::PlayGui, 1}}));
    EXPECT_FALSE(move_map_active());
    EXPECT_TRUE(host.client.client_play.hud.score_visible);
    EXPECT_EQ(host.loading.progress_text, "0.5");
    // The content made again changes only its layer.
    host.legacy.dialogs = {{G::loadingGui, 4}, {G::PlayGui, 5}};
    // loadingGui falls from layer 4 to 0. PlayGui at 5 stays, because new content clears only
    // layer 0.
    test::set_dialog_content(host, G::loadingGui);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::loadingGui, 0}, {G::PlayGui, 5}}));
}

TEST_F(LegacyDialogs, TheEndGameScreenReplacingPlayShowsTheCursorAndStopsTheMovementKeys) {
    test::set_dialog_content(host, G::loadingGui);
    test::set_dialog_content(host, G::PlayGui);
    test::push_dialog(host, G::MessageHud, 0);
    // A dialog on layer 3 comes and goes over play, and the checks below then show that the keys
    // are still active and the cursor is hidden again.
    test::push_dialog(host, G::tankSelectionGui, 3);
    test::pop_dialog(host, G::tankSelectionGui);
    ASSERT_TRUE(move_map_active());
    expect_cursor(false);
    // Both are changed by hand, since the cursor name and progress seen at the end could otherwise
    // be those left by loadingGui at the start.
    host.legacy.cursor_name.clear();
    host.loading.progress_text = "1";

    test::set_dialog_content(host, G::EndGameGui);
    // Every dialog of layer 0 went with the play screen.
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::EndGameGui, 0}}));
    EXPECT_FALSE(move_map_active());
    expect_cursor(true);
    EXPECT_EQ(host.legacy.cursor_name, "DefaultCursor");
    EXPECT_EQ(host.loading.progress_text, "0");
}

TEST_F(LegacyDialogs, OnlyDialogsDrawnOverPlayHideTheCursor) {
    // Every operation updates the cursor: (stack after it, cursor shown).
    struct Step {
        const char* what;
        void (*op)(HostContext&);
        Stack stack;
        bool shown;
    };
    // The rows run in order on one host, so a row cannot be moved or dropped alone. The cursor
    // depends on what else is up and not on play being there: "loading over play" shows it with
    // PlayGui on the stack, and "end of game off" hides it with PlayGui gone. In the last row
    // MessageHud is already up, yet making it the content still removes PlayerListGui from layer
    // 0.
    const Step kSteps[] = {
        {"loading",
         [](HostContext& h) { test::set_dialog_content(h, G::loadingGui); },
         {{G::loadingGui, 0}},
         true},
        {"play",
         [](HostContext& h) { test::set_dialog_content(h, G::PlayGui); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}},
         false},
        {"chat",
         [](HostContext& h) { test::push_dialog(h, G::MessageHud, 0); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}},
         false},
        {"loading over play",
         [](HostContext& h) { test::push_dialog(h, G::loadingGui, 1); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}, {G::loadingGui, 1}},
         true},
        {"loading off",
         [](HostContext& h) { test::pop_dialog(h, G::loadingGui); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}},
         false},
        {"end of game",
         [](HostContext& h) { test::push_dialog(h, G::EndGameGui, 2); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}, {G::EndGameGui, 2}},
         true},
        {"play off",
         [](HostContext& h) { test::pop_dialog(h, G::PlayGui); },
         {{G::PlayerListGui, 0}, {G::MessageHud, 0}, {G::EndGameGui, 2}},
         true},
        {"end of game off",
         [](HostContext& h) { test::pop_dialog(h, G::EndGameGui); },
         {{G::PlayerListGui, 0}, {G::MessageHud, 0}},
         false},
        {"nothing up",
         [](HostContext& h) { test::set_dialog_content(h, G::MessageHud); },
         {{G::MessageHud, 0}},
         false},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        s.op(host);
        EXPECT_EQ(host.legacy.dialogs, s.stack);
        expect_cursor(s.shown);
    }
    // Play left in the "play off" row and was not shown again, so the keys stay off although the
    // cursor is hidden.
    EXPECT_FALSE(move_map_active());
}

TEST_F(LegacyDialogs, TheCaptureRequestIsLeftAloneUntilTheBootIsDone) {
    host.console.booted = false;
    // The flag starts as the opposite of what a shown cursor would make it, so a write before the
    // boot is done would be seen.
    host.legacy.play_input_active = true;
    test::set_dialog_content(host, G::loadPlayerGui);
    EXPECT_TRUE(host.legacy.dialog_open);
    EXPECT_TRUE(host.legacy.play_input_active);
    test::set_dialog_content(host, G::PlayGui);
    EXPECT_FALSE(host.legacy.dialog_open);
    // The same in the other direction: with the boot done, popping EndGameGui over play would set
    // the flag to true, as the last lines of the test show.
    host.legacy.play_input_active = false;
    test::push_dialog(host, G::EndGameGui, 1);
    test::pop_dialog(host, G::EndGameGui);
    EXPECT_FALSE(host.legacy.play_input_active);

    host.console.booted = true;
    test::push_dialog(host, G::EndGameGui, 1);
    expect_cursor(true);
    test::pop_dialog(host, G::EndGameGui);
    expect_cursor(false);
}

TEST_F(LegacyDialogs, NothingChangesBeforeTheVideoIsSetUp) {
    // This host has joined no game, so its video is not set up. The map exists and the boot is
    // marked done, which leaves the video as what holds the three operations back.
    HostContext fresh;
    gameplay::create_action_map(fresh.console.action_maps, "MoveMap");
    fresh.console.booted = true;
    test::set_dialog_content(fresh, G::PlayGui);
    test::push_dialog(fresh, G::EndGameGui, 0);
    test::pop_dialog(fresh, G::PlayGui);
    EXPECT_TRUE(fresh.legacy.dialogs.empty());
    EXPECT_FALSE(fresh.legacy.dialog_open);
    EXPECT_FALSE(fresh.legacy.play_input_active);
    EXPECT_TRUE(gameplay::lookup_map_names(fresh.console.action_maps, false, true).empty());
}

TEST_F(LegacyDialogs, AGameComesUpFromTheBootsPlayerScreenAndTheLoadingScreenToACapturedMouse) {
    // The boot counts the play and shows the player screen; the join loads
    // the game and enters it.
    host.console.booted = false;
    HostDialogEffects effects(host);
    bump_play_count(host.user.vars, host.legacy, effects);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::loadPlayerGui, 0}}));
    EXPECT_TRUE(host.legacy.dialog_open);
    EXPECT_FALSE(host.legacy.play_input_active);
    host.console.booted = true;
    prepare_to_load(host.legacy, effects);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::loadingGui, 0}}));
    start_target_practice(host.console.log, host.legacy, effects, host.rules, host.time_scale);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::PlayGui, 0}, {G::PlayerListGui, 0}}));
    expect_cursor(false);
    EXPECT_TRUE(move_map_active());
    EXPECT_TRUE(play_gui_is_content(host.legacy));
    // Play already up is not made again.
    test::push_dialog(host, G::MessageHud, 0);
    // The chat is the witness here. Making PlayGui the content again would clear MessageHud from
    // layer 0 and leave two dialogs, so a count of three shows that the second start did not touch
    // the stack.
    start_target_practice(host.console.log, host.legacy, effects, host.rules, host.time_scale);
    EXPECT_EQ(host.legacy.dialogs.size(), 3u);
}

// The same game once the boot has counted the play, with sound, for what
// the menu asks of the host.
class MenuOperations : public LegacyDialogs {
protected:
    // The join makes a network game, which a pause would not slow, so multiplayer is turned off.
    // front_end is set because pausing and resuming act on the keys only with it.
    MenuOperations() {
        host.legacy.front_end = true;
        auto recording = std::make_unique<test::RecordingAudio>();
        // The pointer is taken before the move, since recording is empty afterwards. The host owns
        // the recorder, so audio is valid only while the host keeps it.
        audio = recording.get();
        host.audio = std::move(recording);
        host.rules.server_state->multiplayer = false;
        test::set_dialog_content(host, G::PlayGui);
    }

    test::RecordingHost hooks;
    test::RecordingAudio* audio = nullptr;
};

TEST_F(MenuOperations, PauseStopsTheMovementKeysAndResumeGivesThemBack) {
    // Pausing stores the text "0.00001" and resuming the text "1". Joining a server writes the
    // integer 1 instead, so the form of the value matters in these comparisons.
    test::pause_play(host);
    EXPECT_FALSE(move_map_active());
    EXPECT_TRUE(host.console.key_functions.pause_requested);
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::TextForm{"0.00001"}));
    test::resume_play(host);
    EXPECT_TRUE(move_map_active());
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::TextForm{"1"}));

    // A network game is never slowed, so resuming leaves its time scale.
    host.rules.server_state->multiplayer = true;
    // The scale is emptied so that a write by either call would show. It has to be still unset at
    // the end, while the keys are active.
    host.time_scale.reset();
    test::pause_play(host);
    test::resume_play(host);
    EXPECT_TRUE(move_map_active());
    EXPECT_FALSE(host.time_scale);

    // Before the boot counted the play neither touches the keys.
    host.legacy.front_end = false;
    // The request made by the first pause is still set, so it is cleared before checking that this
    // pause makes none. Further down the map is switched off by hand to show that resuming leaves
    // it off.
    host.console.key_functions.pause_requested = false;
    test::pause_play(host);
    EXPECT_TRUE(move_map_active());
    EXPECT_FALSE(host.console.key_functions.pause_requested);
    gameplay::deactivate_action_map(host.console.action_maps, "MoveMap");
    test::resume_play(host);
    EXPECT_FALSE(move_map_active());
}

TEST_F(MenuOperations, JoiningAServerLoadsAndStartsThePlayersSession) {
    // The lookup returns no addresses, so the test needs no name service, and the join is pending
    // all the same.
    host.client.name_lookup = [](const std::string&, std::uint16_t) {
        return std::vector<net::SocketAddress>{};
    };
    host.time_scale = shell::SettingValue::Text{"0.00001"};
    host.loading.title_text = "Joining old";
    shell::set_setting_string(host.user.vars, "player.name", "Ace");
    // The saved team differs from the one passed to join, so connect_texts shows which one wins:
    // "Ace" and "2" come from the settings, "GreenTeam" from the call.
    shell::set_setting_string(host.user.vars, "player.team", "BlueTeam");
    shell::set_setting_string(host.user.vars, "player.tank", "2");
    host.server_join.join("IP:127.0.0.1:28001", "secret", "GreenTeam");
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::IntForm{1}));
    EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(G::joinGameGui));
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::loadingGui, 0}}));
    EXPECT_EQ(host.loading.title_text, "");
    EXPECT_TRUE(host.loading.password_sent);
    ASSERT_TRUE(host.client.pending_join);
    EXPECT_EQ(host.client.pending_join->address_text, "IP:127.0.0.1:28001");
    EXPECT_EQ(host.client.pending_join->password, "secret");
    EXPECT_EQ(host.client.pending_join->connect_texts,
              (std::vector<std::string>{"Ace", "GreenTeam", "2"}));
    // The fixture already had a session, so checking only that one is set would pass without the
    // join. Comparing the ids shows that the new one took its place.
    EXPECT_EQ(host.link.player_session,
              std::optional<ClientId>(host.client.pending_join->session_id));
}

TEST_F(MenuOperations, AnAnswerWithoutAPendingDialogChangesNothing) {
    host.time_scale = shell::SettingValue::Text{"0.00001"};
    host.legacy.return_screen = 5;
    // Answering a pending dialog can change the time scale, the stack and the return screen, so
    // each has a known value beforehand to compare with.
    const Stack before = host.legacy.dialogs;
    apply_menu_screen(host, hooks, true);
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::TextForm{"0.00001"}));
    EXPECT_EQ(host.legacy.dialogs, before);
    EXPECT_EQ(host.legacy.return_screen, 5);
    EXPECT_TRUE(host.link.player_session);
    EXPECT_TRUE(audio->calls.empty());
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(MenuOperations, TheAnswerChoosesTheDialogsModeOrItsDefaultAndActionOneLeaves) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t default_answer;
        bool answer;
        bool leaves;
    };
    // On yes the action is the mode and on no it is the default answer, and only action 1 leaves.
    // With mode 1 and default 0, yes leaves and no stays; with mode 0 and default 1 it is the
    // other way round.
    const Case kCases[] = {
        {"welcome, yes: its default stays", 2, 0, true, false},
        {"welcome, no: its default leaves", 2, 1, false, true},
        {"mode 1, yes leaves", 1, 0, true, true},
        {"mode 1, no: the default stays", 1, 0, false, false},
        {"mode 0, no: the default leaves", 0, 1, false, true},
        {"mode 0, yes: action 0 stays", 0, 1, true, false},
        {"mode 3, yes: action 3 stays", 3, 1, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own game, since a leaving one clears player_session. The slowed time
        // scale goes back to 1 whether the player leaves or stays.
        HostContext game;
        test::join_local_client(game);
        game.legacy.front_end = true;
        game.time_scale = shell::SettingValue::Float{0.00001f};
        game.legacy.pending_dialog = PendingDialog{"text", c.mode, c.default_answer};
        apply_menu_screen(game, hooks, c.answer);
        EXPECT_FALSE(game.legacy.pending_dialog);
        EXPECT_EQ(game.link.player_session.has_value(), !c.leaves);
        EXPECT_EQ(game.time_scale, std::optional<shell::SettingValue>(shell::IntForm{1}));
    }
}

TEST_F(MenuOperations, AConnectionErrorsAnswerClosesTheGameViewOnItsReturnScreen) {
    struct Case {
        const char* name;
        std::uint8_t return_screen;
        G shown;
    };
    // A hosted game left by its end has no return screen any more.
    const Case kCases[] = {
        {"no return screen", kNoScreen, G::joinGameGui},
        {"a solo game's", static_cast<std::uint8_t>(G::tankSelectionGui), G::tankSelectionGui},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both cases use one host, so the recorded calls are cleared and the state that closing
        // must undo is put back each time. The counts of one below then belong to this case alone.
        audio->calls.clear();
        host.music_stop = true;
        host.time_scale = shell::SettingValue::Text{"0.00001"};
        host.client.client_play.lagging = true;
        // kNoScreen falls back to joinGameGui, while a stored screen is shown itself. The field is
        // back at kNoScreen afterwards, so a return screen serves once.
        host.legacy.return_screen = c.return_screen;
        // The two sizes differ so that the window tells which was applied: closing the game view
        // goes to the shell size, 640 by 480, not to the play size.
        shell::set_setting_string(host.user.vars, "video.sim_resolution", "1024 768 32");
        shell::set_setting_string(host.user.vars, "video.shell_resolution", "640 480 32");
        test::set_menu_screen(host, G::connErrorGui, "Server shut down");
        ASSERT_TRUE(host.legacy.pending_dialog);

        apply_menu_screen(host, hooks, true);
        EXPECT_FALSE(host.legacy.pending_dialog);
        EXPECT_EQ(host.legacy.dialogs, (Stack{{c.shown, 0}}));
        EXPECT_EQ(host.legacy.return_screen, kNoScreen);
        EXPECT_EQ(audio->calls_to("stop_all").size(), 1u);
        EXPECT_EQ(audio->calls_to("stop_music").size(), 1u);
        EXPECT_FALSE(host.client.client_play.lagging);
        EXPECT_EQ(host.frame.display.window, (DisplayMode{640, 480}));
        // The game is not left again, and its time scale is the error's.
        EXPECT_TRUE(host.link.player_session);
        EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::TextForm{"0.00001"}));
    }

    // A return screen already up is not shown again.
    test::set_menu_screen(host, G::joinGameGui, {});
    host.legacy.pending_dialog = PendingDialog{"Server shut down", 4};
    // MessageHud shares layer 0 with joinGameGui. Showing that screen again would clear it, so its
    // staying proves the screen was left alone.
    test::push_dialog(host, G::MessageHud, 0);
    apply_menu_screen(host, hooks, false);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::joinGameGui, 0}, {G::MessageHud, 0}}));
}

TEST_F(MenuOperations, LeavingTheGameShowsItsReturnScreen) {
    // Play is up from the fixture, so the return screen taking its place also switches the
    // movement keys off.
    host.legacy.return_screen = static_cast<std::uint8_t>(G::tankSelectionGui);
    leave_game(host, hooks);
    EXPECT_EQ(host.legacy.dialogs, (Stack{{G::tankSelectionGui, 0}}));
    EXPECT_EQ(host.legacy.return_screen, kNoScreen);
    EXPECT_FALSE(move_map_active());
}

}  // namespace
}  // namespace kr::engine
